/*
 * Drives sort mode inside the rows of a reorderable list. SortableItem merges the page's mode flag
 * and the list's row index, which reach it through two scopes, into one record for the widgets
 * inside the row. SortableTrailing takes that record in setRecord(), which either runs a
 * controller between 0 and 1 or jumps to the end; tick() turns the controller's value into width,
 * scale and handle offset through progressAt(), and settled() removes a handle that has slid out.
 * _sorting has to change before the controller moves, because it picks the curves the value is
 * read with.
 */
#include "app/widgets/lists/sortable.h"
#include "app/widgets/style/list_row_style.h"

#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/motion/spring.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {

struct SortCurves
{
    ui::Curve enterWidth = ui::curves::interval(0, 0.5, ui::curves::cubic(0.215, 0.61, 0.355, 1));
    ui::Curve enterShrink = ui::curves::interval(0, 0.2, kitcurves::easeIn());
    ui::Curve leaveWidth = ui::curves::interval(0.2, 0.8, ui::curves::easeInOutCubic());
    ui::Curve leaveGrow = ui::curves::interval(0.4, 1.0, kitcurves::easeOutBack());
    ui::Curve leaveHandle = ui::curves::interval(0.55, 1.0, kitcurves::easeOut());
    // Slides in past its place and settles back.
    ui::SpringCurve handleSpring{ui::SpringDescription::withDurationAndBounce(0.35, 0.55), 0.65};
};

const SortCurves &sortCurves()
{
    // Built on first use and shared by the slots, so a tick only evaluates curves.
    static const SortCurves curves;
    return curves;
}

} // namespace

SortableItem::SortableItem(int index, QWidget *row, QWidget *parent)
    : View(parent)
    , _row(row)
    , _scope(new SortableItemScope(this, {index, false}))
    , _index(index)
{
    // Qt hides a widget when it is reparented, hence the explicit show().
    if (row) {
        row->setParent(this);
        row->show();
    }
    onScope<SortModeScope>(
        [this](const bool &sorting) {
            _sorting = sorting;
            publish();
        },
        false);
    onScope<ReorderableItemScope>([this](const ReorderableItem &item) {
        _listIndex = item.list ? item.index : -1;
        publish();
    });
}

// The list's index wins over the constructor's: an item built with 2 that now lies at 5 publishes
// 5, and with _listIndex at -1 it publishes 2. A finished reorder renumbers the list's slots, so
// the new index arrives here without the row being rebuilt.
void SortableItem::publish()
{
    _scope->setValue({_listIndex >= 0 ? _listIndex : _index, _sorting});
}

std::optional<SortableItemRecord> SortableItem::maybeOf(QWidget *reader)
{
    const SortableItemScope *scope = SortableItemScope::dependOn(reader);
    return scope ? std::optional(scope->value()) : std::nullopt;
}

bool SortableItem::isSorting(QWidget *reader)
{
    const std::optional<SortableItemRecord> record = maybeOf(reader);
    return record && record->isSorting;
}

QSize SortableItem::sizeHint() const
{
    return _row ? _row->sizeHint() : QSize();
}

int SortableItem::heightForWidth(int width) const
{
    return childHeightForWidth(_row, width);
}

void SortableItem::resizeEvent(QResizeEvent *)
{
    if (_row)
        _row->setGeometry(rect());
}

