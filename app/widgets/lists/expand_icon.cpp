/*
 * Paints a triangle rotated by turns(), a fraction of a full circle. Until the first change of
 * state there is no controller and the angle comes straight from `_expanded`; from then on the
 * curved animation supplies it, and each new value asks for a repaint.
 */
#include "app/widgets/lists/expand_icon.h"
#include "app/widgets/style/list_row_style.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/icon_theme.h"
#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>

#include <cmath>

const Glyph &CommonExpandIcon::triangle()
{
    // The corners lie evenly around the grid's centre (12, 12), so a half turn keeps the same
    // bounds: the tip at y 16 lands on y 8.
    static const Glyph glyph({GlyphPolyline{
        .vertices = {{.x = 5.2, .y = 8, .radius = 1}, {.x = 18.8, .y = 8, .radius = 1}, {.x = 12, .y = 16, .radius = 1}},
        .closed = true,
        .role = GlyphRole::body}});
    return glyph;
}

// Only a reference to `st` is kept, so the style must outlive the icon.
CommonExpandIcon::CommonExpandIcon(bool isExpanded, QWidget *parent, const ExpandIconStyle &st)
    : View(parent)
    , _st(st)
    , _expanded(isExpanded)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here, where the animation types held by unique_ptr are complete.
CommonExpandIcon::~CommonExpandIcon() = default;

void CommonExpandIcon::ensureController()
{
    if (_controller)
        return;
    _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.duration);
    _controller->setValue(_expanded ? 1 : 0);
    _turns = std::make_unique<ui::CurvedAnimation>(*_controller, kitcurves::legacy());
    connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { update(); });
}

void CommonExpandIcon::setExpanded(bool isExpanded, ui::Anim anim)
{
    if (isExpanded == _expanded)
        return;
    // Must run before `_expanded` changes: it starts the controller at the old state, and from the
    // new one there would be nothing left to turn.
    ensureController();
    _expanded = isExpanded;
    if (anim == ui::Anim::instant) {
        _controller->setValue(isExpanded ? 1 : 0);
        update();
    } else if (isExpanded)
        _controller->forward();
    else
        _controller->reverse();
}

double CommonExpandIcon::turns() const
{
    // Expanded gives 0.5, painted as 180 degrees; a curve value of 0.5 gives 0.25, or 90 degrees.
    return 0.5 * (_turns ? _turns->value() : (_expanded ? 1.0 : 0.0));
}

bool CommonExpandIcon::isTurning() const
{
    return _controller && _controller->isRunning();
}

QSize CommonExpandIcon::sizeHint() const
{
    const int side = int(
        std::lround(IconTheme::of(const_cast<CommonExpandIcon *>(this)).size.value_or(_st.defaultSize)));
    return QSize(side, side);
}

void CommonExpandIcon::paintEvent(QPaintEvent *)
{
    const IconThemeData theme = IconTheme::of(this);
    QColor color = theme.color.value_or(look().color(&colour::ColorScheme::onSurface));
    color.setAlphaF(color.alphaF() * theme.opacity.value_or(1));
    const double side = std::min(width(), height());
    // The largest centred square: 40 by 24 gives side 24 at x 8, y 0.
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QPainter rotates about its origin, so the centre is moved there and back.
    painter.translate(square.center());
    painter.rotate(turns() * 360);
    painter.translate(-square.center());
    paintGlyph(painter, square, triangle(), 1, color);
}
