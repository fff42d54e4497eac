#include "widgets/controller_page.h"

#include "app/app_controller.h"
#include "widgets/fire_and_forget.h"

ControllerPage::ControllerPage(AppController& controller, const QString& objectName,
                               QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(objectName);
    connect(&controller_, &AppController::changed, this, [this] { controllerChanged(); });
    // After the first frame: every page of the role loads right after login, shown or not.
    QMetaObject::invokeMethod(
        this, [this] { fireAndForget(firstLoad()); }, Qt::QueuedConnection);
}

QCoro::Task<void> ControllerPage::firstLoad() {
    co_return;
}