bool SortableItem::event(QEvent *event)
{
    // The row asks to be measured again: pass it on to the list.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}

const Glyph &sortGlyph()
{
    static const Glyph glyph(
        {
            GlyphPolyline{.vertices = {{4, 7}, {20, 7}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{4, 12}, {15, 12}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{4, 17}, {10, 17}}, .role = GlyphRole::line},
        },
        true);
    return glyph;
}

IconButtonData sortModeAction(std::function<void()> onPressed, bool selected)
{
    IconButtonData data;
    data.glyph = sortGlyph();
    data.onPressed = Callback<void()>(std::move(onPressed));
    data.tooltip = currentAppLocalizations().sort();
    data.isLoading = false;
    data.isSelected = selected;
    return data;
}

// Leaving runs v from 1 down to 0, so the width and scale curves are read at 1 - v, the part of
// the way already done, while the handle's is read at v itself. At v = 0.5 on the way out the
// handle is fully out (0.5 is below 0.55), the trailing widget has begun to grow (0.5 is past 0.4)
// and the width is half way, the middle of 0.2 to 0.8.
SortableTrailing::Progress SortableTrailing::progressAt(double v, bool sorting)
{
    const SortCurves &curves = sortCurves();
    if (sorting)
        return {curves.enterWidth(v), 1 - curves.enterShrink(v), curves.handleSpring(v)};
    return {1 - curves.leaveWidth(1 - v), curves.leaveGrow(1 - v), curves.leaveHandle(v)};
}

SortableTrailing::SortableTrailing(QWidget *trailing, QWidget *parent)
    : View(parent)
    , _trailing(trailing)
{
    // Fixed across, so a layout gives the slot exactly the width that sizeHint() reports at each
    // step of the morph.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (trailing) {
        trailing->setParent(this);
        trailing->show();
    }
    // Set before the scope is listened to: the first tick() compares against it, and a row that
    // starts unsorted then asks for no new layout.
    _width = trailingSize().width();
    onScope<SortableItemScope>([this](const SortableItemRecord &record) { setRecord(record); },
                               SortableItemRecord{});
}

// Defined here, where AnimationController is a complete type; the unique_ptr in the header sees
// only its forward declaration.
SortableTrailing::~SortableTrailing() = default;

double SortableTrailing::value() const
{
    if (_controller)
        return _controller->value();
    return _sorting ? 1 : 0;
}

QSize SortableTrailing::trailingSize() const
{
    // A widget without a size hint reports -1 × -1; expanding to 0 × 0 keeps negative sizes out of
    // the width and centring sums.
    return _trailing ? _trailing->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

int SortableTrailing::widthAt(double widthProgress) const
{
    const int trailing = trailingSize().width();
    if (!_handle)
        return trailing;
    // With a trailing widget 24 wide and a handle 48 wide, a progress of 0.5 gives 24 + 24 × 0.5 =
    // 36.
    return int(std::lround(trailing + (_handle->sizeHint().width() - trailing) * widthProgress));
}

void SortableTrailing::setRecord(const SortableItemRecord &record)
{
    _index = record.index;
    // Passed on before the early return below, since a reorder changes the index while the mode
    // stays the same.
    if (_handle)
        _handle->setIndex(record.index);
    if (_initialised && record.isSorting == _sorting)
        return;
    // A row built (or kept out of sight) while the mode changed shows the
    // end state at once.
    const bool instant = !_initialised || !isVisible();
    _initialised = true;
    _sorting = record.isSorting;
    // Sort mode switched on again during the slide out finds the old handle still there and reuses
    // it.
    if (_sorting && !_handle) {
        _handle = new SortHandle(this, _index, defaultReorder.handleSize);
        _handle->show();
        _handle->raise();
    }
    if (instant) {
        if (_controller)
            _controller->setValue(_sorting ? 1 : 0);
        settled();
        return;
    }
    if (!_controller) {
        _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultReorder.enterDuration,
                                                                 defaultReorder.leaveDuration);
        // Starts from the state being left, because _sorting has already flipped. It is set before
        // the signals are connected, so this jump causes no tick.
        _controller->setValue(_sorting ? 0 : 1);
        connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { tick(); });
        connect(_controller.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
            if (status == ui::AnimationStatus::completed || status == ui::AnimationStatus::dismissed)
                settled();
        });
    }
    if (_sorting)
        _controller->animateTo(1, ui::motionDuration(defaultReorder.enterDuration));
    else
        _controller->animateBack(0, ui::motionDuration(defaultReorder.leaveDuration));
    // Shows the first step under the new direction's curves without waiting for a frame. A run
    // that has already ended was laid out by settled().
    if (_controller->isRunning())
        tick();
}

void SortableTrailing::settled()
{
    if (!_sorting && _handle && value() <= 0) {
        // Slid out: the handle goes.
        _handle->hide();
        // Deleted late, as the handle may be inside one of its own event handlers. The pointer is
        // cleared first so that the tick() below measures the slot without it.
        _handle->deleteLater();
        _handle = nullptr;
    }
    tick();
    // tick() resizes only when the width changes, but a handle that comes or goes can change the
    // height alone. Under a parent with a layout, that layout sets the size.
    const QSize size = sizeHint();
    if (size != this->size() && parentWidget() && !parentWidget()->layout())
        resize(size);
}

