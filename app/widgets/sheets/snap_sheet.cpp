/*
 * Drives a bottom sheet that is dragged, flung and sprung between stops. SnapSheetExtent holds the
 * sheet's height in pixels, the state that the drag recognizer, the wheel, the keyboard and the
 * content's lists all act on; SnapSheet listens to it and places the surface.
 * SnapSheetScrollPosition divides a list's drag between the sheet and the list. SnapSheetRoute
 * carries the dismissal and the link to a snap sheet pushed above, beneath which the surface is
 * replaced by a snapshot. In a layout the extent is resized first and fitted to the content
 * afterwards, as the stops depend on the maximum height.
 */
#include "app/widgets/sheets/snap_sheet.h"

#include "app/l10n/l10n.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"

#include "platform/cells/task.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/keyboard_inset.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/motion/unbounded_animation.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Heights come from products and sums of doubles, so they are matched to stops within this
// distance and not for equality.
constexpr double kEps = SnapSheetExtent::kEpsilon;

// The distance a fling of `velocity` px/s covers when its speed falls by
// the factor 0.998 each millisecond.
double projected(double velocity)
{
    // At 1000 px/s this is 1 × 0.998 / 0.002 = 499 px. The sign is kept, so a downward fling
    // projects below the present height.
    return velocity / 1000 * 0.998 / (1 - 0.998);
}

// The nearest of `stops` to `x`; of two equally near the earlier.
double nearest(const std::vector<double> &stops, double x)
{
    // `stops` must not be empty; the extent's constructor sees to that with a single detent of 1
    // when it is given none.
    double best = stops.front();
    for (double stop : stops) {
        if (std::abs(stop - x) < std::abs(best - x))
            best = stop;
    }
    return best;
}

// The sheet's picture cut to its top-rounded outline: rendering children off
// screen ignores their masks.
QPixmap outlinedSnapshotOf(QWidget *surface)
{
    const QPixmap rendered = snapshotOf(surface);
    QPixmap cut(rendered.size());
    // Set before painting starts, so that the painter works in the widget's units and the outline
    // of its rect fits the picture on a high-density screen.
    cut.setDevicePixelRatio(rendered.devicePixelRatio());
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(AppShape::top().path(QRectF(surface->rect())));
    painter.drawPixmap(0, 0, rendered);
    return cut;
}

} // namespace

SheetOpen::SheetOpen(SnapSheetExtent *extent)
    : QObject(extent)
    , _extent(extent)
{
    connect(extent, &SnapSheetExtent::changed, this, &SheetOpen::changed);
    // `isOpen` depends on the height and on a running settle, so both signals ask for a new read.
    // The value may turn out the same as before.
    connect(extent, &SnapSheetExtent::settlingChanged, this, &SheetOpen::changed);
}

bool SheetOpen::value() const
{
    return _extent->isOpen();
}

// Without bounce the spring is critically damped; together with the speed limit in `settleTo` it
// reaches a stop without swinging past it.
const ui::SpringDescription &SnapSheetExtent::settleSpring()
{
    static const ui::SpringDescription spring = ui::SpringDescription::withDurationAndBounce(0.45, 0);
    return spring;
}

SnapSheetExtent::SnapSheetExtent(std::vector<double> detents, std::function<void()> onDismiss, bool fitsContent,
                                 ui::FrameTicker &frames, QObject *parent, const SheetStyle &st)
    : QObject(parent)
    , _st(st)
    , _detents(detents.empty() ? std::vector<double>{1} : std::move(detents))
    , _onDismiss(std::move(onDismiss))
    , _fitsContent(fitsContent)
    , _frames(frames)
    , _settle(std::make_unique<ui::UnboundedAnimationController>(frames))
    , _contentLimit(kInfinity)
{
    // `nextStop`, `fitLimit` and `resize` take the ends of the list for the lowest and the highest
    // stop, so it has to be ascending.
    std::sort(_detents.begin(), _detents.end());
    connect(_settle.get(), &ui::UnboundedAnimationController::valueChanged, this,
            [this](double value) { setPixels(value); });
    connect(_settle.get(), &ui::UnboundedAnimationController::animatingChanged, this, [this](bool animating) {
        // `resize` stops the controller under `_holdSettling` and ends the settling state itself,
        // after the frame.
        if (!animating && !_holdSettling)
            setSettling(false);
    });
    // The simulation ends within a tolerance of its target. This last step puts the height exactly
    // on the stop, after the settling state has ended.
    connect(_settle.get(), &ui::UnboundedAnimationController::finished, this, [this] {
        setSettling(false);
        setPixels(_targetPixels);
    });
}

SnapSheetExtent::~SnapSheetExtent()
{
    _disposed = true;
    // Cut off first, so that the controller cannot call back into the extent while its members are
    // being destroyed.
    _settle->disconnect(this);
}

std::vector<double> SnapSheetExtent::stops() const
{
    std::vector<double> stops;
    stops.reserve(_detents.size());
    for (double detent : _detents) {
        double stop = detent * _maxHeight;
        // Fitting content lowers the stops it does not fill. With a maximum of 800, detents of 0.5
        // and 0.9 and no keyboard, a content limit of 500 gives 400 and 500, and one of 300 gives
        // 300 twice. Equal stops stay in the list, so an index always means the same detent.
        if (_fitsContent)
            stop = std::min(stop, _contentLimit + _keyboardInset);
        stops.push_back(stop);
    }
    return stops;
}

