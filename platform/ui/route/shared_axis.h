#pragma once

// The horizontal shared-axis page transition, painted on a page snapshot:
// the entering page slides in from a quarter of its width to the right while
// it fades in through a fill colour, and the page it covers slides a quarter
// to the left while it fades out; popping mirrors this. Fading paints a veil
// of the fill colour over the page (never an opacity layer), and a page at
// opacity 0 is not painted.

#include "platform/ui/motion/animation.h"

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace ui {

// Which side of a transition plays: a run that turns round midway keeps
// its phase (a push reversed before it ends plays the push backwards).
class TransitionPhase
{
public:
    void track(AnimationStatus status);
    // Dismissed or forward: the entering side plays.
    [[nodiscard]] bool entering() const;
    [[nodiscard]] AnimationStatus effective() const { return _effective; }

private:
    AnimationStatus _effective = AnimationStatus::dismissed;
};

struct SharedAxisState
{
    double primary = 1;
    bool primaryEntering = true;
    bool primaryRunning = false;
    double secondary = 0;
    // The phase of the reversed secondary animation (1 − secondary).
    bool uncovering = false;
    bool secondaryRunning = false;
    QColor fill;
    // The page below was fully shown when it became this route's previous
    // route: no extra fill under this page.
    bool belowPageSettled = false;
    // A drag back runs: the covered page follows it linearly.
    bool userGesture = false;
    // Right-to-left text: the drag back moves the page to the left, so the
    // covered page follows it in from the right.
    bool rightToLeft = false;
};

// Paints `paintPage` (which paints the page at `box`) through the transition.
void paintSharedAxis(QPainter &painter, const QRectF &box, const SharedAxisState &state,
                     const std::function<void(QPainter &)> &paintPage);

} // namespace ui
