/*
 * Draws a thumb over the right edge of a scroll area and turns presses, drags and wheel steps on
 * it into scrolling. Geometry is not stored: painting and hit tests work it out anew from the Qt
 * bar's range and the position's offset. In a drag, beginScrub() and dragStart() open it,
 * scrollBy() feeds it, and endDrag() closes it in the reverse order. Three animations shape the
 * look: one fades the idle thumb, one thickens it under the pointer or a drag, one hides it while
 * a sheet's open flag is off. Without exactly one position, scrolling falls back to setting the Qt
 * bar's value.
 */
#include "app/widgets/scroll/scroll_bar.h"

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_behavior.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

std::optional<TargetPlatform> &platformOverride()
{
    static std::optional<TargetPlatform> platform;
    return platform;
}

constexpr double kScrubRates[] = {1, 0.5, 0.25, 0.125};

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

bool isTouchPlatform(TargetPlatform platform)
{
    return platform == TargetPlatform::android || platform == TargetPlatform::iOS ||
           platform == TargetPlatform::fuchsia;
}

TargetPlatform targetPlatform()
{
    // An override wins over the build's platform. Without one the result is macOS, Windows or
    // Linux, so the touch platforms come only from an override.
    if (platformOverride())
        return *platformOverride();
#if defined(Q_OS_MACOS)
    return TargetPlatform::macOS;
#elif defined(Q_OS_WIN)
    return TargetPlatform::windows;
#else
    return TargetPlatform::linux;
#endif
}

// Scopes must end in the reverse order of their start, because each puts back the value it found,
// which may be another scope's or none.
TargetPlatformScope::TargetPlatformScope(TargetPlatform platform)
    : _previous(platformOverride())
{
    platformOverride() = platform;
}

TargetPlatformScope::~TargetPlatformScope()
{
    platformOverride() = _previous;
}

double scrollFraction(const ui::ScrollMetrics &metrics)
{
    const double range = metrics.maxScrollExtent - metrics.minScrollExtent;
    if (range <= 0)
        return 0;
    return std::clamp((metrics.pixels - metrics.minScrollExtent) / range, 0.0, 1.0);
}

// With a viewport of 400, no insets and extents 0 to 600, content is 1000, share 0.4 and length
// 160 (if `minLength` is not larger). At pixels 300 the fraction 0.5 puts the thumb at 0.5 * (400
// - 160) = 120, and one thumb pixel stands for 600 / 240 = 2.5 of offset.
ThumbGeometry ThumbGeometry::of(const ui::ScrollMetrics &metrics, double viewportExtent, double insetStart,
                                double insetEnd, bool reversed)
{
    const double insets = insetStart + insetEnd;
    const double track = std::max(0.0, viewportExtent - insets);
    const double range = metrics.maxScrollExtent - metrics.minScrollExtent;
    const double content = range + viewportExtent - insets;
    // Offsets beyond the extents shorten the thumb: 100 past the end leaves 300 of 400 inside, so
    // the share falls from 0.4 to 0.3.
    const double overscroll = std::max(0.0, metrics.minScrollExtent - metrics.pixels) +
                              std::max(0.0, metrics.pixels - metrics.maxScrollExtent);
    const double inside = viewportExtent - overscroll;
    const double share = content > 0 ? std::clamp((inside - insets) / content, 0.0, 1.0) : 1.0;
    const double length = std::clamp(std::max(defaultScrollBar.minLength, share * track), 0.0, track);
    double fraction = scrollFraction(metrics);
    if (reversed)
        fraction = 1 - fraction;
    ThumbGeometry geometry;
    geometry.track = track;
    geometry.length = length;
    geometry.offset = insetStart + fraction * (track - length);
    // 0 when the thumb cannot travel, so drag distances and speeds multiplied by it come to
    // nothing.
    geometry.scrollPerPixel = range > 0 && track > length ? range / (track - length) : 0;
    return geometry;
}

