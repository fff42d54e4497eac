#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>

// A round button that opens a menu of its own under it. The menu is made once and kept, so
// that a screen reader finds its entries as the button's child, and reaches them through the
// button's press action as a click does.
class MenuButton : public QToolButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget* parent = nullptr);

    // The button takes the menu as its child.
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const { return menu_; }

    // Opens the menu under the button.
    void openMenu();

private:
    QPointer<QMenu> menu_;
};
