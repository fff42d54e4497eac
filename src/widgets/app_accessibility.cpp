#include "widgets/app_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

// A scroll area's children: its viewport, the containers of the scroll bars while they show, and
// the corner widget while it shows. They come and go as the content grows and shrinks, so a
// screen reader often asks for a child by an index it counted a moment before. Qt 6.4's own
// interface does not check that index and hands on whatever lies past the end of its list,
// which crashed the client; this one answers an index it no longer has with nothing.
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area)
        : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(parts().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList list = parts();
        if (index < 0 || index >= list.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(list.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        return int(parts().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList parts() const {
        QWidgetList list;
        const auto* area = static_cast<const QAbstractScrollArea*>(widget());
        if (area == nullptr) {
            return list;
        }
        if (QWidget* viewport = area->viewport()) {
            list.append(viewport);
        }
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar != nullptr && bar->isVisible() && bar->parentWidget() != nullptr) {
                list.append(bar->parentWidget());
            }
        }
        if (QWidget* corner = area->cornerWidget(); corner != nullptr && corner->isVisible()) {
            list.append(corner);
        }
        return list;
    }
};

QAccessibleInterface* clientInterface(const QString& className, QObject* object) {
    // The names under which Qt itself makes the scroll area's interface; subclasses with an
    // interface of their own (text editors, item views) never reach these names.
    if (className != QLatin1String("QScrollArea") &&
        className != QLatin1String("QAbstractScrollArea")) {
        return nullptr;
    }
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area != nullptr ? new ScrollAreaAccessible(area) : nullptr;
}

}  // namespace

void AppAccessibility::install() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(clientInterface);
    }
}
