#pragma once

#include "widgets/app_text_field.h"

#include <QString>

class QToolButton;
class SearchDebounce;

// A search field: the label, a search icon, optionally a clear button while it holds text, and
// the pause of SearchDebounce between typing and searching. Only typing schedules a search
// (text set by the page never does); Enter cancels the pending search and submits at once, or,
// on a page that has no search of Enter's own (setEnterEndsPause), runs the pending search now.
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
    // Enter then only ends the pause: a search typing scheduled is requested at once (and not
    // again when the pause would have ended); with none pending Enter does nothing.
    void setEnterEndsPause(bool endsPause) { enterEndsPause_ = endsPause; }
    QToolButton* clearButton() const { return clear_; }

    // Empties the field and drops the pending search; emits cleared().
    void clearSearch();
    // Drops the pending search: for a page about to search with the text as it stands.
    void cancelPendingSearch();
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
    bool enterEndsPause_ = false;
};