double scrubRateFor(double across, TargetPlatform platform)
{
    if (!isTouchPlatform(platform))
        return 1;
    // A pointer 2.5 steps aside floors to index 2, a rate of 0.25; three steps or more stay at
    // 0.125.
    const int index = std::clamp(int(std::floor(across / defaultScrollBar.scrubStep)), 0, 3);
    return kScrubRates[index];
}

CommonScrollBar::CommonScrollBar(QAbstractScrollArea *area, ScrollController *controller,
                                 CommonScrollBarOptions options, const ScrollBarStyle &st)
    : View(area)
    , _st(st)
    , _area(area)
    , _viewport(area->viewport())
    , _scrollBar(area->verticalScrollBar())
    , _controller(controller)
    , _options(std::move(options))
    , _platform(targetPlatform())
{
    // One bar per area: a screen's own bar replaces the behaviour's.
    if (_options.ownBar) {
        // A copy of the list, since each delete takes an entry out of the area's own. This bar is
        // in it too, having become a child through View(area), hence the test against `this`.
        const QObjectList children = area->children();
        for (QObject *child : children) {
            auto *other = dynamic_cast<CommonScrollBar *>(child);
            if (other && other != this)
                delete other;
        }
    }
    ui::FrameTicker &ticker = ui::FrameTicker::of(area);
    _fade = std::make_unique<ui::AnimationController>(ticker, _st.fadeDuration);
    _emphasis = std::make_unique<ui::AnimationController>(ticker, _st.emphasisDuration);
    _presence = std::make_unique<ui::AnimationController>(ticker, _st.fadeDuration);
    _fade->setValue(_options.thumbAlwaysShown ? 1 : 0);
    _presence->setValue(1);
    for (ui::AnimationController *animation : {_fade.get(), _emphasis.get(), _presence.get()})
        connect(animation, &ui::Animation::valueChanged, this, [this] { update(); });
    connect(_presence.get(), &ui::Animation::valueChanged, this, [this] { updateInput(); });

    setMouseTracking(true);
    QScrollBar *scrollBar = bar();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this] { scrolled(); });
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] { place(); });
    _viewport->installEventFilter(this);

    // Only what the floating bar's value has beyond the safe area's top pushes the track down: 56
    // with a safe top of 24 gives 32.
    auto clearance = [this](auto &&) {
        const double floating = ui::FloatingBarScope::of(this).value_or(0);
        _clearance = std::max(0.0, floating - ui::SafeAreaScope::of(this).top());
        update();
    };
    onScope<ui::FloatingBarScope>(clearance, 0.0);
    onScope<ui::SafeAreaScope>(clearance, QMarginsF());
    if (_options.behaviorPadding) {
        onScope<ScrollBehaviorScope>(
            [this](const ScrollBehaviorPtr &behavior) {
                setPadding(behavior ? behavior->padding() : QMarginsF());
                // The behaviour's own bar stands down under one that builds none.
                if (!_options.ownBar) {
                    _barred = !behavior || behavior->buildsBar();
                    place();
                }
            },
            ScrollBehaviorPtr());
    }
    watchSheet();
    place();
}

CommonScrollBar::~CommonScrollBar()
{
    // A bar deleted in mid-drag still ends the drag it started, with no velocity, and clears the
    // scrubbing flag; otherwise the position would be left in an open drag.
    if (ui::ScrubbableScrollPosition *position = onePosition(); position && _positionDrag)
        position->dragEnd(0);
    endScrub();
}

CommonScrollBar *CommonScrollBar::of(const QAbstractScrollArea *area)
{
    for (QObject *child : area->children()) {
        if (auto *bar = dynamic_cast<CommonScrollBar *>(child))
            return bar;
    }
    return nullptr;
}

QScrollBar *CommonScrollBar::bar() const
{
    return _scrollBar.data();
}

// Null for no position and also for several, where ScrollController::position() would throw.
// Callers have to test for null.
ui::ScrubbableScrollPosition *CommonScrollBar::onePosition() const
{
    if (!_controller || _controller->positions().size() != 1)
        return nullptr;
    return _controller->positions().front();
}

