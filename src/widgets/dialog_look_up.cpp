/*
 * Keeps one look-up at a time. begin() hands out a live Running token only when none is running.
 * Ending, move-assigning over or destroying that token clears the flag. Each change to the flag or
 * to what the page allows goes to every registered button through showOnButtons. Buttons and rings
 * are held by QPointer, so a deleted one is skipped.
 */
#include "widgets/dialog_look_up.h"

#include <QAbstractButton>

#include <utility>

#include "theme/app_theme.h"
#include "widgets/button_busy_icon.h"

DialogLookUp::Running::Running(Running&& other) noexcept
    : lookUp_(std::exchange(other.lookUp_, nullptr)) {}

DialogLookUp::Running& DialogLookUp::Running::operator=(Running&& other) noexcept {
    if (this != &other) {
        // The token being replaced ends its own look-up first, so assigning over a live token
        // never leaves the flag set with no owner.
        end();
        lookUp_ = std::exchange(other.lookUp_, nullptr);
    }
    return *this;
}

DialogLookUp::Running::~Running() {
    end();
}

void DialogLookUp::Running::end() {
    // The pointer is cleared before setRunning, so a second end(), or the destructor after end(),
    // does nothing. A look-up object already deleted leaves a null QPointer and is skipped the
    // same way.
    if (DialogLookUp* lookUp = std::exchange(lookUp_, nullptr)) {
        lookUp->setRunning(false);
    }
}

DialogLookUp::DialogLookUp(QObject* parent) : QObject(parent) {}

void DialogLookUp::addButton(QAbstractButton* button) {
    const QString iconName = AppTheme::buttonIconName(button);
    ButtonBusyIcon* ring = nullptr;
    // A button with no themed icon gets no ring and is only disabled.
    if (!iconName.isEmpty()) {
        const AppTheme::ButtonKind kind = AppTheme::buttonKind(button);
        ring = new ButtonBusyIcon(button, iconName, AppTheme::buttonIconColor(kind, false),
                                  AppTheme::buttonIconSize(kind));
    }
    buttons_.push_back({button, ring});
    showOnButtons();
}

void DialogLookUp::setButtonsEnabled(bool enabled) {
    enabled_ = enabled;
    showOnButtons();
}

DialogLookUp::Running DialogLookUp::begin() {
    if (running_) {
        return Running();
    }
    setRunning(true);
    return Running(this);
}

void DialogLookUp::setRunning(bool running) {
    running_ = running;
    showOnButtons();
}

void DialogLookUp::showOnButtons() {
    for (const Button& shown : std::as_const(buttons_)) {
        if (shown.button != nullptr) {
            shown.button->setEnabled(enabled_ && !running_);
        }
        if (shown.ring != nullptr) {
            shown.ring->setBusy(running_);
        }
    }
}
