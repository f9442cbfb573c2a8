/*
 * Pages sideways between services, one child page each, at a fractional position `_page` that the
 * layout, the current index and the accessible value derive from. Drags move it directly, while
 * wheel, keys and accessibility actions go through _select(); both end in animateTo() and then
 * settled(). The callbacks report a scroll's start, each move, a changed page and the scroll's
 * end. While `_animating` is set, new selections and drags are refused until the page settles.
 */
#include "app/views/dashboard/service_pager.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/l10n/l10n.h"
#include "app/views/dashboard/service_page.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace servicepager {

// The pager's mask in reading direction: clear at both edges, opaque from
// `start` (and 12 before the end) inwards.
[[nodiscard]] QLinearGradient edgeFadeOf(double width, double start, bool rtl)
{
    // At least 1, so that a pager without a size doesn't divide by zero.
    const double w = std::max(1.0, width);
    // The clamps at 0.5 keep the stops in order on a narrow pager. At width 200 with a start of 20
    // and an end fade of 12 they are 0.1 and 0.94.
    const double startStop = std::clamp(start / w, 0.0, 0.5);
    const double endStop = std::clamp(1 - defaultServicePage.endFade / w, 0.5, 1.0);
    QLinearGradient gradient(rtl ? w : 0, 0, rtl ? 0 : w, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(startStop, Qt::black);
    gradient.setColorAt(endStop, Qt::black);
    gradient.setColorAt(1, Qt::transparent);
    return gradient;
}

} // namespace servicepager

namespace servicepager {

// The pager to accessibility: a slider whose value is the shown service
// with its place, stepped by the increase and decrease actions; one
// service has no actions.
class PagerAccessible final : public QAccessibleWidget
{
public:
    explicit PagerAccessible(ServicePager *pager)
        : QAccessibleWidget(pager, QAccessible::Slider)
        , _pager(pager)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return _pager->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        if (_pager->targets().size() < 2)
            return {};
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString &name) override
    {
        if (_pager->targets().size() < 2)
            return;
        // The steps use _select(), so they stop at the first and last service and do nothing
        // during an animation.
        if (name == increaseAction())
            _pager->_select(_pager->index() + 1);
        else if (name == decreaseAction())
            _pager->_select(_pager->index() - 1);
    }

private:
    ServicePager *_pager;
};

QAccessibleInterface *pagerFactory(const QString &, QObject *object)
{
    // Qt asks the factory about objects of other classes too; null leaves those to the other
    // factories.
    auto *pager = dynamic_cast<ServicePager *>(object);
    return pager ? new PagerAccessible(pager) : nullptr;
}

} // namespace servicepager

