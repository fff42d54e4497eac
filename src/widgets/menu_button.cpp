/*
 * Keeps a menu as its child and pops it up at the button's bottom-left corner on every click.
 * Without a menu, a click does nothing.
 */
#include "widgets/menu_button.h"

#include <QMenu>

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, this, &MenuButton::openMenu);
}

void MenuButton::setPopupMenu(QMenu* menu) {
    menu_ = menu;
    if (menu != nullptr) {
        menu->setParent(this, menu->windowFlags());
    }
}

void MenuButton::openMenu() {
    if (menu_ == nullptr) {
        return;
    }
    menu_->popup(mapToGlobal(QPoint(0, height())));
}
