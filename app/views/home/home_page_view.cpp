/*
 * Switches the live page at once and covers the switch with a canvas that paints the motion from
 * snapshots. PageStripMotion plans a change, the LazyPageView goes to the target, and an animation
 * controller then moves the position that the canvas reads. When the run completes, finishMotion
 * hides the canvas and uncovers the live page, which already stands at the target.
 */
#include "app/views/home/home_page_view.h"

#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace homepageview {

// Paints the snapshots of the slots around the position while a change
// moves; hidden otherwise.
class Canvas final : public QWidget
{
public:
    explicit Canvas(HomePageView &owner)
        : QWidget(&owner)
        , _owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const PageStripMotion &motion = _owner._motion;
        const double position = motion.position();
        // Just two slots around the position can be in view: at 1.25 these are slot 1 with delta
        // -0.25 and slot 2 with delta 0.75. At exactly 2 the second slot has delta 1 and is
        // skipped.
        const int first = int(std::floor(position));
        for (int slot = first; slot <= first + 1; ++slot) {
            if (slot < 0 || slot >= motion.count())
                continue;
            const double delta = std::clamp(slot - position, -1.0, 1.0);
            if (std::abs(delta) >= 1)
                continue;
            // Snapshots are keyed by item, not by slot, so a swapped page order has to be resolved
            // first.
            const auto it = _owner._snapshots.find(motion.itemAt(slot));
            if (it == _owner._snapshots.end())
                continue;
            painter.save();
            if (_owner._fade) {
                // In place, cross-fading.
                painter.setOpacity(1 - std::abs(delta));
                painter.drawPixmap(0, 0, it->second);
            } else {
                const double direction = layoutDirection() == Qt::RightToLeft ? -1 : 1;
                painter.drawPixmap(QPointF(direction * delta * width(), 0), it->second);
            }
            painter.restore();
        }
    }

private:
    HomePageView &_owner;
};

} // namespace homepageview

// The canvas is built before the motion and the snapshots, which are declared after it, so its
// constructor may keep the reference but must not read them.
HomePageView::HomePageView(QWidget *parent)
    : View(parent)
    , _pages(new ui::LazyPageView(this))
    , _canvas(new homepageview::Canvas(*this))
{
}

// Defaulted here, where the animation header is included, because the unique_ptr needs the
// complete controller type to delete it.
HomePageView::~HomePageView() = default;

void HomePageView::setPages(std::vector<ui::LazyPage> pages, int current)
{
    if (_run)
        _run->stop();
    _canvas->hide();
    _snapshots.clear();
    // Taken before the vector is moved from. With no pages the index is left alone, as clamping to
    // a range of 0 to -1 is undefined.
    const int count = int(pages.size());
    _pages->setPages(std::move(pages));
    _motion.reset(count, current);
    if (count > 0)
        _pages->setCurrentIndex(std::clamp(current, 0, count - 1));
}

bool HomePageView::isMoving() const
{
    return _run && _run->isAnimating();
}

QPixmap HomePageView::snapshotOfCurrent()
{
    return _pages->grab();
}

void HomePageView::toPage(int target, bool mobile, bool fade)
{
    const bool wasMoving = isMoving();
    const int shownBefore = _pages->currentIndex();
    const PageStripMotion::Plan plan = _motion.toPage(target, mobile, false);
    if (plan.none)
        return;
    if (!plan.animate) {
        if (_run)
            _run->stop();
        _canvas->hide();
        _snapshots.clear();
        _pages->setCurrentIndex(target);
        return;
    }
    // The page on screen now: the live one, or the snapshot already painted.
    if (!wasMoving || !_snapshots.contains(shownBefore))
        _snapshots[shownBefore] = snapshotOfCurrent();
    // The switch comes before the grab, so the second snapshot shows the target page. The canvas
    // is a sibling of the pages and so stays out of the grab.
    _pages->setCurrentIndex(target);
    _snapshots[target] = snapshotOfCurrent();
    _fade = fade;
    _from = plan.from;
    _to = plan.to;
    if (!_run) {
        _run = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kSlideDuration);
        connect(_run.get(), &ui::Animation::valueChanged, this, [this](double v) {
            _motion.setPosition(_from + (_to - _from) * v);
            _canvas->update();
        });
    }
    _canvas->setGeometry(rect());
    _canvas->show();
    _canvas->raise();
    const int serial = plan.serial;
    _run->stop();
    _run->setValue(0);
    _motion.setPosition(_from);
    // Drops the completion handler of the previous run, so that handlers do not pile up and the
    // end is reported with the new serial. The valueChanged connection stays.
    QObject::disconnect(_run.get(), &ui::Animation::statusChanged, this, nullptr);
    connect(_run.get(), &ui::Animation::statusChanged, this, [this, serial](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::completed)
            finishMotion(serial);
    });
    _run->animateTo(1, fade ? kFadeDuration : kSlideDuration, fade ? kitcurves::easeInOut() : kitcurves::easeOut());
    _canvas->update();
}

void HomePageView::finishMotion(int serial)
{
    _motion.setPosition(_to);
    _motion.finish(serial);
    if (serial != _motion.serial())
        return;
    _canvas->hide();
    _snapshots.clear();
}

void HomePageView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _pages->setGeometry(rect());
    _canvas->setGeometry(rect());
}
