#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class AppController;

// What every page of the home screen shares, the till's sale page and the back-office frame
// alike: the controller's changed() reaches one virtual update, and once the page is made (on
// the next turn of the event loop, before its first frame) it is brought in line with the
// controller and its first load starts, the one load-once rule of every page.
class ControllerPage : public QWidget {
    Q_OBJECT

public:
    ControllerPage(AppController& controller, const QString& objectName, QWidget* parent = nullptr);

protected:
    // Brings the page in line with the controller.
    virtual void updateFromController() {}
    // What changed() does: updateFromController(); a frame may first see whether the page has
    // anything to update.
    virtual void controllerChanged() { updateFromController(); }
    // The page's first load, started once, right after the page is made.
    virtual QCoro::Task<void> firstLoad();

    AppController& controller_;
};
