/*
 * Finds the scroll view that holds a slot, asks revealOffset for the target and animates the
 * view's scroll position to it. One animation is kept and reused for as long as reveals stay in
 * the same view; another view gets a new one.
 */
#include "app/widgets/grid/super_grid_reveal.h"
#include "app/widgets/style/grid_style.h"

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/grid/super_grid_motion.h"

#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_animation.h"
#include "platform/ui/scroll/scroll_position.h"

namespace supergrid {

namespace revealdetail {

const ui::Curve &easeOutCubic()
{
    static const ui::Curve curve = ui::curves::cubic(0.215, 0.61, 0.355, 1);
    return curve;
}

} // namespace revealdetail

// Defined here because the header only declares `ui::ScrollAnimation`, and `unique_ptr` needs the
// complete type to delete it.
SlotRevealer::SlotRevealer() = default;
SlotRevealer::~SlotRevealer() = default;

// Climbs from the widget and tests the grandparent at each step, so the innermost view wins when
// views are nested. A null widget gives null.
ScrollView *SlotRevealer::scrollViewOf(const QWidget *widget)
{
    // The content lies in the view's viewport.
    for (const QWidget *at = widget; at && at->parentWidget(); at = at->parentWidget())
        if (auto *view = dynamic_cast<ScrollView *>(at->parentWidget()->parentWidget()); view && view->widget() == at)
            return view;
    return nullptr;
}

bool SlotRevealer::reveal(QWidget *slot, const QMarginsF &insets)
{
    ScrollView *view = slot ? scrollViewOf(slot) : nullptr;
    if (!view || !view->position() || !view->widget())
        return false;
    ui::ScrollPosition *position = view->position();
    // Content coordinates do not move with the scroll offset.
    const QRectF rect = QRectF(slot->mapTo(view->widget(), QPoint(0, 0)), QSizeF(slot->size())).marginsAdded(insets);
    const ui::ScrollMetrics metrics = position->metrics();
    const std::optional<double> target = revealOffset(
        {metrics.pixels, double(view->viewport()->height()), metrics.minScrollExtent, metrics.maxScrollExtent},
        rect.top(), rect.bottom());
    if (!target)
        return false;
    // `_view` turns null when its view is destroyed, so a new view at the same address still gets
    // its own animation.
    if (!_scroll || _view != view) {
        _scroll = std::make_unique<ui::ScrollAnimation>(position, ui::FrameTicker::of(view));
        _view = view;
    }
    _scroll->animateTo(*target, ui::motionDuration(defaultSuperGrid.revealDuration), revealdetail::easeOutCubic());
    return true;
}

bool SlotRevealer::isScrolling() const
{
    // There is no animation until a reveal first needs to scroll.
    return _scroll && _scroll->isRunning();
}

} // namespace supergrid
