#pragma once

#include <QList>
#include <algorithm>
#include <cstdio>

// The middle of the samples (the mean of the two middle ones for an even count).
inline double medianOf(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples.at(middle)
                                   : (samples.at(middle - 1) + samples.at(middle)) / 2;
}

// One line of the figures of runs in fresh processes: the median, the lowest and the highest.
inline void reportSpread(const char* what, const QList<double>& samples, const char* unit) {
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-52s median %8.1f %s   lowest %8.1f   highest %8.1f   (%lld runs)\n", what,
                medianOf(samples), unit, *lowest, *highest, static_cast<long long>(samples.size()));
}

// One line of a benchmark's figures: the median and the 95th percentile of the samples.
inline void report(const char* what, QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const double median = samples.at(samples.size() / 2);
    const double p95 =
        samples.at(std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100));
    std::printf("%-46s median %7.2f ms   p95 %7.2f ms   (%lld runs)\n", what, median, p95,
                static_cast<long long>(samples.size()));
}
