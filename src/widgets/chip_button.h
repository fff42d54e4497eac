#pragma once

#include <QPushButton>

// A chip: a push button of its own class, so that screen readers get the client's interface
// for it (a check box when checkable, acting at once on press and toggle; AppAccessibility).
class ChipButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};