ui::ScrollMetrics CommonScrollBar::metrics() const
{
    const QScrollBar *scrollBar = bar();
    if (!scrollBar)
        return {};
    // The extents are the bar's (its range is current before anyone hears
    // of a change); the offset is the position's own, fractional one.
    const double min = scrollBar->minimum();
    const double max = scrollBar->maximum();
    const ui::ScrubbableScrollPosition *position = onePosition();
    // Clamped, so an overscrolled position leaves the thumb at the track's end with its usual
    // length instead of shortening it.
    const double pixels = position ? std::clamp(position->pixels(), min, max) : double(scrollBar->value());
    return {pixels, min, max};
}

QMarginsF CommonScrollBar::trackInsets() const
{
    return {0, _options.padding.top() + _clearance, 0, _options.padding.bottom()};
}

ThumbGeometry CommonScrollBar::thumb() const
{
    const QMarginsF insets = trackInsets();
    return ThumbGeometry::of(metrics(), height(), insets.top(), insets.bottom(), _options.reversed);
}

double CommonScrollBar::emphasis() const
{
    static const ui::Curve easeOut = ui::curves::cubic(0, 0, 0.58, 1);
    return easeOut(_emphasis->value());
}

double CommonScrollBar::thickness() const
{
    return lerp(_st.thickness, _st.emphasisedThickness, emphasis());
}

QColor CommonScrollBar::thumbColor() const
{
    const double t = emphasis();
    // The factors multiply: in light mode at rest the thumb has 0.25 of the colour's own alpha,
    // and half faded 0.125. With presence or fade at 0 paintEvent() draws nothing.
    const double alpha = look().isDark() ? lerp(0.35, 0.65, t) : lerp(0.25, 0.5, t);
    QColor color = look().color(&colour::ColorScheme::onSurface);
    color.setAlphaF(float(color.alphaF() * alpha * _presence->value() * _fade->value()));
    return color;
}

bool CommonScrollBar::sheetHides() const
{
    // A drag in progress keeps the bar on show even when the sheet's flag goes off; endDrag()
    // calls syncSheet() to catch up.
    if (_dragging || !_sheetOpen)
        return false;
    return !_sheetOpen->value();
}

void CommonScrollBar::setPadding(QMarginsF padding)
{
    if (_options.padding == padding)
        return;
    _options.padding = padding;
    update();
}

QRectF CommonScrollBar::thumbRect() const
{
    const ThumbGeometry geometry = thumb();
    const double thick = thickness();
    return {width() - _st.crossAxisMargin - thick, geometry.offset, thick, geometry.length};
}

bool CommonScrollBar::overTrack(QPointF point) const
{
    const QMarginsF insets = trackInsets();
    return point.x() >= 0 && point.x() < width() && point.y() >= insets.top() &&
           point.y() < height() - insets.bottom();
}

ui::FrameTicker &CommonScrollBar::frames() const
{
    return ui::FrameTicker::of(this);
}

void CommonScrollBar::place()
{
    if (!_viewport || !_scrollBar)
        return;
    const QRect viewport = _viewport->geometry();
    // QRect::right() is left + width - 1, so the 1 is needed to bring the strip flush with the
    // viewport's edge.
    setGeometry(viewport.right() + 1 - _st.stripWidth(), viewport.top(), _st.stripWidth(), viewport.height());
    const QScrollBar *scrollBar = bar();
    // While `_barred` allows the bar, a drag keeps it visible even if the range shrinks to
    // nothing, so that it is not hidden under the pointer before the release.
    setVisible(_barred && (scrollBar->maximum() > scrollBar->minimum() || _dragging));
    raise();
    update();
}

void CommonScrollBar::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    if (hovered) {
        cancelFadeWait();
        _fade->forward();
    } else {
        restartFadeWait();
    }
    updateEmphasis();
}

void CommonScrollBar::updateEmphasis()
{
    if (_hovered || _dragging)
        _emphasis->forward();
    else
        _emphasis->reverse();
}

void CommonScrollBar::scrolled()
{
    update();
    const QScrollBar *scrollBar = bar();
    if (!scrollBar || scrollBar->maximum() <= scrollBar->minimum())
        return;
    _fade->forward();
    restartFadeWait();
}

