/*
 * Wires an AppTextField's edit, change and Enter signals into search signals. Typed edits emit
 * searchEdited at once and, with a pause, schedule the debounced searchRequested. Enter reads
 * whether a search was pending before cancelling it, then either submits or runs that pending
 * search. The clear button is built once, on demand, and shown only while the field is clearable
 * and not empty.
 */
#include "widgets/search_field.h"

#include "widgets/app_ui.h"
#include "widgets/search_debounce.h"

#include <QToolButton>

SearchField::SearchField(const QString& label, int pauseMs, QWidget* parent)
    : AppTextField(label, parent) {
    setLeadingIcon(QStringLiteral("search"));
    // With pauseMs of 0 or less no debounce is made, so isSearchPending() stays false and
    // searchRequested is never emitted.
    if (pauseMs > 0) {
        debounce_ = new SearchDebounce(pauseMs, this);
        connect(debounce_, &SearchDebounce::fired, this, &SearchField::searchRequested);
    }
    connect(this, &AppTextField::textEdited, this, [this](const QString& text) {
        updateClearButton();
        emit searchEdited(text);
        if (debounce_ != nullptr) {
            debounce_->schedule(text);
        }
    });
    // textChanged also fires for text the page sets, keeping the clear button right without
    // scheduling a search.
    connect(this, &AppTextField::textChanged, this, [this] { updateClearButton(); });
    connect(this, &AppTextField::returnPressed, this, [this] {
        // Read before cancelling, since cancel stops the timer and the pending state would then
        // read false.
        const bool pending = isSearchPending();
        cancelPendingSearch();
        if (!enterEndsPause_) {
            emit submitted(text());
        } else if (pending) {
            emit searchRequested(text());
        }
    });
}

void SearchField::setClearable(bool clearable) {
    clearable_ = clearable;
    // Only the first enabling builds the button; turning clearable off keeps it and hides it
    // through updateClearButton.
    if (clearable && clear_ == nullptr) {
        clear_ = makeIconButton(QStringLiteral("close"), QStringLiteral("مسح البحث"));
        clear_->setObjectName(QStringLiteral("searchClear"));
        clear_->setFocusPolicy(Qt::NoFocus);
        setTrailingWidget(clear_);
        connect(clear_, &QToolButton::clicked, this, &SearchField::clearSearch);
    }
    updateClearButton();
}

void SearchField::clearSearch() {
    cancelPendingSearch();
    setText(QString());
    updateClearButton();
    emit cleared();
}

void SearchField::cancelPendingSearch() {
    if (debounce_ != nullptr) {
        debounce_->cancel();
    }
}

bool SearchField::isSearchPending() const {
    return debounce_ != nullptr && debounce_->isPending();
}

void SearchField::updateClearButton() {
    if (clear_ != nullptr) {
        clear_->setVisible(clearable_ && !text().isEmpty());
    }
}