double SnapSheetExtent::overhang() const
{
    return std::max(minPixels() - _pixels, 0.0);
}

// Below its first stop the sheet keeps that stop's height and is shifted down instead, so the
// content is not squeezed. With a first stop of 400 and 340 pixels the height is 400 and the
// overhang 60.
double SnapSheetExtent::height() const
{
    return std::max(_pixels, minPixels());
}

// Asks the controller itself. `_settling` is what listeners were last told and can stay set after
// the controller has stopped, as in `resize`.
bool SnapSheetExtent::isSettling() const
{
    return _settle->isAnimating();
}

bool SnapSheetExtent::isAtMax() const
{
    return _pixels >= maxPixels() - kEps;
}

bool SnapSheetExtent::isOpen() const
{
    // A sheet on its way to the top stop counts as open, so the wheel can scroll the list before
    // the spring has come to rest.
    return isAtMax() || (isSettling() && _targetFraction * _maxHeight >= maxPixels() - kEps);
}

SheetOpen &SnapSheetExtent::open()
{
    if (!_open)
        _open = new SheetOpen(this);
    return *_open;
}

double SnapSheetExtent::settleVelocity() const
{
    return _settle->velocity();
}

std::optional<int> SnapSheetExtent::stopAt(double x, const std::vector<double> &stops) const
{
    // Stops coincide when the content is short. The last known index goes first, or a sheet
    // resting at a higher detent would be taken for one at the lowest of the equal stops.
    if (_stopIndex < int(stops.size()) && std::abs(stops[_stopIndex] - x) < kEps)
        return _stopIndex;
    for (int i = 0; i < int(stops.size()); ++i) {
        if (std::abs(stops[i] - x) < kEps)
            return i;
    }
    return std::nullopt;
}

std::optional<int> SnapSheetExtent::stopAt(double x) const
{
    return stopAt(x, stops());
}

std::optional<int> SnapSheetExtent::restingStop() const
{
    if (isSettling())
        return std::nullopt;
    return stopAt(_pixels);
}

// How high fitting content may become at present. A resting sheet uses its detent and not the
// lowered stop, so that short content can grow again: with a maximum of 800 and content of 300, a
// sheet resting at detent 0.9 gets 720 and not 300.
double SnapSheetExtent::fitLimit() const
{
    const double top = _detents.back() * _maxHeight;
    const std::optional<int> resting = restingStop();
    const double limit = resting ? _detents[*resting] * _maxHeight : std::max(_pixels, minPixels());
    return std::min(limit, top);
}

void SnapSheetExtent::setPixels(double value)
{
    if (value == _pixels)
        return;
    _pixels = value;
    // Between stops the index keeps the last stop the sheet was at.
    if (const std::optional<int> stop = stopAt(value))
        _stopIndex = *stop;
    emit changed();
}

void SnapSheetExtent::setSettling(bool settling)
{
    if (settling == _settling)
        return;
    _settling = settling;
    emit settlingChanged(settling);
}

void SnapSheetExtent::stopSettle()
{
    _settle->stop();
    // Also ends a settling state that `resize` left set after the controller had stopped.
    setSettling(false);
}

void SnapSheetExtent::settleTo(double target, std::optional<double> velocity)
{
    // Read before `stopSettle` ends the running spring, so that a sheet sent to another stop on
    // its way goes on at its present speed.
    double start = velocity ? *velocity : (isSettling() ? _settle->velocity() : 0);
    stopSettle();
    // The target is also kept as a share of the maximum height, from which `resize` finds the same
    // stop in a new height.
    _targetFraction = _maxHeight > 0 ? target / _maxHeight : 0;
    _targetPixels = target;
    if (std::abs(target - _pixels) < kEps) {
        setPixels(target);
        return;
    }
    const ui::SpringDescription &spring = settleSpring();
    const double omega = std::sqrt(spring.stiffness / spring.mass);
    // A critically damped spring passes its target when it starts faster than omega times the
    // distance, so the speed is held within that. With an omega of 14 and 100 px to go the bound
    // is 1400 px/s. NaN would come through std::clamp unchanged and is replaced by the bound.
    const double bound = omega * std::abs(target - _pixels);
    start = std::isnan(start) ? bound : std::clamp(start, -bound, bound);
    // Drags change the height without the controller, so its value is brought up to date before
    // the spring starts. `setPixels` ignores the equal value this sends back.
    _settle->setValue(_pixels);
    setSettling(true);
    _settle->animateWith(std::make_unique<ui::ScrollSpringSimulation>(spring, _pixels, target, start, kSettleTolerance));
}

double SnapSheetExtent::targetFor(double velocity) const
{
    // With stops at 400 and 720, a sheet let go at 500 with 300 px/s is projected to 649.7 and
    // goes to 720; without speed it returns to 400.
    return nearest(stops(), _pixels + projected(velocity));
}

