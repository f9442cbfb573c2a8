/*
 * Turns pointer positions into spring goals, clicks and a report, leaving drawing and motion to
 * the caller. A press sets the candidate slot that the later steps read, and a release or a cancel
 * clears it, so a move without a press gives an empty step.
 */
#include "app/widgets/navigation/bar_gesture.h"

#include "app/widgets/navigation/dock_geometry.h"

#include <QSizeF>

#include <algorithm>

namespace dock {

GestureStep BarGesture::press(double x, const BarFrame &bar)
{
    GestureStep step;
    if (bar.count <= 0)
        return step;
    _candidate = indexAt(positionAt(x, bar.width, bar.count, bar.rightToLeft), bar.count);
    _pressX = x;
    _sliding = false;
    step.lift = 1;
    step.lens = *_candidate;
    return step;
}

GestureStep BarGesture::move(double x, const BarFrame &bar)
{
    GestureStep step;
    if (!_candidate)
        return step;
    if (!_sliding) {
        if (!slides(x - _pressX))
            return step;
        _sliding = true;
    }
    step.stretch = stretchAt(x, QSizeF(bar.width, bar.height));
    const double p = positionAt(x, bar.width, bar.count, bar.rightToLeft);
    step.lens = p;
    step.lensTracks = true;
    // A move that jumps from slot 0 to slot 3 still asks for a single click.
    if (const int slot = indexAt(p, bar.count); slot != *_candidate) {
        step.clicks = 1;
        _candidate = slot;
    }
    return step;
}

GestureStep BarGesture::release(double lensGoal, std::optional<double> velocityX, const BarFrame &bar)
{
    int clicks = 0;
    // A fling needs a slide first, so a quick tap stays on the slot it pressed. It has to be
    // settled before end() clears the candidate.
    if (velocityX && _sliding && _candidate) {
        const int q = flingTarget(lensGoal, *velocityX, *_candidate, bar.width, bar.count, bar.rightToLeft);
        if (q != *_candidate) {
            clicks = 1;
            _candidate = q;
        }
    }
    GestureStep step = end(bar, true);
    step.clicks = clicks;
    return step;
}

GestureStep BarGesture::cancel(const BarFrame &bar)
{
    return end(bar, false);
}

GestureStep BarGesture::end(const BarFrame &bar, bool committed)
{
    GestureStep step;
    step.stretch = 0;
    if (!_candidate)
        return step;
    const int chosen = *_candidate;
    _candidate.reset();
    _sliding = false;
    step.lift = 0;
    if (committed) {
        step.lens = chosen;
        // Compared with the unclamped selection: with 4 slots and a selection of 7, a release on
        // slot 3 still reports 3.
        if (chosen != bar.selected)
            step.report = chosen;
    } else {
        step.lens = std::clamp(bar.selected, 0, lastIndex(bar.count));
    }
    return step;
}

} // namespace dock
