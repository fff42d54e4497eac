#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class AppController;

// What every page of the home screen shares, the till's sale page and the back-office frame
// alike: the controller's changed() reaches one virtual update, and the page's first load
// starts once, queued from the constructor (after the first frame), whether the page is shown
// or not.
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
    // The page's first load, started once after its first frame.
    virtual QCoro::Task<void> firstLoad();

    AppController& controller_;
};