void SnapSheetExtent::settleAt(double velocity)
{
    const double first = minPixels();
    // A sheet pulled below its first stop is dismissed by a fast enough fling or when its
    // projected height lies at least half that stop beneath it. Let go at 350 under a first stop
    // of 400 with −400 px/s, it is projected to 150.4, which is 249.6 below the stop and more than
    // the 200 needed.
    if (overhang() > 0
        && (velocity <= _st.dismissVelocity || first - (_pixels + projected(velocity)) >= first / 2)) {
        // The spring starts before the callback. If the dismissal closes the route, the reverse
        // status stops it; if the route stays, the sheet is already on its way back to its first
        // stop.
        settleTo(first, velocity);
        if (_onDismiss)
            _onDismiss();
        return;
    }
    settleTo(targetFor(velocity), velocity);
}

// The next stop above for a positive direction, below for a negative one, and the nearest for 0.
// The sheet's own stop is skipped within kEps, and beyond the last stop the end itself is given:
// with stops at 400 and 720, a sheet at 720 moving up stays at 720.
double SnapSheetExtent::nextStop(double direction) const
{
    const std::vector<double> all = stops();
    if (direction > 0) {
        for (double stop : all) {
            if (stop > _pixels + kEps)
                return stop;
        }
        return all.back();
    }
    if (direction < 0) {
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (*it < _pixels - kEps)
                return *it;
        }
        return all.front();
    }
    return nearest(all, _pixels);
}

void SnapSheetExtent::settleTowards(double direction)
{
    const double target = nextStop(direction);
    // Repeated steps towards the stop the spring is heading for must not start it again.
    if (isSettling() && std::abs(target - _targetFraction * _maxHeight) < kEps)
        return;
    settleTo(target);
}

void SnapSheetExtent::applyDelta(double delta)
{
    // The finger takes over from a running spring, which would otherwise write its own height on
    // the next frame.
    stopSettle();
    setPixels(_pixels + withFriction(delta));
}

double SnapSheetExtent::withFriction(double delta) const
{
    if (delta <= 0)
        return delta;
    const double top = maxPixels();
    const double full = 1 - std::exp(-6.0);
    double at = _pixels;
    double walked = 0;
    // The resistance grows with the height above the top stop, so a long step is walked in chunks,
    // each scaled by the factor at its own place. The factor falls from 1 at the top stop to 0 at
    // `frictionReach` above it, which the division by `full` makes exact. Halfway, at o = 0.5,
    // about 5 % of a chunk gets through. Downward steps have returned before this and meet no
    // resistance.
    while (std::abs(walked) < std::abs(delta)) {
        const double chunk = std::clamp(delta - walked, -_st.frictionChunk, _st.frictionChunk);
        const double over = std::max(at + chunk - top, 0.0);
        const double o = std::clamp(over / _st.frictionReach, 0.0, 1.0);
        at += chunk * (1 - (1 - std::exp(-6 * o)) / full);
        walked += chunk;
    }
    return at - _pixels;
}

// Assigns the height without emitting `changed`: it is called from `layoutSheet`, which reads the
// new height itself straight afterwards.
void SnapSheetExtent::resize(double maxHeight)
{
    if (maxHeight == _maxHeight)
        return;
    if (_fitsContent) {
        // Before the content has been measured there is no stop to keep, so the sheet waits at its
        // lowest one. Later the stops move under it and it goes along with its own.
        if (_fitted) {
            moveStops([&] { _maxHeight = maxHeight; });
        } else {
            _maxHeight = maxHeight;
            _pixels = minPixels();
        }
        return;
    }
    // The height keeps its share of the maximum: 400 of 800 becomes 300 of 600. With no maximum
    // known yet the sheet starts at its lowest detent.
    double fraction = _maxHeight > 0 ? _pixels / _maxHeight : _detents.front();
    if (isSettling()) {
        // Lands on the target at once; `settling` stays set until the frame
        // is over, so that listeners see one settle end.
        _holdSettling = true;
        _settle->stop();
        _holdSettling = false;
        fraction = _targetFraction;
        _frames.addPostFrameCallback(
            [this] {
                // Another settle may have begun by the end of the frame, so the state is taken
                // from the controller and not simply cleared.
                if (!_disposed)
                    setSettling(_settle->isAnimating());
            },
            this);
    }
    _maxHeight = maxHeight;
    const std::vector<double> all = stops();
    // The clamp also takes back an overhang or a pull above the top stop.
    _pixels = std::clamp(fraction * maxHeight, all.front(), all.back());
}

void SnapSheetExtent::fitContent(double contentHeight, double availableHeight, double keyboardInset)
{
    // Content as high as the room it was given may have been cut to it, so its own height is
    // unknown. The last limit is kept if it is at least the room, else there is none: in a room of
    // 400, content measured at 300 gives 300, while content measured at 400 keeps an earlier 500
    // but turns an earlier 300 into no limit.
    double limit = contentHeight;
    if (contentHeight >= availableHeight - kEps)
        limit = _contentLimit >= availableHeight ? _contentLimit : kInfinity;
    if (!_fitted) {
        _fitted = true;
        _contentLimit = limit;
        _keyboardInset = keyboardInset;
        _pixels = minPixels();
        return;
    }
    if (limit != _contentLimit || keyboardInset != _keyboardInset) {
        moveStops([&] {
            _contentLimit = limit;
            _keyboardInset = keyboardInset;
        });
    }
    // With the keyboard gone, the stop that `holdAtMax` put aside can come back.
    if (keyboardInset == 0)
        releaseHold();
}

