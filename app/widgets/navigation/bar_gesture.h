#pragma once

// The press of the floating navigation bar as plain state: a press picks the
// slot under the pointer, a move past the slide threshold drags the lens
// with it, a release commits (carried at most one slot by a fast release)
// and a cancel returns to the selection. Each step says where the bar's
// springs go, how many selection clicks to play and what to report.
//
//   dock::BarGesture press;
//   const dock::BarFrame bar{296, 62, 4, 0, false};
//   press.press(190, bar);                          // lens to 2, lift to 1
//   press.release(2, 0, bar).report;                // 2

#include <optional>

namespace dock {

struct BarFrame
{
    double width = 0;
    double height = 0;
    int count = 0;
    // As the owner gave it, unclamped.
    int selected = 0;
    bool rightToLeft = false;
};

struct GestureStep
{
    // Where the lens springs: along the track spring while sliding, else
    // along the settle spring.
    std::optional<double> lens;
    bool lensTracks = false;
    // The lift (lift spring up, settle spring down) and the stretch.
    std::optional<double> lift;
    std::optional<double> stretch;
    int clicks = 0;
    std::optional<int> report;
};

class BarGesture final
{
public:
    GestureStep press(double x, const BarFrame &bar);
    GestureStep move(double x, const BarFrame &bar);
    // `velocityX` in px/s; none when the release has no speed to give.
    GestureStep release(double lensGoal, std::optional<double> velocityX, const BarFrame &bar);
    GestureStep cancel(const BarFrame &bar);

    [[nodiscard]] std::optional<int> candidate() const { return _candidate; }
    [[nodiscard]] bool sliding() const { return _sliding; }

private:
    GestureStep end(const BarFrame &bar, bool committed);

    std::optional<int> _candidate;
    double _pressX = 0;
    bool _sliding = false;
};

} // namespace dock
