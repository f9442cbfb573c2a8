/*
 * Holds compile-time constants as plain structs, each paired with one inline constexpr instance
 * that fills in its values. The zeros in the structs only stand in for a field left unset: a new
 * field compiles without a value in the instance and then silently reads as zero. Designated
 * initialisers must follow declaration order, so moving a field means moving its initialiser too.
 */
#pragma once

// The metrics and durations of the feedback widgets: the loading indicators,
// skeleton text, null status and the empty illustrations.

#include <QtGlobal>

#include <chrono>

struct NullStatusStyle
{
    std::chrono::milliseconds rise{0};
    double offset = 0;
    double compactBelowHeight = 0;
    double maxColumnWidth = 0;
    std::chrono::milliseconds in{0};
    std::chrono::milliseconds out{0};
    std::chrono::milliseconds hold{0};
    int insetX = 0;
    int insetY = 0;
    double switchScale = 0;
};

inline constexpr NullStatusStyle defaultNullStatus{
    .rise = std::chrono::milliseconds(300),
    .offset = 12,
    .compactBelowHeight = 560,
    .maxColumnWidth = 320,
    .in = std::chrono::milliseconds(300),
    .out = std::chrono::milliseconds(150),
    .hold = std::chrono::milliseconds(400),
    .insetX = 32,
    .insetY = 24,
    .switchScale = 0.92};

struct LoadingStyle
{
    int shapeCount = 0;
    double maxSide = 0;
    // A 38-unit shape in a 48-unit box.
    double fillFraction = 0;
    std::chrono::milliseconds rotationPeriod{0};
    std::chrono::milliseconds minimumStep{0};
    double springVelocity = 0;
    // One run of the indeterminate bar along the track.
    std::chrono::milliseconds cycle{0};
};

// The 19.0 keeps the division in floating point; 19 / 24 would be an integer division and give 0.
// With maxSide 48 the fraction yields 48 * 19 / 24 = 38.
inline constexpr LoadingStyle defaultLoading{
    .shapeCount = 7,
    .maxSide = 48,
    .fillFraction = 19.0 / 24,
    .rotationPeriod = std::chrono::milliseconds(4666),
    .minimumStep = std::chrono::milliseconds(650),
    .springVelocity = 5,
    .cycle = std::chrono::milliseconds(1800)};

struct SkeletonTextStyle
{
    // A bare count, unlike the chrono durations around it, so the compiler can't catch a mixed-up
    // unit.
    qint64 periodMs = 0;
    double defaultFontSize = 0;
};

inline constexpr SkeletonTextStyle defaultSkeletonText{
    .periodMs = 1600,
    .defaultFontSize = 14};

struct EmptyIllustrationStyle
{
    std::chrono::milliseconds entranceDuration{0};
    int accentCount = 0;
};

inline constexpr EmptyIllustrationStyle defaultEmptyIllustration{
    .entranceDuration = std::chrono::milliseconds(900),
    .accentCount = 4};