// Changes what the stops depend on and keeps the sheet at the stop it had by index. A resting
// sheet moves with its stop at once: if stops of 400 and 500 become 400 and 600, a sheet at 500
// goes to 600. One under way is sent to the same index after the frame, and one held between stops
// is just cut to the top. The old stops and the resting index have to be read before `update`
// runs.
void SnapSheetExtent::moveStops(const std::function<void()> &update)
{
    const std::vector<double> before = stops();
    const std::optional<int> resting = restingStop();
    const std::optional<int> heading = isSettling() ? stopAt(_targetPixels, before) : std::nullopt;
    update();
    const std::vector<double> after = stops();
    if (after == before)
        return;
    if (heading) {
        const int index = *heading;
        // A new settle notifies listeners, which must not happen in the middle of a layout. The
        // stops are read again by then, as they may have moved once more.
        _frames.addPostFrameCallback(
            [this, index] {
                if (!_disposed && _settling)
                    settleTo(stops()[index]);
            },
            this);
    } else if (!resting) {
        if (!_settling)
            _pixels = std::min(_pixels, after.back());
    } else {
        _stopIndex = *resting;
        _pixels = after[*resting];
    }
}

void SnapSheetExtent::holdAtMax()
{
    if (!_fitsContent)
        return;
    // The keyboard can part stops that short content had made equal, so a sheet at its top has to
    // count as resting at the last one. With a maximum of 800, detents of 0.5 and 0.9 and content
    // of 300, both stops are 300; a keyboard of 250 makes them 400 and 550, and the sheet goes to
    // 550. The first index is remembered for `releaseHold`, and a second call does not overwrite
    // it.
    if (!_heldStop)
        _heldStop = _stopIndex;
    _stopIndex = int(_detents.size()) - 1;
}

void SnapSheetExtent::releaseHold()
{
    // During a settle the hold stays, and a later layout tries again.
    if (!_heldStop || isSettling())
        return;
    const int held = *std::exchange(_heldStop, std::nullopt);
    const int last = int(_detents.size()) - 1;
    const std::vector<double> all = stops();
    // The old index returns if the sheet is still at the last stop and the two stops are equal
    // again. Otherwise the sheet stays where it is and the hold is dropped.
    if (_stopIndex == last && std::abs(all[held] - all[last]) < kEps)
        _stopIndex = held;
}

SnapSheetScrollController::SnapSheetScrollController(SnapSheetExtent *extent, double initialScrollOffset,
                                                     QObject *parent)
    : SheetScrollController(initialScrollOffset, parent)
    , _extent(extent)
{
}

ui::ScrubbableScrollPosition *SnapSheetScrollController::makePosition(QScrollBar *bar,
                                                                      std::shared_ptr<const ui::ScrollPhysics> physics,
                                                                      ui::FrameTicker *frames, QWidget *wheelSource)
{
    return new SnapSheetScrollPosition(_extent, bar, SheetContentPhysics().applyTo(std::move(physics)), frames,
                                       wheelSource);
}

std::shared_ptr<const ui::ScrollPhysics> SheetContentPhysics::applyTo(std::shared_ptr<const ui::ScrollPhysics> parent) const
{
    return std::make_shared<SheetContentPhysics>(std::move(parent));
}

bool SheetContentPhysics::shouldAcceptUserOffset(const ui::ScrollPosition &position) const
{
    // While the position is being dragged it takes the offset whatever the general rule says,
    // because the step may be meant for the sheet and not for the list.
    const auto *inSheet = dynamic_cast<const SnapSheetScrollPosition *>(&position);
    if (inSheet && inSheet->isDragging())
        return true;
    return ScrollPhysics::shouldAcceptUserOffset(position);
}

SnapSheetScrollPosition::SnapSheetScrollPosition(SnapSheetExtent *extent, QScrollBar *bar,
                                                 std::shared_ptr<const ui::ScrollPhysics> physics,
                                                 ui::FrameTicker *frames, QWidget *wheelSource)
    : ScrubbableScrollPosition(bar, std::move(physics), frames, wheelSource)
    , _extent(extent)
{
    connect(extent, &SnapSheetExtent::settlingChanged, this, &SnapSheetScrollPosition::followSettling);
}

SnapSheetScrollPosition::~SnapSheetScrollPosition() = default;

// Turns an offset in the finger's sense into growth of the sheet, positive upwards. A list with a
// reversed axis has the opposite sign. The function is its own inverse, which `dragUpdate` uses to
// turn the rest of a step back.
double SnapSheetScrollPosition::sheetDelta(double userOffset) const
{
    return axisReversed() ? userOffset : -userOffset;
}

double SnapSheetScrollPosition::sheetVelocity(double velocity) const
{
    return axisReversed() ? -velocity : velocity;
}

// Whether the list has left the end that lies at its top on screen, which for a reversed axis is
// the maximum offset. Without dimensions it counts as unscrolled.
bool SnapSheetScrollPosition::contentScrolled() const
{
    if (!hasDimensions())
        return false;
    const ui::ScrollMetrics m = metrics();
    if (axisReversed())
        return pixels() < m.maxScrollExtent - SnapSheetExtent::kEpsilon;
    return pixels() > m.minScrollExtent + SnapSheetExtent::kEpsilon;
}

