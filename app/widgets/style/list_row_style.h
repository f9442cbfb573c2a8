/*
 * Groups the constants of list rows and their animations into plain structs, each with an inline
 * constexpr instance next to it. The structs default to zero or empty margins, and the instances
 * supply the real values, so a field added without a value there compiles but reads as zero.
 * Lengths are mostly doubles and some are ints, while the durations are chrono milliseconds.
 */
#pragma once

// The metrics and durations of the list rows and sections: record rows,
// settings rows, collapsible sections, sorting and the animated lists.
// Colours are roles read from the look at paint time.

#include <QMargins>

#include <chrono>

struct RecordRowStyle
{
    double labelSpacing = 0;
    double groupSpacing = 0;
    double runSpacing = 0;
    // The row's frame: the paddings of the row and the gap above the body.
    double frameLeft = 0;
    double frameTop = 0;
    double frameRight = 0;
    double frameBottom = 0;
    double bodyGap = 0;
    double trailingGap = 0;
    double barWidth = 0;
    double lineGap = 0;
    double chipSpacing = 0;
    double chipRunSpacing = 0;
    double metaChipPadX = 0;
    double metaChipPadY = 0;
    double metaChipRadius = 0;
};

// The side paddings take 16 + 16 = 32 from the row's width, and the top and bottom ones add 10 +
// 12 = 22 to its height, before the body gap of 6.
inline constexpr RecordRowStyle defaultRecordRow{
    .labelSpacing = 8,
    .groupSpacing = 12,
    .runSpacing = 4,
    .frameLeft = 16,
    .frameTop = 10,
    .frameRight = 16,
    .frameBottom = 12,
    .bodyGap = 6,
    .trailingGap = 12,
    .barWidth = 3,
    .lineGap = 2,
    .chipSpacing = 6,
    .chipRunSpacing = 4,
    .metaChipPadX = 4,
    .metaChipPadY = 2,
    .metaChipRadius = 8};

struct SettingsRowStyle
{
    double radius = 0;
    double endIndent = 0;
    double minHeight = 0;
};

inline constexpr SettingsRowStyle defaultSettingsRow{
    .radius = 24,
    .endIndent = 14,
    .minHeight = 56};

struct CollapsibleSectionStyle
{
    double rowExtent = 0;
    std::chrono::milliseconds duration{0};
    double cacheExtent = 0;
    // QMargins takes left, top, right, bottom, so the default (16, 20, 16, 8) puts more room above
    // the header than below it: 28 in height, 32 in width.
    QMargins headerPadding{};
    int headerGap = 0;
    int chevronSize = 0;
    double titleSize = 0;
};

// The cacheExtent of 250 equals a little over five rows at the rowExtent of 48, so changing the
// row height also changes how many rows that distance spans.
inline constexpr CollapsibleSectionStyle defaultCollapsibleSection{
    .rowExtent = 48,
    .duration = std::chrono::milliseconds(240),
    .cacheExtent = 250,
    .headerPadding = QMargins(16, 20, 16, 8),
    .headerGap = 8,
    .chevronSize = 20,
    .titleSize = 18};

struct ReorderStyle
{
    double handleSize = 0;
    double handleCircle = 0;
    std::chrono::milliseconds handleFillDuration{0};
    std::chrono::milliseconds enterDuration{0};
    std::chrono::milliseconds leaveDuration{0};
    std::chrono::milliseconds liftDuration{0};
    std::chrono::milliseconds glideDuration{0};
    // The keep-visible scroll of a keyboard move.
    std::chrono::milliseconds revealDuration{0};
    int editSidePadding = 0;
    int editBottomPadding = 0;
};

// Entering takes longer than leaving, 650 ms against 420 ms, so code that starts both together
// can't treat the end of one as the end of the other.
inline constexpr ReorderStyle defaultReorder{
    .handleSize = 48,
    .handleCircle = 40,
    .handleFillDuration = std::chrono::milliseconds(200),
    .enterDuration = std::chrono::milliseconds(650),
    .leaveDuration = std::chrono::milliseconds(420),
    .liftDuration = std::chrono::milliseconds(250),
    .glideDuration = std::chrono::milliseconds(250),
    .revealDuration = std::chrono::milliseconds(200),
    .editSidePadding = 16,
    .editBottomPadding = 80};

struct ExpandIconStyle
{
    std::chrono::milliseconds duration{0};
    double defaultSize = 0;
};

inline constexpr ExpandIconStyle defaultExpandIcon{
    .duration = std::chrono::milliseconds(200),
    .defaultSize = 24};

struct AnimatedListStyle
{
    std::chrono::milliseconds duration{0};
};

inline constexpr AnimatedListStyle defaultAnimatedList{
    .duration = std::chrono::milliseconds(300)};

struct KeyedListStyle
{
    std::chrono::milliseconds duration{0};
    // Added plus removed above this applies a change at once.
    int maxAnimatedChange = 0;
};

// The limit counts both directions together and is itself still within bounds: 30 added and 20
// removed make 50 and animate, while one more change makes 51 and is applied at once.
inline constexpr KeyedListStyle defaultKeyedList{
    .duration = std::chrono::milliseconds(300),
    .maxAnimatedChange = 50};
