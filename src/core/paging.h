#pragma once

#include <QtGlobal>

// The page size a page count is worked out with: the answer's, or 50 when the answer gives 0
// or less (a division by zero otherwise).
qint64 effectivePageSize(qint64 pageSize);

// Pages of a result: 1 when nothing matched, else the count over the page size rounded up.
qint64 pageCount(qint64 resultCount, qint64 pageSize);

// Where an answer stands among its pages; previous and next count from the answer's page.
struct PageSpan {
    qint64 page = 1;
    qint64 pageCount = 1;
    qint64 resultCount = 0;

    static PageSpan of(qint64 page, qint64 pageSize, qint64 resultCount);
    bool hasPrevious() const { return page >= 2; }
    bool hasNext() const { return page < pageCount; }

    friend bool operator==(const PageSpan&, const PageSpan&) = default;
};