// The sheet moves only while the list is at its top and no scrub is running. It can then shrink at
// any height, but grows only until it is open; after that the list scrolls.
bool SnapSheetScrollPosition::sheetTakes(double growth) const
{
    if (!_extent || scrubbing() || contentScrolled())
        return false;
    return growth < 0 || !_extent->isOpen();
}

void SnapSheetScrollPosition::dragUpdate(double delta)
{
    // `delta` moves the offset; the finger moved the other way.
    const double growth = sheetDelta(-delta);
    if (_extent && !scrubbing() && (_sheetDragging || sheetTakes(growth))) {
        _sheetDragging = true;
        // Upward steps stop at the top stop: with the top at 720 and the sheet at 700, a step of
        // 30 gives 20 to the sheet and 10 to the list. Downward steps go to the sheet whole.
        const double taken = growth <= 0
                                 ? growth
                                 : std::min(growth, std::max(_extent->maxPixels() - _extent->pixels(), 0.0));
        _extent->applyDelta(taken);
        // At its top stop the sheet hands the rest of the step to the list.
        if (growth - taken > 0) {
            _sheetDragging = false;
            ScrubbableScrollPosition::dragUpdate(-sheetDelta(growth - taken));
        }
        return;
    }
    ScrubbableScrollPosition::dragUpdate(delta);
}

void SnapSheetScrollPosition::goBallistic(double velocity)
{
    if (_sheetDragging && _extent) {
        // Cleared before the list's own activity changes, or `beginActivity` would take the drag
        // for a broken one and settle the sheet without its speed. The list gets a velocity of 0,
        // as the fling belongs to the sheet.
        _sheetDragging = false;
        ScrubbableScrollPosition::goBallistic(0);
        _extent->settleAt(sheetVelocity(velocity));
        return;
    }
    ScrubbableScrollPosition::goBallistic(velocity);
}

void SnapSheetScrollPosition::pointerScroll(double delta)
{
    if (!_extent) {
        ScrubbableScrollPosition::pointerScroll(delta);
        return;
    }
    // One turn of the wheel sends many steps. Those that arrive while the sheet moves to a stop
    // below its top are dropped, or a single turn could run through several stops.
    if (_extent->isSettling() && !_extent->isOpen())
        return;
    // Scrolling towards the content's far end grows the sheet.
    const double growth = -sheetDelta(delta);
    if (delta != 0 && sheetTakes(growth)) {
        _extent->settleTowards(growth);
        return;
    }
    ScrubbableScrollPosition::pointerScroll(delta);
}

double SnapSheetScrollPosition::correctForNewDimensions(const ui::ScrollMetrics &oldPosition,
                                                        const ui::ScrollMetrics &newPosition) const
{
    // A reversed list counts its offset from the bottom, so a change of the viewport's height
    // would shift what is seen at the top edge. If the viewport grows from 400 to 450, an offset
    // of 200 becomes 150 and the content keeps its place under that edge.
    const double change = newPosition.viewportDimension - oldPosition.viewportDimension;
    if (!axisReversed() || std::abs(change) < SnapSheetExtent::kEpsilon)
        return newPosition.pixels;
    return std::clamp(newPosition.pixels - change, newPosition.minScrollExtent, newPosition.maxScrollExtent);
}

void SnapSheetScrollPosition::beginActivity(Activity next, std::unique_ptr<ui::ScrollSimulation> simulation)
{
    // Another activity starting during a sheet drag means that the drag was broken off. The sheet
    // then goes to the nearest stop, or it would be left standing between two.
    if (_sheetDragging && next != Activity::drag) {
        _sheetDragging = false;
        if (_extent)
            _extent->settleTowards(0);
    }
    // A list at rest is not reported as idle while its sheet still moves.
    if (next == Activity::idle && _extent && _extent->settling())
        next = Activity::settling;
    ScrubbableScrollPosition::beginActivity(next, std::move(simulation));
}

void SnapSheetScrollPosition::followSettling(bool settling)
{
    // Idle is passed on purpose: the extent's flag is already set, so `beginActivity` turns it
    // into settling. At the end the base class is called directly to make the list idle again.
    if (settling && activity() == Activity::idle)
        beginActivity(Activity::idle);
    else if (!settling && activity() == Activity::settling)
        ScrubbableScrollPosition::beginActivity(Activity::idle);
}

SnapSheetExtent *SheetOverhangScope::of(QWidget *reader)
{
    const SheetOverhangScope *scope = dependOn(reader);
    return scope ? scope->value().extent : nullptr;
}

void SheetDismissHandler::setHandler(Handler handler)
{
    _handler = std::move(handler);
    emit changed();
}

SheetDismissHandler *SheetDismissScope::of(const QWidget *reader)
{
    const SheetDismissScope *scope = nearest(reader);
    return scope ? scope->value() : nullptr;
}

// The pointer leads into the scope's own value, so it is good only as long as the scope lives.
const SheetScrollFactory *SheetScrollScope::of(const QWidget *reader)
{
    const SheetScrollScope *scope = nearest(reader);
    return scope ? &scope->value() : nullptr;
}

