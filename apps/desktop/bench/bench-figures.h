#pragma once

// What the benchmark programs share to report a figure taken over several
// rounds: its median, which a verdict is given from, and its spread (the
// least and the most of the rounds), which says how much the machine's load
// moved it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Runs round `round` of the two sides in turns: `first` before `second` in
// even rounds, after it in odd ones, so that neither side always meets a
// machine the other has just warmed or loaded.
template <typename First, typename Second> void inTurns(int round, First&& first, Second&& second) {
    if (round % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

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

// The 95% confidence interval of the median of `values` (rounds taken in like
// conditions), from their order statistics: the ranks n/2 ∓ 0.98·√n. With
// fewer than six values it is the whole spread.
inline Figure medianInterval(std::vector<double> values) {
    Figure figure = figureOf(values);
    const std::size_t n = values.size();
    if (n < 6)
        return figure;
    std::sort(values.begin(), values.end());
    const double half = 0.98 * std::sqrt(double(n));
    const std::size_t low = std::size_t(std::max(0.0, std::floor(double(n) / 2 - half)));
    const std::size_t high = std::min(n - 1, std::size_t(std::ceil(double(n) / 2 + half)));
    figure.least = values[low];
    figure.most = values[high];
    return figure;
}

// Whether the interval of a ratio lies wholly on one side of `target`: only
// then is a verdict given from it.
inline bool isDecided(const Figure& interval, double target) {
    return interval.most <= target || interval.least > target;
}

// A verdict on the ratio of paired rounds (one of each side a round): its
// median with its 95% interval, then "ok" or "MISSED" when the interval lies
// on one side of the target, else "undecided" (more rounds, or a quieter
// machine, are needed).
inline void printPairedVerdict(const char* what, const std::vector<double>& ratios, double target) {
    const Figure interval = medianInterval(ratios);
    std::printf("  %s: %5.2f× (95%% interval %.2f× to %.2f× over %zu rounds; target ≤ %g×) %s\n", what,
                interval.median, interval.least, interval.most, ratios.size(), target,
                !isDecided(interval, target) ? "undecided" : interval.most <= target ? "ok" : "MISSED");
}
