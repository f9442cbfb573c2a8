/*
 * Lays out and paints the parts of a sheet page by plain geometry: a parent places its children in
 * resizeEvent, from the heights they ask for at the current width. FloatingHeaderBody gives the
 * content its whole area, floats the tool bar over it in a FloatingHeader and hands the bottom
 * bar's place to a SheetOverhangLift. The lift then shifts that place by itself whenever the snap
 * sheet's extent changes, without a new layout of the body.
 */
#include "app/widgets/sheets/sheet_header.h"

#include "app/widgets/style/kit_curves.h"
#include "app/widgets/scroll/scroll_behavior.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A missing child counts as 0 high, so the optional title bar and header child need no check by
// the callers. A widget without height-for-width falls back to its size hint.
int heightOf(const QWidget *widget, int width)
{
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

QRectF SheetDragHandle::barRect(double width)
{
    // In a handle 400 wide the bar runs from 186 to 214.
    return QRectF((width - 28) / 2, 6, 28, 4);
}

void SheetDragHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const colour::ColorScheme &scheme = look().scheme();
    const QColor colour = look().color(scheme.onSurfaceVariant ? &colour::ColorScheme::onSurfaceVariant
                                                               : &colour::ColorScheme::onSurface);
    // A radius of 2 is half the bar's height, which makes its ends round.
    AppShape::all(2).fill(painter, barRect(width()), colour);
}

SheetDragHandle::SheetDragHandle(QWidget *parent, const SheetStyle &st)
    : View(parent)
    , _st(st)
{
}

SheetToolBar::SheetToolBar(QWidget *parent, QWidget *titleBar, const SheetStyle &st)
    : View(parent)
    , _st(st)
    , _handle(new SheetDragHandle(this, _st))
    , _titleBar(titleBar)
{
    if (titleBar)
        titleBar->setParent(this);
}

int SheetToolBar::heightForWidth(int width) const
{
    return _st.handleHeight + heightOf(_titleBar, width) + _st.toolBarGap;
}

QSize SheetToolBar::sizeHint() const
{
    // The height is worked out for the width the tool bar has now, so a hint read before it is
    // laid out does not hold for its final width.
    return {width(), heightForWidth(width())};
}

void SheetToolBar::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _handle->setGeometry(0, 0, width(), _st.handleHeight);
    if (_titleBar)
        _titleBar->setGeometry(0, _st.handleHeight, width(), heightOf(_titleBar, width()));
}

FloatingHeader::FloatingHeader(QWidget *parent, QColor color, double solidFraction, double extension, QWidget *child)
    : View(parent)
    , _color(color)
    , _solidFraction(solidFraction)
    , _extension(extension)
    , _child(child)
{
    if (child)
        child->setParent(this);
}

QLinearGradient FloatingHeader::scrimOf(double height, double extension, double solidFraction, const QColor &color)
{
    QLinearGradient gradient(0, 0, 0, height);
    // The solid part ends at the share `c` of the box: a height of 100, an extension of 20 and a
    // fraction of 0.5 give 80 × 0.5 / 100 = 0.4. A box without height gives 0 instead of a
    // division by zero.
    const double c = height > 0 ? std::clamp((height - extension) * solidFraction / height, 0.0, 1.0) : 0;
    const auto at = [&color](double alpha) {
        QColor stop = color;
        stop.setAlphaF(float(alpha));
        return stop;
    };
    gradient.setColorAt(0, at(0.9));
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        // A gradient is linear between its stops, so nine of them approximate the easing. The two
        // ends skip the curve and are exactly 0 and 1, so the alpha starts at 0.9 and ends at 0.
        // With `c` at 0.4 the middle stop lies at 0.7.
        const double eased = (i == 0 || i == 8) ? t : kitcurves::easeInOut()(t);
        gradient.setColorAt(c + (1 - c) * t, at(0.9 * (1 - eased)));
    }
    return gradient;
}

int FloatingHeader::heightForWidth(int width) const
{
    return heightOf(_child, width);
}

void FloatingHeader::setColor(const QColor &color)
{
    _color = color;
    update();
}

void FloatingHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrimOf(height(), _extension, _solidFraction, _color));
}

void FloatingHeader::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(0, 0, width(), std::max(0, int(std::lround(height() - _extension))));
}

SheetOverhangLift::SheetOverhangLift(QWidget *parent, QWidget *child)
    : View(parent)
    , _child(child)
{
    if (child)
        child->setParent(this);
    onScope<SheetOverhangScope>([this](const SheetOverhang &overhang) { follow(overhang.extent); });
}

void SheetOverhangLift::follow(SnapSheetExtent *extent)
{
    if (extent == _extent)
        return;
    // The old connection goes first, or the lift would still move with a sheet it has left.
    disconnect(_listening);
    _extent = extent;
    if (extent)
        _listening = connect(extent, &SnapSheetExtent::changed, this, [this] { apply(); });
    apply();
}

double SheetOverhangLift::lift() const
{
    return _extent ? _extent->overhang() : 0;
}

void SheetOverhangLift::setBaseGeometry(const QRect &rect)
{
    _base = rect;
    apply();
}

void SheetOverhangLift::apply()
{
    // `follow` can run before the parent has given a place; there is nothing to shift until then.
    if (_base.isNull())
        return;
    // With an overhang of 30 a bar placed at y = 560 goes to 530, while the sheet around it hangs
    // 30 lower.
    setGeometry(_base.translated(0, -int(std::lround(lift()))));
}

void SheetOverhangLift::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

FloatingHeaderBody::FloatingHeaderBody(QWidget *parent, QColor color, SheetToolBar *toolBar, QWidget *content,
                                       QWidget *bottomBar)
    : View(parent)
    , _content(content)
{
    new ScrollBehaviorScope(this, std::make_shared<ShowBarScrollBehavior>());
    if (content)
        content->setParent(this);
    // Later children lie above earlier ones, so the order here puts the header over the content
    // and the bottom bar over both. With an extension of 0 the scrim is clear exactly at the
    // header's lower edge.
    _header = new FloatingHeader(this, color, 0.5, 0, toolBar);
    if (bottomBar)
        _lift = new SheetOverhangLift(this, bottomBar);
}

void FloatingHeaderBody::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_content)
        _content->setGeometry(rect());
    _header->setGeometry(0, 0, width(), _header->heightForWidth(width()));
    if (_lift) {
        const int h = heightOf(_lift->child(), width());
        _lift->setBaseGeometry(QRect(0, height() - h, width(), h));
    }
}