std::unique_ptr<ScrollController> sheetScrollController(const QWidget *context, double initialScrollOffset)
{
    // A scope with an empty factory counts as none and leads to a plain controller.
    if (const SheetScrollFactory *factory = SheetScrollScope::of(context); factory && *factory)
        return (*factory)(initialScrollOffset);
    return std::make_unique<ScrollController>(initialScrollOffset);
}

namespace {

// The sheet's surface: the low surface-container colour inside the top-
// rounded superellipse. The content is masked by the same outline.
class SheetSurface final : public ui::View
{
public:
    using View::View;

    // Leaves the surface unpainted, so that the content alone is seen. Set from the route's
    // options.
    bool clear = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (clear)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppShape::top().fill(painter, QRectF(rect()), look().color(&colour::ColorScheme::surfaceContainerLow));
    }
};

} // namespace

SnapSheet::SnapSheet(SnapSheetRoute *route, Builder builder, const SheetStyle &st)
    : _st(st)
    , _route(route)
    , _surface(new SheetSurface(this))
{
    ui::FrameTicker &frames = route->navigator()->frames();
    const SnapSheetOptions &options = route->options();
    static_cast<SheetSurface *>(_surface)->clear = options.clearSurface;
    // The guard makes a dismissal do nothing once the route is gone.
    QPointer<SnapSheetRoute> guarded(route);
    _extent = std::make_unique<SnapSheetExtent>(
        options.detents,
        [guarded] {
            if (guarded)
                guarded->dismiss();
        },
        options.fitsContent, frames, nullptr, _st);
    _scrollController = std::make_unique<SnapSheetScrollController>(_extent.get(), options.initialScrollOffset);

    new ui::SheetProvider(_surface, ui::SheetContext{.type = ui::SheetType::bottomSheet});
    new SheetOverhangScope(_surface, SheetOverhang{_extent.get(), options.fitsContent});
    new SheetDismissScope(_surface, &route->dismissHandler());
    SnapSheetExtent *extent = _extent.get();
    // Further lists in the content get controllers on the same extent, so they can move the sheet
    // as the first one does.
    new SheetScrollScope(_surface, SheetScrollFactory([extent](double offset) -> std::unique_ptr<ScrollController> {
                             return std::make_unique<SnapSheetScrollController>(extent, offset);
                         }));
    _content = builder ? builder(_surface, _scrollController.get()) : nullptr;
    // Shown with the page, once it is in its tree: the content finds its
    // scopes when it is first polished.
    if (_content)
        _content->setParent(_surface);
    _surface->installEventFilter(this);

    // Screen coordinates grow downwards and the sheet grows upwards, so distance and velocity
    // change sign. A cancelled drag settles without speed.
    _drag = new ui::DragRecognizer(_surface, ui::DragAxis::vertical,
                                   {
                                       .onUpdate = [extent](double dy) { extent->applyDelta(-dy); },
                                       .onEnd = [extent](double vy) { extent->settleAt(-vy); },
                                       .onCancel = [extent] { extent->settleAt(0); },
                                   },
                                   &frames);

    connect(_extent.get(), &SnapSheetExtent::changed, this, [this] {
        const double first = _extent->minPixels();
        // The pull is given as a share of the first stop: 100 below a stop of 400 is 0.25. A sheet
        // beneath takes it off its cover.
        _route->setPulledDown(first > 0 ? _extent->overhang() / first : 0);
        place();
    });
    ui::Animation *animation = route->animation();
    connect(animation, &ui::Animation::valueChanged, this, [this] { place(); });
    connect(animation, &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        // The end states leave the direction as it was, so the curve does not change when the
        // animation stops.
        if (status == ui::AnimationStatus::forward || status == ui::AnimationStatus::reverse)
            _entranceReversed = status == ui::AnimationStatus::reverse;
        // `surfaceRect` measures the exit slide by the sheet's height, so a spring must not go on
        // changing it while the route leaves.
        if (status == ui::AnimationStatus::reverse || status == ui::AnimationStatus::dismissed)
            _extent->stopSettle();
    });
    ui::Animation *secondary = route->secondaryAnimation();
    connect(secondary, &ui::Animation::valueChanged, this, [this] { place(); });
    connect(secondary, &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::forward || status == ui::AnimationStatus::reverse)
            _coverReversed = status == ui::AnimationStatus::reverse;
        place();
    });
    connect(route, &SnapSheetRoute::nextSheetChanged, this, [this] { followNextSheet(); });

    onScope<ui::TickerModeScope>([this](bool enabled) { _extent->controller().ticker().setMuted(!enabled); }, true);
    onScope<ui::LookScope>([this](const ui::LookPtr &) {
        // Queued, so that the content can take the new look before its picture is made again.
        QMetaObject::invokeMethod(this, [this] { retakeSnapshot(); }, Qt::QueuedConnection);
    });
    onScope<ui::SafeAreaScope>([this](const QMarginsF &) { place(); });
    ui::onKeyboardInset(this, [this](double) { place(); });
}

SnapSheet::~SnapSheet()
{
    // The lists of the content go before the controller and the extent.
    delete _content;
    _content = nullptr;
}

