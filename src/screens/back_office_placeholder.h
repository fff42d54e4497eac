#pragma once

#include <QWidget>

class AppController;

// Stands in the home frame for a back-office page that this build does not have yet.
class BackOfficePlaceholder : public QWidget {
    Q_OBJECT

public:
    BackOfficePlaceholder(AppController& controller, const QString& title,
                          QWidget* parent = nullptr);
};
