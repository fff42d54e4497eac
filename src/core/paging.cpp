/*
 * Page-count arithmetic for paged answers, with a fallback page size so that no count divides by
 * zero.
 */
#include "core/paging.h"

qint64 effectivePageSize(qint64 pageSize) {
    return pageSize > 0 ? pageSize : 50;
}

qint64 pageCount(qint64 resultCount, qint64 pageSize) {
    if (resultCount <= 0) {
        return 1;
    }
    const qint64 size = effectivePageSize(pageSize);
    // Ceiling division: 101 results at 50 a page give (101 + 49) / 50 = 3.
    return (resultCount + size - 1) / size;
}

PageSpan PageSpan::of(qint64 page, qint64 pageSize, qint64 resultCount) {
    return PageSpan{page, ::pageCount(resultCount, pageSize), resultCount};
}