void CommonScrollBar::restartFadeWait()
{
    cancelFadeWait();
    if (_options.thumbAlwaysShown || _dragging || _hovered)
        return;
    const int generation = _fadeGeneration;
    // An earlier shot is not stopped but outdated: if another scroll raises the counter from 5 to
    // 6, the shot holding 5 does nothing and only the newest one fades the thumb.
    frames().singleShot(_st.timeToFade, this, [this, generation] {
        if (generation == _fadeGeneration && !_dragging && !_hovered)
            _fade->reverse();
    });
}

void CommonScrollBar::cancelFadeWait()
{
    ++_fadeGeneration;
}

void CommonScrollBar::scrollBy(double delta)
{
    if (delta == 0)
        return;
    if (ui::ScrubbableScrollPosition *position = onePosition(); position && _positionDrag) {
        position->dragUpdate(delta);
        return;
    }
    const ui::ScrollMetrics now = metrics();
    const double target = std::clamp(now.pixels + delta, now.minScrollExtent, now.maxScrollExtent);
    if (bar())
        bar()->setValue(int(std::lround(target)));
}

void CommonScrollBar::pageTowards(double y)
{
    const ThumbGeometry geometry = thumb();
    // Offsets grow downwards on a plain axis and upwards on a reversed one: a press above the
    // thumb with a page step of 400 asks for -400, or +400 when reversed.
    double direction = y < geometry.offset ? -1 : 1;
    if (_options.reversed)
        direction = -direction;
    const double delta = direction * (bar() ? bar()->pageStep() : 0);
    ui::ScrubbableScrollPosition *position = onePosition();
    if (!position) {
        scrollBy(delta);
        return;
    }
    // A short drag of the list's own, kept from the sheet around it, so the
    // list hears a user scroll and its end.
    beginScrub();
    position->dragStart();
    position->dragUpdate(delta);
    position->dragEnd(0);
    endScrub();
}

void CommonScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _dragging) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    const QRectF thumbArea = thumbRect();
    // Only y is compared, so the thumb can be caught across the strip's whole width, not just on
    // its painted part.
    if (at.y() < thumbArea.top() || at.y() >= thumbArea.bottom()) {
        if (overTrack(at))
            pageTowards(at.y());
        return;
    }
    beginScrub();
    _dragging = true;
    _dragOrigin = _lastPointer = _adjusted = at;
    _rate = 1;
    updateEmphasis();
    updateInput();
    cancelFadeWait();
    _fade->forward();
    _velocity.reset();
    _velocity.addPosition(frames().now(), at.y());
    if (ui::ScrubbableScrollPosition *position = onePosition()) {
        position->dragStart();
        _positionDrag = true;
    }
    if (_options.onScrub)
        _options.onScrub(1.0);
}

void CommonScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (!_dragging) {
        setHovered(overTrack(at));
        return;
    }
    if (!_dragOrigin || !_lastPointer || !_adjusted)
        return;
    const double rate = scrubRateFor(std::abs(at.x() - _dragOrigin->x()), _platform);
    // Only the movement since the last event is scaled, so a change of rate does not make the
    // thumb jump. At rate 0.25, 8 pixels of pointer movement count as 2, and at 2.5 offset per
    // pixel the list scrolls by 5.
    const QPointF adjusted(at.x(), _adjusted->y() + (at.y() - _lastPointer->y()) * rate);
    const double moved = adjusted.y() - _adjusted->y();
    _lastPointer = at;
    _adjusted = adjusted;
    if (rate != _rate) {
        _rate = rate;
        if (_options.onScrub)
            _options.onScrub(rate);
    }
    _velocity.addPosition(frames().now(), adjusted.y());
    const double perPixel = thumb().scrollPerPixel;
    scrollBy(moved * perPixel * (_options.reversed ? -1 : 1));
}

void CommonScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_dragging) {
        event->ignore();
        return;
    }
    endDrag(event->position());
}

