/*
 * Shows content in a panel that slides in from the right edge as a modal route. The route builds a
 * SideSheetLayout, which places the panel anew on each value of the route's animation, on a resize
 * and when it is shown. A changed panel size goes back to the route, which updates the barrier's
 * clip and then signals it.
 */
#include "app/widgets/sheets/side_sheet.h"

#include "app/widgets/style/kit_curves.h"

#include "platform/ui/route/navigator.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sidesheet {

// A window 800 wide gives 320, raised to 360; 1200 gives 480; 1600 gives 640, cut to 560.
double widthFor(double windowWidth)
{
    return std::clamp(0.4 * windowWidth, 360.0, 560.0);
}

} // namespace sidesheet

SideSheet::SideSheet(QWidget *parent, const Builder &builder, std::optional<QColor> background)
    : View(parent)
    , _background(background)
{
    if (builder)
        _content = builder(this);
    if (_content)
        _content->setParent(this);
}

void SideSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _background.value_or(look().color(&colour::ColorScheme::surface)));
}

void SideSheet::mousePressEvent(QMouseEvent *event)
{
    // Qt passes an ignored press on to the parent widget, from where it could reach the barrier
    // and close the sheet.
    event->accept();
}

void SideSheet::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SideSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_content)
        _content->setGeometry(rect());
}

SideSheetLayout::SideSheetLayout(ModalSideSheetRoute *route, const SideSheet::Builder &builder,
                                 std::optional<QColor> background)
    : _route(route)
    , _sheet(new SideSheet(this, builder, background))
{
    _sheet->setAccessibleName(route->routeLabel());
    onTexts([this] { _sheet->setAccessibleName(relabel(_sheet->accessibleName())); });
    connect(route->animation(), &ui::Animation::valueChanged, this, [this] { place(); });
}

double SideSheetLayout::progress() const
{
    const double t = std::clamp(_route->animation()->value(), 0.0, 1.0);
    // A dragged panel has to move by the same distance as the finger, which the easing would
    // distort.
    return _route->isDraggingBack() ? t : kitcurves::standardDecelerate()(t);
}

double SideSheetLayout::sheetWidth() const
{
    // The share is taken of the whole window and then cut to the area: a window 1000 wide asks for
    // 400, but an area of 300 gives a panel of 300.
    const QWidget *top = window();
    const double windowWidth = top ? top->width() : width();
    return std::min(sidesheet::widthFor(windowWidth), double(width()));
}

void SideSheetLayout::place()
{
    // With an area 1000 wide, a panel of 400 and a progress of 0.25 the left edge is at 900. At 0
    // the panel lies just outside the area.
    const double w = sheetWidth();
    // The panel of an area narrower than its width is as wide as the area
    // and ends flush with its left edge.
    const double left = width() - w * progress();
    _sheet->setGeometry(int(std::lround(left)), 0, int(std::lround(w)), height());
    const QSizeF size = _sheet->size();
    // The slide moves the panel without changing its size, so most steps of the animation report
    // nothing.
    if (size != _reported) {
        _reported = size;
        _route->reportSheetSize(size);
    }
}

void SideSheetLayout::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

bool SideSheetLayout::event(QEvent *event)
{
    // The width depends on the window, which can become another one with a new parent although the
    // area keeps its size and gets no resize event.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        place();
    return View::event(event);
}

ModalSideSheetRoute::ModalSideSheetRoute(ui::ModalBarrierLabels labels, SideSheet::Builder builder,
                                         std::optional<QColor> background, QColor barrierColor, const SheetStyle &st)
    : DragBack(barrierColor, std::move(labels))
    , _st(st)
    , _builder(std::move(builder))
    , _background(background)
{
}

ModalSideSheetRoute::~ModalSideSheetRoute() = default;

QString ModalSideSheetRoute::routeLabel() const
{
#if defined(Q_OS_MACOS) || defined(Q_OS_IOS)
    return {};
#else
    return labels().dialog;
#endif
}

QWidget *ModalSideSheetRoute::buildContent()
{
    _layout = new SideSheetLayout(this, _builder, _background);
    return _layout;
}

QWidget *ModalSideSheetRoute::dragBackArea() const
{
    return sheet();
}

void ModalSideSheetRoute::didChangePrevious(ui::Route *previous)
{
    DragBack::didChangePrevious(previous);
    _cover.didChangePrevious(previous);
}

void ModalSideSheetRoute::dispose()
{
    _cover.dispose();
    DragBack::dispose();
}

void ModalSideSheetRoute::reportSheetSize(QSizeF size)
{
    // The clip is stored before the signal goes out, so a listener that reads `barrierClip` gets
    // the new one.
    didChangeBarrierSemanticsClip(QMarginsF(0, 0, size.width(), 0));
    emit sheetSizeReported(size);
}

bool ModalSideSheetRoute::didChangeBarrierSemanticsClip(QMarginsF insets)
{
    if (insets == _barrierClip)
        return false;
    _barrierClip = insets;
    return true;
}
