#pragma once

// The sizes of the editor's completion list, apart from any widget: the
// entry extent, the detail font, the popup's width from the measured label
// and detail widths, and the scroll offset that keeps the selection in view.

#include <QList>

#include <optional>

namespace completionpopup {

// Horizontal room around a label: the list's and the row's padding.
inline constexpr int kChrome = 36;
// The gap between a label and its detail.
inline constexpr int kDetailGap = 16;
inline constexpr int kMinWidth = 160;
// The list's vertical padding counted when revealing an entry.
inline constexpr double kListPadding = 12;

// Twice the font size plus 4; 32 without a size.
[[nodiscard]] double itemExtent(std::optional<double> fontSize);
// 0.85 times the font size, of 14 without one.
[[nodiscard]] double detailFontSize(std::optional<double> fontSize);

struct Measure
{
    // Rounded up, in list order.
    int labelWidth = 0;
    // 0 for an entry without a detail.
    int detailWidth = 0;
};

struct Width
{
    int width = 0;
    // What a label may take: the width less the chrome, at least 0.
    int labelRoom = 0;
    friend bool operator==(const Width &, const Width &) = default;
};

// The widest entry plus the chrome, clamped to [min(160, available), available].
[[nodiscard]] Width popupWidth(const QList<Measure> &entries, int available);

// The detail shows only when the label leaves more than the gap free.
[[nodiscard]] bool showsDetail(int labelRoom, int labelWidth, bool hasDetail);

// The offset that brings entry `index` into a viewport of `viewportHeight`
// scrolled to `offset`, clamped to [0, maxOffset]: its top when it is above,
// its bottom plus the list padding when it is below, else unchanged.
[[nodiscard]] double revealOffset(int index, double extent, double offset, double viewportHeight, double maxOffset);

} // namespace completionpopup
