#pragma once

// A render against its golden file: compare, or record with UPDATE_GOLDENS=1,
// and leave the actual and the difference image where a person can look.

#include "tests/support/image_diff.h"

#include <QImage>
#include <QString>

#include <optional>

// Where a check reads its golden and writes what it found.
struct GoldenFiles
{
    QString golden;
    QString actual;
    QString diff;
};

enum class GoldenMode {
    // Records when UPDATE_GOLDENS=1 is set, else compares.
    fromEnvironment,
    compare,
    record,
};

struct GoldenCheck
{
    bool passed = false;
    bool recorded = false;
    // Why it failed, with the paths written; empty when it passed.
    QString message;
    // Empty when there was no golden to compare with.
    std::optional<imagediff::Result> difference;
};

// Compares `actual` with the golden file (or records it). On a mismatch or
// a missing golden, writes the actual image and the difference image and
// removes them again once a later check passes.
[[nodiscard]] GoldenCheck checkGolden(const QImage &actual, const GoldenFiles &files,
                                      GoldenMode mode = GoldenMode::fromEnvironment,
                                      imagediff::Tolerance tolerance = {});
