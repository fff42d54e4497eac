#pragma once

#include "core/paging.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class OptionDropdown;
class QAbstractButton;
class QLabel;

// Previous and next page buttons around the page text, for any paged list. The page hands it
// the answer's place (setSpan) and acts on pageRequested(); the buttons count from the answer's
// page, never from what was asked last.
//
// Two looks: text buttons "السابق" and "التالي" with chevrons, centred around the page text
// (the stock count log, the product picker), or icon buttons at the end after the page text,
// with an optional result count at the start and a page-size choice (sales, expiry).
//
//   auto* pager = new Pager(Pager::Look::TextButtons);
//   pager->setSpan(PageSpan::of(answer.page, answer.pageSize, answer.resultCount));
//   connect(pager, &Pager::pageRequested, this, &Page::goToPage);
class Pager : public QWidget {
    Q_OBJECT

public:
    enum class Look { TextButtons, IconButtons };
    using SpanText = std::function<QString(const PageSpan&)>;

    explicit Pager(Look look, QWidget* parent = nullptr);

    void setSpan(const PageSpan& span);
    const PageSpan& span() const { return span_; }

    // Between the buttons: "صفحة 2 من 3" unless the page gives its own; an empty function
    // shows none.
    void setPageText(SpanText text);
    // At the start of the bar (icon look): for example "120 نتيجة"; none unless given.
    void setCountText(SpanText text);
    // A page-size choice before the buttons, "عدد الصفوف:" and the sizes; emits
    // pageSizeChosen().
    void setPageSizes(const QList<int>& sizes, int current);
    // The buttons hide while there is a single page (the picker's bottom row).
    void setHiddenOnSinglePage(bool hidden);
    // An extra condition of the page for both buttons (the picker: no load running).
    void setStepsAllowed(bool allowed);

    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    QLabel* pageLabel() const { return pageLabel_; }
    QLabel* countLabel() const { return countLabel_; }
    OptionDropdown* pageSizeDropdown() const { return pageSize_; }

    static QString defaultPageText(const PageSpan& span);

signals:
    void pageRequested(qint64 page);
    void pageSizeChosen(int size);

private:
    void refresh();

    Look look_;
    PageSpan span_;
    SpanText pageText_ = &Pager::defaultPageText;
    SpanText countText_;
    bool hiddenOnSinglePage_ = false;
    bool stepsAllowed_ = true;
    QAbstractButton* previous_ = nullptr;
    QAbstractButton* next_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QWidget* sizeBox_ = nullptr;
    OptionDropdown* pageSize_ = nullptr;
};
