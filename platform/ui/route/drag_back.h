#pragma once

// Pages that the user can drag back: a horizontal drag anywhere on the page
// moves it toward the end side of the window (right in left-to-right text)
// while the page below follows; on release the page leaves or springs back.
//
//   class MyRoute : public ui::DragBack<ui::DeferredPush<ui::PageRoute>> { ... };
//
// A detector on the page and its descendants sees every press without
// taking it and hands it to a horizontal drag recogniser only while the
// route may be dragged back (`canDragBack`). Presses on widgets that take
// horizontal drags themselves (`isHorizontalDragHandler`) are left to them.
// From the start of a drag until its settle has ended the navigator reports
// a user gesture, so the route below follows the drag linearly, and the
// route's painting moves the page with `dragBackSlide`.

#include "platform/ui/motion/curves.h"
#include "platform/ui/route/route.h"

#include <QMetaObject>
#include <QWidget>
#include <QPointer>

#include <chrono>
#include <functional>

class QPainter;

namespace ui {

class DragBackDetector;
class Navigator;

// The settle after a release: starts fast, eases out slowly.
[[nodiscard]] const Curve &dragBackSettleCurve();
inline constexpr std::chrono::milliseconds kDragBackSettle{350};

// Paints `paintPage` moved toward the end side by (1 − value) of the box's
// width (to the left under right-to-left text).
void paintDragBackSlide(QPainter &painter, const QRectF &box, double value, bool rightToLeft,
                        const std::function<void(QPainter &)> &paintPage);

// The route's side of a drag back, shared by every DragBack<Base>.
class DragBackGesture final
{
public:
    struct Hooks
    {
        std::function<void()> didStart;
        std::function<void()> didEnd;
    };

    DragBackGesture(Route &route, Hooks hooks);
    // A drag still held ends without the hooks (the route is going); the
    // navigator's user gesture stops after the frame.
    ~DragBackGesture();
    DragBackGesture(const DragBackGesture &) = delete;
    DragBackGesture &operator=(const DragBackGesture &) = delete;

    // Watches `page` and its descendants for presses.
    void attach(QWidget *page);

    // From the start of a drag until its settle has ended or it was aborted.
    [[nodiscard]] bool isDraggingBack() const { return _draggingBack; }
    // Whether a press now may start a drag back.
    [[nodiscard]] bool canDragBack() const;

private:
    friend class DragBackDetector;

    void startDragBack();
    // `delta` in page widths toward the end side.
    void updateDragBack(double delta);
    // `velocity` in page widths per second toward the end side.
    void endDragBack(double velocity);
    void finishDragBack(Navigator *navigator);
    // The detector went mid-drag.
    void abortDragBack();
    void stopGestureAfterFrame(Navigator *navigator);

    Route &_route;
    Hooks _hooks;
    bool _draggingBack = false;
    QPointer<DragBackDetector> _detector;
    QMetaObject::Connection _settled;
};

template <class Base>
class DragBack : public Base
{
public:
    using Base::Base;

    [[nodiscard]] bool isDraggingBack() const { return _dragBack.isDraggingBack(); }
    [[nodiscard]] bool canDragBack() const { return _dragBack.canDragBack(); }

protected:
    // Once per drag, in this order: when it starts, and when its settle has
    // ended or it was aborted.
    virtual void didStartDragBack() {}
    virtual void didEndDragBack() {}
    // The widget whose presses start a drag back and whose width a drag is
    // measured against: the page unless a route shows a narrower panel.
    [[nodiscard]] virtual QWidget *dragBackArea() const { return this->page(); }

    void install() override
    {
        Base::install();
        if (QWidget *area = dragBackArea())
            _dragBack.attach(area);
    }

    // While a drag back runs, paints the page moved by the route's own
    // value; otherwise as `paintPage` paints it.
    void dragBackSlide(QPainter &painter, const RouteFrame &frame,
                       const std::function<void(QPainter &)> &paintPage) const
    {
        if (!isDraggingBack()) {
            paintPage(painter);
            return;
        }
        const QWidget *page = this->page();
        paintDragBackSlide(painter, frame.box, frame.primary, page && page->isRightToLeft(), paintPage);
    }

private:
    DragBackGesture _dragBack{*this, {[this] { didStartDragBack(); }, [this] { didEndDragBack(); }}};
};

} // namespace ui
