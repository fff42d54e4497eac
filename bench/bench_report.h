#pragma once

#include <QList>
#include <algorithm>
#include <cstdio>

// One line of a benchmark's figures: the median and the 95th percentile of the samples.
inline void report(const char* what, QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples.at(samples.size() / 2);
    const double p95 =
        samples.at(std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100));
    std::printf("%-46s median %7.2f ms   p95 %7.2f ms   (%lld runs)\n", what, median, p95,
                static_cast<long long>(samples.size()));
}
