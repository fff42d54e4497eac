#include "widgets/controller_page.h"

#include "app/app_controller.h"
#include "widgets/fire_and_forget.h"

ControllerPage::ControllerPage(AppController& controller, const QString& objectName,
                               QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(objectName);
    connect(&controller_, &AppController::changed, this, [this] { controllerChanged(); });
    // Once the page's own constructor is over, so that the page's overrides run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            controllerChanged();
            fireAndForget(firstLoad());
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> ControllerPage::firstLoad() {
    co_return;
}