double SnapSheet::entrance() const
{
    const double t = std::clamp(_route->animation()->value(), 0.0, 1.0);
    return (_entranceReversed ? kitcurves::emphasizedAccelerate() : kitcurves::emphasizedDecelerate())(t);
}

// A snap sheet directly above covers this one by its eased entrance, less the share it is pulled
// down: fully shown and pulled down by 0.25 it covers 0.75. Without such a sheet the cover is 0,
// and a result that is not a number counts as fully covered.
double SnapSheet::coverAmount() const
{
    if (!_next)
        return 0;
    const double t = std::clamp(_route->secondaryAnimation()->value(), 0.0, 1.0);
    const double cover = (_coverReversed ? kitcurves::emphasizedAccelerate() : kitcurves::emphasizedDecelerate())(t) - _next->pulledDown();
    return std::isnan(cover) ? 1 : std::clamp(cover, 0.0, 1.0);
}

QRectF SnapSheet::area() const
{
    const QMarginsF safe = ui::SafeAreaScope::of(const_cast<SnapSheet *>(this));
    // The bottom margin stays in, so the sheet reaches down to the lower edge.
    return QRectF(rect()).marginsRemoved(QMarginsF(safe.left(), safe.top(), safe.right(), 0));
}

QRectF SnapSheet::surfaceRect() const
{
    const QRectF box = area();
    const double e = entrance();
    const double b = coverAmount();
    // With a lower edge at 800 and a box of 400, the sheet's top is at 400 when fully shown and at
    // 460 with an overhang of 60. At an entrance of 0 the shift is the whole height, which puts
    // the top at 800, out of sight.
    const double shift = _extent->overhang() + (1 - e) * _extent->height() - _st.coverLift * b;
    return QRectF(box.left(), box.bottom() - _boxHeight + shift, box.width(), _boxHeight);
}

void SnapSheet::layoutSheet()
{
    const QRectF box = area();
    _extent->resize(box.height());
    const double keyboard = std::max(0.0, ui::keyboardInsetOf(this));
    const bool visible = keyboard > 0;
    // Has to come before `fitContent` takes in the new keyboard height: `holdAtMax` changes the
    // stop index that the sheet keeps while the stops move.
    if (visible != _keyboardVisible)
        handleKeyboard(visible);
    const int width = int(std::lround(box.width()));
    if (_route->options().fitsContent) {
        const double limit = std::min(_extent->fitLimit(), box.height());
        const double k = std::min(keyboard, limit);
        double natural = 0;
        if (_content)
            natural = _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
        // Content and keyboard share the limit: with a limit of 720 and a keyboard of 250, content
        // that wants 600 gets 470. `fitContent` gets the same 470 as the room, and so knows that
        // the content was cut.
        const double child = std::min(natural, limit - k);
        _extent->fitContent(child, limit - k, k);
        // The box is at least as high as the extent, so a sheet pulled above its top stop shows
        // more surface and no gap at the bottom.
        _boxHeight = std::min(std::max(child + k, _extent->height()), std::max(box.height(), _extent->height()));
        if (_content)
            _content->setGeometry(0, 0, width, int(std::lround(child)));
    } else {
        _boxHeight = _extent->height();
        // The content ends above the keyboard while the surface keeps its whole height. A keyboard
        // higher than the box leaves it 0.
        if (_content)
            _content->setGeometry(0, 0, width, std::max(0, int(std::lround(_boxHeight - keyboard))));
    }
    // The outline is taken for the whole box and not for the shorter content, so that the content
    // is cut along the same top corners as the surface.
    if (_content)
        _content->setMask(QRegion(AppShape::top().path(QRectF(0, 0, width, _boxHeight)).toFillPolygon().toPolygon()));
}

void SnapSheet::place()
{
    // Laying out can change the extent or ask for another layout, which leads back here. The inner
    // call must not work on a layout that is half done.
    if (_laying)
        return;
    _laying = true;
    layoutSheet();
    const QRectF box = surfaceRect();
    if (coverAmount() > 0) {
        if (_snapshot.isNull()) {
            // The surface goes to its place without the lift and at its real size before the
            // picture is taken. The picture is made once for the time the sheet is covered;
            // `paintEvent` moves and scales it from then on.
            _surface->setGeometry(
                QRectF(box.left(), box.top() + _st.coverLift * coverAmount(), box.width(), box.height())
                    .toAlignedRect());
            _snapshot = outlinedSnapshotOf(_surface);
            _surface->hide();
        }
        update();
    } else {
        if (!_snapshot.isNull()) {
            _snapshot = QPixmap();
            _surface->show();
            update();
        }
        // Both edges are rounded on their own and the height is their difference, so the lower
        // edge does not jitter during a slide. From 399.5 to 800 the surface takes 400 to 800; a
        // height rounded by itself would be 401 and end at 801.
        const int top = int(std::lround(box.top()));
        _surface->setGeometry(int(std::lround(box.left())), top, int(std::lround(box.width())),
                              int(std::lround(box.bottom())) - top);
    }
    _laying = false;
}

