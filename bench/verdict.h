#pragma once

// How a benchmark says whether it met its target: each figure's line holds the figure, its
// baseline, their ratio, the target and the verdict, "met" or "MISSED", so that a run read on
// its own tells what missed.

#include <cstdio>

namespace tarsin::bench {

// At or under the target meets it (every target is a ceiling: a time, a ratio, a size).
inline const char *verdict(double figure, double target)
{
    return figure <= target ? "met" : "MISSED";
}

// The heading of the table that figureLine fills.
inline void printFigureHeading(const char *title)
{
    std::printf("\n%s\n%-44s %10s %10s %7s %10s  %s\n", title, "figure", "ours", "baseline",
                "ratio", "target", "verdict");
}

// One figure beside its baseline (0 when it has none) and its target, in the figure's unit;
// a figure that did not run (filtered out) says so rather than passing.
inline void printFigure(const char *what, double figure, double baseline, double target)
{
    if (figure == 0 && baseline <= 0)
        std::printf("%-44s %10s\n", what, "not run");
    else if (baseline > 0)
        std::printf("%-44s %10.2f %10.2f %6.2fx %10.2f  %s\n", what, figure, baseline,
                    figure / baseline, target, verdict(figure, target));
    else
        std::printf("%-44s %10.2f %10s %7s %10.2f  %s\n", what, figure, "-", "-", target,
                    verdict(figure, target));
}

// A figure whose target is a ratio to its baseline (within 1.3x of the bare statements).
inline void printRatio(const char *what, double figure, double baseline, double targetRatio)
{
    const double ratio = baseline > 0 ? figure / baseline : 0;
    std::printf("%-44s %10.2f %10.2f %6.2fx %9.2fx  %s\n", what, figure, baseline, ratio,
                targetRatio, baseline > 0 ? verdict(ratio, targetRatio) : "MISSED");
}

} // namespace tarsin::bench
