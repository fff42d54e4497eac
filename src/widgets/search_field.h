#pragma once

#include "widgets/app_text_field.h"

#include <QString>

class QToolButton;
class SearchDebounce;

// A search field: the label, a search icon, optionally a clear button while it holds text, and
// the pause of SearchDebounce between typing and searching. Only typing schedules a search
// (text set by the page never does); Enter cancels the pending search and submits at once.
//
//   auto* search = new SearchField(QStringLiteral("بحث"), 300);   // 0: Enter only
//   connect(search, &SearchField::searchRequested, this, &Page::search);
//   connect(search, &SearchField::submitted, this, &Page::search);
class SearchField : public AppTextField {
    Q_OBJECT

public:
    explicit SearchField(const QString& label, int pauseMs = 0, QWidget* parent = nullptr);

    // A clear button (tooltip "مسح البحث") at the field's end while the text is not empty.
    void setClearable(bool clearable);
    QToolButton* clearButton() const { return clear_; }

    // Empties the field and drops the pending search; emits cleared().
    void clearSearch();
    bool isSearchPending() const;
    SearchDebounce* debounce() const { return debounce_; }

signals:
    // Every change typed, at once.
    void searchEdited(const QString& text);
    // The pause after the last change has passed.
    void searchRequested(const QString& text);
    // Enter.
    void submitted(const QString& text);
    void cleared();

private:
    void updateClearButton();

    SearchDebounce* debounce_ = nullptr;
    QToolButton* clear_ = nullptr;
    bool clearable_ = false;
};