ServicePager::ServicePager(Callbacks callbacks, QWidget *parent)
    : View(parent)
    , _callbacks(std::move(callbacks))
{
    // The static runs the installation once per process, however many pagers are made.
    static const bool installed = [] {
        QAccessible::installFactory(servicepager::pagerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(currentAppLocalizations().serviceStatus());
    // A press is turned down during an animation or with fewer than two services. A cancelled drag
    // ends like one without speed, so the pager still settles on the nearest page.
    _drag = new ui::DragRecognizer(this, ui::DragAxis::horizontal,
                                   {.onDown = [this](QPointF) { return !_animating && _targets.size() > 1; },
                                    .onStart = [this] { dragStart(); },
                                    .onUpdate = [this](double dx) { dragBy(dx); },
                                    .onEnd = [this](double velocity) { dragEnd(velocity); },
                                    .onCancel = [this] { dragEnd(0); }});
    // The edge fade: the effect paints the pager into a pixmap and masks it.
    _fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(_fade);
}

ServicePager::~ServicePager() = default;

// Replaces the pages when the list differs in services or order; for an equal list `index` is
// ignored too. It calls none of the callbacks itself.
void ServicePager::setTargets(const QList<ServiceTarget> &targets, int index)
{
    if (targets == _targets)
        return;
    for (ServicePage *page : _pages)
        delete page;
    _pages.clear();
    _targets = targets;
    for (ServiceTarget target : targets) {
        auto *page = makeScreen<ServicePage>(target, this);
        // New pages take the stored geometry, as setPageGeometry reaches only the pages that exist
        // when it is called.
        page->setGeometryOf(_start, _badgeSize, _badgeRadius);
        _pages.push_back(page);
    }
    if (_animation)
        _animation->stop();
    _animating = false;
    // The inner max keeps the upper bound at 0 for an empty list, where size - 1 would be below
    // the lower one.
    _page = std::clamp(index, 0, std::max(0, int(targets.size()) - 1));
    _settledIndex = int(_page);
    // Called directly, because the pages are new and need placing even when `_page` keeps its
    // value.
    layOutPages();
}

ServicePage *ServicePager::pageOf(ServiceTarget target) const
{
    const auto it = std::find_if(_pages.begin(), _pages.end(), [target](ServicePage *p) { return p->target() == target; });
    return it == _pages.end() ? nullptr : *it;
}

int ServicePager::index() const
{
    // The nearest page, with halves rounded up: 1.4 gives 1, 1.5 gives 2.
    return int(std::lround(_page));
}

void ServicePager::_select(int index)
{
    if (_animating || _targets.isEmpty())
        return;
    const int target = std::clamp(index, 0, int(_targets.size()) - 1);
    // Already there, for instance a step past the last page after clamping: no scroll is reported.
    if (target == this->index())
        return;
    if (_callbacks.scrollStarted)
        _callbacks.scrollStarted();
    _scrolling = true;
    animateTo(target);
}

// Moves without animation. `moved` is called if the position changes, but the page change and the
// scroll start or end are not reported.
void ServicePager::jumpTo(int index)
{
    if (_targets.isEmpty())
        return;
    if (_animation)
        _animation->stop();
    _animating = false;
    setPage(std::clamp(index, 0, int(_targets.size()) - 1));
    _settledIndex = this->index();
}

// Steps one page by the sign of the larger axis, whatever the distance. Returns false only for a
// zero delta; a step that _select() refuses still counts as handled.
bool ServicePager::wheel(QPointF delta)
{
    const double value = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (value == 0)
        return false;
    _select(index() + (value > 0 ? 1 : -1));
    return true;
}

void ServicePager::dragStart()
{
    if (_scrolling)
        return;
    _scrolling = true;
    if (_callbacks.scrollStarted)
        _callbacks.scrollStarted();
}

void ServicePager::dragBy(double dx)
{
    if (width() <= 0 || _targets.isEmpty())
        return;
    // A drag over the full width is one page: at width 300, a dx of -75 moves page 1 to 1.25. The
    // clamp stops the drag at the first and last page.
    setPage(std::clamp(_page - dx / width(), 0.0, double(_targets.size() - 1)));
}

void ServicePager::dragEnd(double velocity)
{
    if (!_scrolling)
        return;
    int target = index();
    // A fling goes to the neighbour in its direction even after a short drag. From 1.2, a fast
    // negative velocity gives 2 and a fast positive one gives 1; a slower release takes the
    // nearest page, also 1. The clamp below handles flings past the ends.
    if (velocity <= -defaultServicePage.flingVelocity)
        target = int(std::floor(_page)) + 1;
    else if (velocity >= defaultServicePage.flingVelocity)
        target = int(std::ceil(_page)) - 1;
    animateTo(std::clamp(target, 0, std::max(0, int(_targets.size()) - 1)));
}

void ServicePager::animateTo(int index)
{
    if (!_animation) {
        _animation
            = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultServicePage.pagerDuration);
        connect(_animation.get(), &ui::Animation::valueChanged, this, [this](double t) {
            setPage(_from + (_to - _from) * kitcurves::easeOutCubic()(t));
        });
        connect(_animation.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
            if (status == ui::AnimationStatus::completed)
                settled();
        });
    }
    // Both ends are set before the controller is reset, so a value of 0 maps to the present
    // position and causes no jump.
    _from = _page;
    _to = index;
    _animating = true;
    _animation->setValue(0);
    // With no distance to cover it settles at once, so a drag that ends exactly on a page still
    // reports its scroll end.
    if (_from == _to) {
        settled();
        return;
    }
    _animation->forward();
}

