#include "widgets/app_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QMenu>
#include <QScrollBar>

#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "widgets/menu_button.h"
#include "widgets/status_switch.h"
#include "widgets/tappable_row.h"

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

// A button whose menu is its one child, present whether the menu is open or not; its press
// action clicks the button, which opens the menu.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(MenuButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        return state;
    }

    int childCount() const override { return menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && menu() != nullptr ? QAccessible::queryAccessibleInterface(menu())
                                               : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && menu() != nullptr && child->object() == menu() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (!widget()->isEnabled()) {
            return;
        }
        if (actionName == pressAction() || actionName == showMenuAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    MenuButton* button() const { return static_cast<MenuButton*>(widget()); }
    QMenu* menu() const { return button()->popupMenu(); }
};

// A switch or a chip: a check box whose checked state is the one shown, and whose press and
// toggle actions are a tap. These controls never flip themselves: a tap asks the page, whose
// answer sets the state. Qt's own interface presses only after a delay and toggles the
// button's state directly, which the page never hears of.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::CheckBox) {}

    // The interface is made with the button, before the page says whether it is checkable.
    QAccessible::Role role() const override {
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return button()->text().remove(u'&');
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        // A switch whose state is in doubt is neither on nor off.
        if (const auto* toggle = qobject_cast<const StatusSwitch*>(button());
            toggle != nullptr && toggle->isUnknown()) {
            state.checked = false;
            state.checkStateMixed = true;
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
            if (button()->isCheckable()) {
                names << toggleAction();
            }
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction() || actionName == toggleAction()) {
            // Hidden or scrolled out of view, it acts all the same.
            if (widget()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A row of a list that opens something: a list item whose press action is a tap, as the mouse
// gives it, so that a sale of the history can be opened without one.
class TappableRowAccessible : public QAccessibleWidget {
public:
    explicit TappableRowAccessible(TappableRow* row)
        : QAccessibleWidget(row, QAccessible::ListItem) {}

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            if (widget()->isEnabled()) {
                static_cast<TappableRow*>(widget())->tap();
            }
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* clientInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("MenuButton")) {
        auto* button = qobject_cast<MenuButton*>(object);
        return button != nullptr ? new MenuButtonAccessible(button) : nullptr;
    }
    if (className == QLatin1String("StatusSwitch")) {
        auto* button = qobject_cast<StatusSwitch*>(object);
        return button != nullptr ? new ChoiceAccessible(button) : nullptr;
    }
    if (className == QLatin1String("ChipButton")) {
        auto* chip = qobject_cast<ChipButton*>(object);
        return chip != nullptr ? new ChoiceAccessible(chip) : nullptr;
    }
    if (className == QLatin1String("TappableRow")) {
        auto* row = qobject_cast<TappableRow*>(object);
        return row != nullptr ? new TappableRowAccessible(row) : nullptr;
    }
    // A notice is an alert, read out when it shows; the window's status line keeps it.
    if (className == QLatin1String("AppNotice")) {
        auto* notice = qobject_cast<AppNotice*>(object);
        return notice != nullptr ? new QAccessibleWidget(notice, QAccessible::AlertMessage)
                                 : nullptr;
    }
    if (className == QLatin1String("NoticeAnnouncement")) {
        auto* line = qobject_cast<NoticeAnnouncement*>(object);
        return line != nullptr ? new QAccessibleWidget(line, QAccessible::StatusBar) : nullptr;
    }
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
