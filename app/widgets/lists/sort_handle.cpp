/*
 * Draws a round three-line grip that moves its list row by pointer or by keyboard. A
 * DragStartListener covers the pointer. For the keyboard, a grab key toggles a grabbed state in
 * which Up and Down ask the list in the nearest ReorderableItemScope to move the row. The new
 * index comes back through that scope, and a focused handle then scrolls its row into view after
 * the frame. Focus and grab changes share one fill animation, so the colour on show has to be
 * captured before the state it depends on changes.
 */
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/style/list_row_style.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/models/glyph_record.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/focus/remote_keys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

// Mixes straight, not premultiplied, channels: a quarter of the way from alpha 0 to alpha 1 gives
// alpha 0.25, and equal red, green and blue stay as they are.
QColor mixColor(const QColor &a, const QColor &b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    QColor out;
    out.setRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
    return out;
}

// Assistive tools see a handle as a button named "Sort".
QAccessibleInterface *accessibleHandle(const QString &, QObject *object)
{
    // Qt offers the factory other objects too; null leaves them to the remaining factories.
    auto *handle = dynamic_cast<SortHandle *>(object);
    return handle ? new QAccessibleWidget(handle, QAccessible::Button, handle->accessibleName()) : nullptr;
}

bool isGrabKey(int key)
{
    return key == Qt::Key_Space || ui::isRemoteSelectKey(key);
}

} // namespace

const Glyph &SortHandle::glyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 7}, {20, 7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 17}, {20, 17}}, .role = GlyphRole::line},
    });
    return glyph;
}

SortHandle::SortHandle(QWidget *parent, int index, double size)
    : View(parent)
    , _index(index)
    , _size(size)
{
    // The static initialiser runs once, so creating many handles registers a single factory.
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleHandle);
        return true;
    }();
    (void)accessible;
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    onTexts([this] { setAccessibleName(currentAppLocalizations().sort()); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new DragStartListener(this, DragStartListener::Kind::immediate);
    // While the scope names no list, the index from the constructor or setIndex stays in force.
    onScope<ReorderableItemScope>([this](const ReorderableItem &item) {
        if (item.list)
            indexChanged(item.index);
    });
}

SortHandle::~SortHandle() = default;

void SortHandle::setIndex(int index)
{
    _index = index;
}

void SortHandle::indexChanged(int index)
{
    const int before = _index;
    _index = index;
    if (index == before || !hasFocus())
        return;
    // A keyboard move: once the list has laid the row out, keep it in view.
    const bool grew = index > before;
    // The index is read when the callback runs, so it is the latest one, while the direction is
    // fixed here: a move from 2 to 3 passes true. The scope is looked up again because the handle
    // may have left its list by then.
    ui::FrameTicker::of(this).addPostFrameCallback(
        [this, grew] {
            const ReorderableItemScope *scope = ReorderableItemScope::nearest(this);
            if (scope && scope->value().list)
                scope->value().list->revealRowEdge(_index, grew, defaultReorder.revealDuration);
        },
        this);
}

QSize SortHandle::sizeHint() const
{
    const int side = int(std::lround(_size));
    return {side, side};
}

int SortHandle::heightForWidth(int) const
{
    return sizeHint().height();
}

QColor SortHandle::targetFill() const
{
    const QColor container = look().color(&colour::ColorScheme::secondaryContainer);
    if (_grabbed)
        return container;
    if (hasFocus())
        return ColorExtension::opacity12(look().color(&colour::ColorScheme::onSurface));
    // Resting is the container colour at zero opacity, not plain transparent black, so a fade to
    // or from the grabbed fill changes alpha without darkening.
    return ColorExtension::opacity0(container);
}

QColor SortHandle::fillColor() const
{
    // At rest the colour is worked out afresh from state and theme; the stored ends count only
    // during a run.
    if (!_fill || !_fill->isAnimating())
        return targetFill();
    return mixColor(_fillFrom, _fillTo, _fill->value());
}

// Expects the new state to be set already, since targetFill() reads it, and `shown` to be the
// colour from before. Starting from that colour lets a change in mid-run continue without a jump.
void SortHandle::restartFill(const QColor &shown)
{
    if (!_fill) {
        _fill = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultReorder.handleFillDuration);
        connect(_fill.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    _fillFrom = shown;
    _fillTo = targetFill();
    _fill->setValue(0);
    _fill->animateTo(1, ui::motionDuration(defaultReorder.handleFillDuration));
    update();
}

void SortHandle::setGrabbed(bool grabbed)
{
    if (grabbed == _grabbed)
        return;
    const QColor shown = fillColor();
    _grabbed = grabbed;
    restartFill(shown);
}

void SortHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QColor fill = fillColor();
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(centre, defaultReorder.handleCircle / 2, defaultReorder.handleCircle / 2);
    }
    const IconThemeData icons = IconTheme::of(this);
    QColor ink = icons.color.value_or(look().color(&colour::ColorScheme::onSurface));
    if (icons.opacity)
        ink.setAlphaF(float(ink.alphaF() * *icons.opacity));
    // Replaces the ink after the opacity step, so a grabbed handle ignores the icon theme's colour
    // and opacity.
    if (_grabbed)
        ink = look().color(&colour::ColorScheme::onSecondaryContainer);
    const double side = icons.size.value_or(24);
    paintGlyph(painter, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), glyph(), 0, ink);
}