// The order matters. Rate, thumb scale and velocity are read before the resets; `_dragging` is
// cleared before updateEmphasis(), syncSheet(), updateInput() and restartFadeWait(), which depend
// on it; and dragEnd() comes before endScrub(), so the position is still marked as scrubbing when
// its drag ends.
void CommonScrollBar::endDrag(QPointF at)
{
    const double keptRate = _rate;
    const double perPixel = thumb().scrollPerPixel * (_options.reversed ? -1 : 1);
    double velocity = _velocity.velocity(frames().now()) * perPixel;
    _dragging = false;
    _dragOrigin.reset();
    _lastPointer.reset();
    _adjusted.reset();
    _rate = 1;
    updateEmphasis();
    // A fine scrub never flings.
    if (keptRate < 1)
        velocity = 0;
    if (ui::ScrubbableScrollPosition *position = onePosition(); position && _positionDrag)
        position->dragEnd(velocity);
    _positionDrag = false;
    endScrub();
    if (_options.onScrub)
        _options.onScrub(std::nullopt);
    syncSheet();
    updateInput();
    // Assigned directly, since setHovered() returns early when nothing changes, and after a drag
    // restartFadeWait() must run even then, or the thumb would stay on show.
    _hovered = rect().contains(at.toPoint()) && overTrack(at);
    updateEmphasis();
    restartFadeWait();
}

void CommonScrollBar::leaveEvent(QEvent *event)
{
    View::leaveEvent(event);
    if (!_dragging)
        setHovered(false);
}

void CommonScrollBar::wheelEvent(QWheelEvent *event)
{
    // The strip lies over the viewport: a wheel over it scrolls the list.
    if (!_viewport) {
        event->ignore();
        return;
    }
    // Siblings under the area: from one to the other through its coordinates.
    const QPointF at = event->position() + QPointF(pos() - _viewport->pos());
    QWheelEvent over(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                     event->modifiers(), event->phase(), event->inverted(), event->source());
    QApplication::sendEvent(_viewport, &over);
    // Passing the result back lets a step that the viewport leaves go on to this bar's parent.
    event->setAccepted(over.isAccepted());
}

void CommonScrollBar::beginScrub()
{
    ui::ScrubbableScrollPosition *position = onePosition();
    if (!position)
        return;
    position->setScrubbing(true);
    // Kept so that endScrub() clears the flag on the same position, whatever the controller holds
    // by then.
    _scrubPosition = position;
}

void CommonScrollBar::endScrub()
{
    if (_scrubPosition)
        _scrubPosition->setScrubbing(false);
    _scrubPosition = nullptr;
}

void CommonScrollBar::watchSheet()
{
    auto *sheet = dynamic_cast<SheetScrollController *>(_controller.data());
    SheetOpen *flag = sheet ? &sheet->sheetOpen() : nullptr;
    if (flag == _sheetOpen)
        return;
    if (_sheetOpen)
        disconnect(_sheetOpen, nullptr, this, nullptr);
    _sheetOpen = flag;
    if (flag)
        connect(flag, &SheetOpen::changed, this, [this] { syncSheet(); });
    _lastSheetHides = sheetHides();
    _presence->setValue(_lastSheetHides ? 0 : 1);
}

void CommonScrollBar::syncSheet()
{
    const bool hides = sheetHides();
    if (hides == _lastSheetHides)
        return;
    _lastSheetHides = hides;
    if (hides)
        _presence->reverse();
    else
        _presence->forward();
}

void CommonScrollBar::updateInput()
{
    // A hidden bar lets presses through to the list (and the sheet) below.
    setAttribute(Qt::WA_TransparentForMouseEvents, _presence->value() == 0 && !_dragging);
}

void CommonScrollBar::paintEvent(QPaintEvent *)
{
    const QColor color = thumbColor();
    const QRectF rect = thumbRect();
    if (color.alpha() == 0 || rect.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::superellipsePath(rect, AppRadius::all(1000)), color);
}

bool CommonScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    // The strip is a sibling of the viewport and does not follow it by itself.
    if (watched == _viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return View::eventFilter(watched, event);
}