void SortableTrailing::tick()
{
    const Progress p = progress();
    const bool morphs = _handle && _handle->sizeHint().width() != trailingSize().width();
    const int width = morphs || !_handle ? widthAt(p.width) : trailingSize().width();
    // Widths are whole pixels, so frames that round to the same one cost the parent no layout.
    if (width != _width) {
        _width = width;
        ++_relayouts;
        updateGeometry();
        if (parentWidget() && !parentWidget()->layout())
            resize(sizeHint());
    }
    // Only a scale of exactly 1 brings the live widget back; the overshoot above 1 is still
    // painted from the snapshot.
    showTrailing(p.trailingScale == 1);
    placeChildren();
    update();
}

void SortableTrailing::showTrailing(bool live)
{
    if (!_trailing)
        return;
    if (live) {
        _trailingSnapshot = {};
        _trailing->show();
        return;
    }
    // Taken once, before the widget is hidden, then kept through sort mode and used again on the
    // way out.
    if (_trailingSnapshot.isNull())
        _trailingSnapshot = snapshotOf(_trailing);
    _trailing->hide();
}

QSize SortableTrailing::sizeHint() const
{
    const int handleHeight = _handle ? _handle->sizeHint().height() : 0;
    // At rest the slot is as wide as its trailing widget now, so a trailing
    // widget whose size changes (a box switching its child) gets its room.
    const int width = _handle ? _width : trailingSize().width();
    return {width, std::max(trailingSize().height(), handleHeight)};
}

int SortableTrailing::heightForWidth(int) const
{
    return sizeHint().height();
}

void SortableTrailing::placeChildren()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    const int h = height();
    if (_trailing) {
        const QSize size = trailingSize();
        _trailing->setGeometry(rtl ? 0 : w - size.width(), (h - size.height()) / 2, size.width(), size.height());
    }
    if (_handle) {
        const QSize size = _handle->sizeHint();
        // At handle = 0 the offset is the full width, which puts the handle just beyond the
        // trailing edge, where the slot clips it. The spring's overshoot makes the offset
        // negative: 1.1 at 48 wide gives -4.8, so the handle moves inwards past its place and
        // returns.
        const double out = (1 - progress().handle) * size.width();
        const double x = rtl ? -out : w - size.width() + out;
        _handle->setGeometry(int(std::lround(x)), (h - size.height()) / 2, size.width(), size.height());
    }
}

void SortableTrailing::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void SortableTrailing::paintEvent(QPaintEvent *)
{
    if (_trailingSnapshot.isNull() || !_trailing)
        return;
    const double scale = progress().trailingScale;
    if (scale <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The hidden widget still gets its geometry from placeChildren(), so it marks where to paint.
    // The picture shrinks about its centre: 24 wide at a scale of 0.5 is drawn 12 wide, 6 in from
    // each side.
    const QRectF place = _trailing->geometry();
    const QPointF centre = place.center();
    const QSizeF size = place.size() * scale;
    painter.drawPixmap(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                              size.height()),
                       _trailingSnapshot, QRectF(_trailingSnapshot.rect()));
}

void SortableTrailing::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    // A change of direction leaves the size alone, so no resize event would move the children to
    // the other edge.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeChildren();
}

const Glyph &DisclosureIndicator::glyph()
{
    static const Glyph glyph(
        {
            GlyphPolyline{.vertices = {{8.75, 5.5}, {15.25, 12, 0.4}, {8.75, 18.5}}, .role = GlyphRole::line},
        },
        true);
    return glyph;
}

DisclosureIndicator::DisclosureIndicator(QWidget *parent)
    : View(parent)
    , _icon(new GlyphIcon(this, glyph()))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DisclosureIndicator::resizeEvent(QResizeEvent *)
{
    const QSize icon = _icon->sizeHint();
    // Centred by hand, as there is no layout: an icon 24 wide in a box of 48 sits at x = 12.
    _icon->setGeometry((width() - icon.width()) / 2, (height() - icon.height()) / 2, icon.width(), icon.height());
}
