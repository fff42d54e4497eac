#pragma once

#include <QString>
#include <QWidget>

class IconTile;
class QLabel;

// The placeholder where a list is empty: an icon tile, a title and a message, centred.
class AppEmptyState : public QWidget {
    Q_OBJECT

public:
    AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setIcon(const QString& iconName);
    QString title() const;
    QString message() const;

private:
    IconTile* tile_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
};
