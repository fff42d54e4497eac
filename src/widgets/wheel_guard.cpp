#include "widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace {

bool changesOnWheel(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// A dropdown keeps the focus after a choice, and a later turn over it, meant for the page, would
// change a filter unseen: its list, once open, takes the wheel itself (the popup is a window of
// its own). A spin box or date field the user is in takes the wheel as Qt means it to.
bool scrollsPast(const QWidget* field) {
    return qobject_cast<const QComboBox*>(field) != nullptr || !field->hasFocus();
}

class WheelGuardFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && changesOnWheel(watched)) {
            // Qt gives such a field the focus on the wheel before it hands it the turn (their
            // policy is WheelFocus), which would let every turn through.
            auto* field = static_cast<QWidget*>(watched);
            if ((field->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
                field->setFocusPolicy(Qt::StrongFocus);
            }
            return false;
        }
        if (event->type() != QEvent::Wheel || !changesOnWheel(watched) ||
            !scrollsPast(static_cast<QWidget*>(watched))) {
            return false;
        }
        auto* field = static_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        for (QWidget* up = field->parentWidget(); up != nullptr; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (area == nullptr) {
                continue;
            }
            QWidget* viewport = area->viewport();
            QWheelEvent turn(viewport->mapFromGlobal(wheel->globalPosition()),
                             wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(),
                             wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &turn);
            return true;
        }
        // Nothing scrolls around it: the turn goes up as though the field had ignored it.
        wheel->ignore();
        return true;
    }
};

}  // namespace

void WheelGuard::install() {
    static WheelGuardFilter* filter = nullptr;
    if (filter == nullptr && qApp != nullptr) {
        filter = new WheelGuardFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
