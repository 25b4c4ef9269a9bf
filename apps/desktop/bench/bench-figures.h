#pragma once

// What the benchmark programs share to report a figure taken over several
// rounds: its median, which a verdict is given from, and its spread (the
// least and the most of the rounds), which says how much the machine's load
// moved it.

#include <algorithm>
#include <cstdio>
#include <vector>

struct Figure {
    double median = 0;
    double least = 0;
    double most = 0;
};

inline Figure figureOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

// "12.3 ms (11.9 to 14.0)": the median and the spread, in `unit`.
inline void printFigure(const Figure& figure, const char* unit) {
    std::printf("%9.2f %s (%.2f to %.2f)", figure.median, unit, figure.least, figure.most);
}

// One ratio line: both sides' medians with their spreads, the ratio of the
// medians and the verdict against the target (at most `target` times, or at
// least when `atLeast`).
inline void printRatioLine(const char* what, const Figure& measured, const Figure& against, const char* unit,
                           double target, bool atLeast = false) {
    const double ratio = against.median > 0 ? measured.median / against.median : 0;
    const bool met = atLeast ? ratio >= target : ratio <= target;
    std::printf("  %s\n    ", what);
    printFigure(measured, unit);
    std::printf(" against ");
    printFigure(against, unit);
    std::printf(": %5.2f× (target %s %g×) %s\n", ratio, atLeast ? "≥" : "≤", target, met ? "ok" : "MISSED");
}