void SnapSheet::paintEvent(QPaintEvent *)
{
    if (_snapshot.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = surfaceRect();
    const double scale = surfaceScale();
    // The origin is the middle of the top edge, so the picture shrinks towards the middle while
    // its top stays where `surfaceRect` puts it.
    painter.translate(box.center().x(), box.top());
    painter.scale(scale, scale);
    painter.drawPixmap(QPointF(-box.width() / 2, 0), _snapshot);
}

void SnapSheet::retakeSnapshot()
{
    if (_snapshot.isNull())
        return;
    // Without a picture and with the surface shown again, `place` takes a new one if the sheet is
    // still covered.
    _snapshot = QPixmap();
    _surface->show();
    place();
}

void SnapSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

bool SnapSheet::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        place();
    return View::event(event);
}

bool SnapSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Wheel steps that arrive at the surface itself move the sheet. They end here and do not reach
    // what lies below it.
    if (watched == _surface && event->type() == QEvent::Wheel) {
        handleWheel(static_cast<QWheelEvent *>(event));
        return true;
    }
    // Fitting content that asks for another height (a paged sheet moving
    // to its next page's size) is laid out again.
    if (watched == _surface && event->type() == QEvent::LayoutRequest)
        place();
    return View::eventFilter(watched, event);
}

void SnapSheet::handleWheel(QWheelEvent *event)
{
    // The finer pixel distance is preferred where the device gives one. The sign is turned, so
    // that scrolling towards the content's end is positive and makes the sheet grow.
    const double delta = event->pixelDelta().y() != 0 ? -event->pixelDelta().y() : -event->angleDelta().y();
    if (delta == 0)
        return;
    const ui::FrameTime stamp = _route->navigator()->frames().now();
    // The time is stored for dropped events too, so a steady stream counts as one step until it
    // pauses. With a gap of 100 ms, events 16 ms apart move the sheet by a single stop.
    const std::optional<ui::FrameTime> previous = std::exchange(_lastWheel, stamp);
    if (previous && stamp - *previous < _st.wheelGap)
        return;
    _extent->settleTowards(delta);
}

void SnapSheet::handleKeyboard(bool visible)
{
    if (visible && !_keyboardVisible) {
        // A sheet at its top stays at the top while the keyboard moves the stops. Another one goes
        // up by one stop, after the frame, since this runs in the middle of a layout.
        if (_extent->isAtMax()) {
            _extent->holdAtMax();
        } else {
            _route->navigator()->frames().addPostFrameCallback([this] { _extent->settleTowards(1); }, this);
        }
    }
    _keyboardVisible = visible;
}

void SnapSheet::followNextSheet()
{
    // The sheet followed so far is let go first, or its pull would still move this one. With none
    // above, the cover falls to 0 and `place` brings the live surface back.
    disconnect(_nextPulled);
    _next = _route->nextSheet();
    if (_next)
        _nextPulled = connect(_next, &SnapSheetRoute::pulledDownChanged, this, [this] { place(); });
    place();
}

ui::ModalBarrierLabels modalBarrierLabels()
{
    // Every modal route reads them again in a new language.
    static const bool installed = [] {
        ui::ModalRoute::setLabelSource(&modalBarrierLabels);
        return true;
    }();
    (void)installed;
    const AppLocalizations &texts = currentAppLocalizations();
    return {texts.modalBarrierDismissLabel(), texts.modalBarrierScrimLabel(), texts.modalDialogLabel()};
}

SnapSheetRoute::SnapSheetRoute(ui::ModalBarrierLabels labels, SnapSheet::Builder builder, QColor barrierColor,
                               SnapSheetOptions options, const SheetStyle &st)
    : ModalRoute(barrierColor, std::move(labels))
    , _st(st)
    , _builder(std::move(builder))
    , _options(std::move(options))
    , _dismissHandler(new SheetDismissHandler(this))
{
}

SnapSheetRoute::~SnapSheetRoute() = default;

// A handler set by the content decides alone, and nothing is popped here. Otherwise the route is
// popped only while it is current, as the navigator would else ask the route above it.
void SnapSheetRoute::dismiss()
{
    if (const SheetDismissHandler::Handler &handler = _dismissHandler->handler()) {
        cells::spawn(handler(), QStringLiteral("sheet dismissal"));
        return;
    }
    if (ui::Navigator *nav = navigator(); nav && isCurrent())
        nav->maybePop();
}

QWidget *SnapSheetRoute::buildContent()
{
    _sheet = new SnapSheet(this, _builder, _st);
    return _sheet;
}

void SnapSheetRoute::didChangePrevious(ui::Route *previous)
{
    ModalRoute::didChangePrevious(previous);
    _cover.didChangePrevious(previous);
}

void SnapSheetRoute::didChangeNext(ui::Route *next)
{
    ModalRoute::didChangeNext(next);
    // Null for another kind of route, so a page or dialog above leaves this sheet uncovered and in
    // full size.
    _nextSheet = qobject_cast<SnapSheetRoute *>(next);
    emit nextSheetChanged();
}

void SnapSheetRoute::dispose()
{
    _cover.dispose();
    ModalRoute::dispose();
}

void SnapSheetRoute::setPulledDown(double pulledDown)
{
    if (pulledDown == _pulledDown)
        return;
    _pulledDown = pulledDown;
    emit pulledDownChanged(pulledDown);
}