// Ends a scroll: lands on the exact target, reports a page change only if the page differs from
// the last settled one, then reports the end. Listeners thus hear of the new page before the
// scroll ends. The `_animating` check makes a second call harmless.
void ServicePager::settled()
{
    if (!_animating)
        return;
    _animating = false;
    setPage(_to);
    const int now = index();
    const bool changed = now != _settledIndex;
    _settledIndex = now;
    if (changed && _callbacks.pageChanged)
        _callbacks.pageChanged(now);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
    _scrolling = false;
    if (_callbacks.scrollEnded)
        _callbacks.scrollEnded();
}

// Moves the pages before calling `moved`, so a listener that reads the pager sees the new
// position; an unchanged position is not reported.
void ServicePager::setPage(double page)
{
    if (page == _page)
        return;
    _page = page;
    layOutPages();
    if (_callbacks.moved)
        _callbacks.moved();
}

void ServicePager::setPageGeometry(double startPadding, double badgeSize, double badgeRadius)
{
    _start = startPadding;
    _badgeSize = badgeSize;
    _badgeRadius = badgeRadius;
    for (ServicePage *page : _pages)
        page->setGeometryOf(startPadding, badgeSize, badgeRadius);
    // The fade at the start is as wide as the pages' start padding, so the mask has to follow it.
    refreshFade();
}

void ServicePager::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    refreshFade();
    layOutPages();
}

void ServicePager::restyle()
{
    for (ServicePage *page : _pages)
        page->restyle();
}

// The mask is built from the width, start padding and direction, and must be renewed when one of
// them changes.
void ServicePager::refreshFade()
{
    _fade->setOpacityMask(
        servicepager::edgeFadeOf(width(), _start, layoutDirection() == Qt::RightToLeft));
}

void ServicePager::layOutPages()
{
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < int(_pages.size()); ++i) {
        ServicePage *page = _pages[i];
        // At width 300 and position 1.25, page 1 sits at -75 and page 2 at 225, while page 0 is
        // more than a page away and hidden. Right-to-left layouts mirror the offset.
        const double offset = (i - _page) * w;
        // Strictly less than 1, so a settled pager shows a single page and at most two are visible
        // in between.
        const bool visible = std::abs(i - _page) < 1;
        page->setVisible(visible);
        if (visible)
            page->setGeometry(int(std::lround(rtl ? -offset : offset)), 0, w, height());
    }
}

QString ServicePager::accessibleValue() const
{
    if (_targets.isEmpty())
        return {};
    const int i = std::clamp(index(), 0, int(_targets.size()) - 1);
    // The place is counted from 1: the second of five services reads as its label followed by ",
    // 2/5".
    return QStringLiteral("%1, %2/%3").arg(label(_targets[i])).arg(i + 1).arg(_targets.size());
}

void ServicePager::keyPressEvent(QKeyEvent *event)
{
    if (_targets.size() > 1 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // In a right-to-left layout the next page lies to the left, so the step changes sign.
        _select(index() + (layoutDirection() == Qt::RightToLeft ? -step : step));
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

void ServicePager::wheelEvent(QWheelEvent *event)
{
    // Qt's deltas are positive away from the user; a step down or to the
    // right is a positive scroll here.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    // Negated to match the sign that wheel() expects. A zero delta goes on to the base class.
    if (wheel(-delta))
        event->accept();
    else
        View::wheelEvent(event);
}