void SortHandle::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (isGrabKey(key)) {
        // Key repeat is swallowed without toggling; otherwise holding the key would flip the grab
        // over and over.
        if (!event->isAutoRepeat())
            setGrabbed(!_grabbed);
        event->accept();
        return;
    }
    // Until grabbed, the other keys go on to the parent.
    if (!_grabbed) {
        event->ignore();
        return;
    }
    int step = 0;
    switch (key) {
    case Qt::Key_Escape:
        setGrabbed(false);
        event->accept();
        return;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    // Sideways arrows are accepted with step 0, so they neither move the row nor reach the parent.
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
    const ReorderableItemScope *scope = ReorderableItemScope::nearest(this);
    SuperSliverReorderableList *list = scope ? scope->value().list : nullptr;
    if (!list || step == 0)
        return;
    const int target = _index + step;
    // Keeps the target within 0 to count - 1: in a list of 3, Down at index 2 gives 3 and does
    // nothing.
    if (target >= 0 && target < list->itemCount())
        list->reorderItem(_index, target);
}

void SortHandle::keyReleaseEvent(QKeyEvent *event)
{
    // Matches the press, so a parent doesn't receive the release of a key handled here.
    if (isGrabKey(event->key()))
        event->accept();
    else
        event->ignore();
}

void SortHandle::focusInEvent(QFocusEvent *event)
{
    View::focusInEvent(event);
    // Unfocused, the handle showed the resting fill unless a run was still on.
    const QColor shown = _fill && _fill->isAnimating()
                             ? mixColor(_fillFrom, _fillTo, _fill->value())
                             : ColorExtension::opacity0(look().color(&colour::ColorScheme::secondaryContainer));
    restartFill(shown);
}

void SortHandle::focusOutEvent(QFocusEvent *event)
{
    View::focusOutEvent(event);
    // Focus is already gone here, so fillColor() at rest would miss the focus tint; the old colour
    // is rebuilt from the grab flag, which must be read before it is cleared.
    const QColor shown = _fill && _fill->isAnimating() ? mixColor(_fillFrom, _fillTo, _fill->value())
                         : _grabbed ? look().color(&colour::ColorScheme::secondaryContainer)
                                    : ColorExtension::opacity12(look().color(&colour::ColorScheme::onSurface));
    // Losing focus ends the grab, and clearing it before restartFill() makes the fade end at the
    // resting fill.
    _grabbed = false;
    restartFill(shown);
}
