#pragma once

// A navigator of pages (the page navigator inside a sheet) whose box takes
// the size of the current page's content and moves between sizes while
// pages are pushed, popped or dragged back.
//
// The navigator keeps the box's own bounds, so its pages are laid out once
// per change of those bounds; the box shows the size of its registry
// (RouteSizes) as its size hint and clips the navigator to it, so a size
// step moves only the box. Pages take part through
// ResizableNavigatorRoute<Base> and wrap their content with
// `resizableContent`, which measures the content's height for the page's
// width and reports it.
//
//   class SheetPage : public ui::ResizableNavigatorRoute<ui::DragBack<ui::PageRoute>> {
//       QWidget *buildPage() override { return resizableContent(makeContent()); }
//   };

#include "platform/ui/route/route.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class Navigator;

// The content sizes of a resizable navigator's pages, the links between the
// pages and the size animation between them. Notifies on every tick of its
// active animation and whenever its value changes.
class RouteSizes final : public QObject
{
    Q_OBJECT

public:
    explicit RouteSizes(QObject *parent = nullptr);
    ~RouteSizes() override;

    // An infinite size: a page not yet measured.
    [[nodiscard]] static QSizeF unmeasured();

    // The size shown: the active animation's, else the current route's. A
    // size not yet measured never shows once a finite one has: the last
    // finite value stays; infinite before any.
    [[nodiscard]] QSizeF value() const;
    // True while a page reports its size from its layout.
    [[nodiscard]] bool reportingFromLayout() const { return _reportingFromLayout; }
    [[nodiscard]] Route *current() const { return _current; }
    [[nodiscard]] QSizeF sizeOf(const Route *route) const;

    // The route hooks, in the order the navigator calls them.
    void didInstall(Route *route);
    void didAdd(Route *route);
    void didPush(Route *route);
    void didReplace(Route *route, Route *old);
    void didChangePrevious(Route *route, Route *previous);
    void didChangeNext(Route *route, Route *next);
    // `covering`: the route that leaves above, or null.
    void uncover(Route *route, Route *covering);
    void didStartDragBack(Route *route);
    void didEndDragBack(Route *route);
    void didChangeContentSize(Route *route, QSizeF size, bool fromLayout = false);
    void didDispose(Route *route);

signals:
    void changed();

private:
    class SizeAnimation;

    void settle(Route *route);
    void interpolate(std::unique_ptr<SizeAnimation> animation);
    // Calls `onStatus` on each status change of `animation` until it
    // answers true.
    void listenUntil(Animation *animation, std::function<bool(AnimationStatus)> onStatus);

    std::vector<std::pair<Route *, QSizeF>> _sizes;
    std::vector<std::pair<Route *, Route *>> _previous;
    std::vector<std::pair<Route *, Route *>> _next;
    Route *_current = nullptr;
    std::unique_ptr<SizeAnimation> _animation;
    QMetaObject::Connection _tick;
    struct Drag
    {
        const SizeAnimation *animation;
        Route *route;
    };
    std::optional<Drag> _drag;
    mutable std::optional<QSizeF> _last;
    bool _reportingFromLayout = false;
};

// A page's content at the top left of the page, at its height for the
// page's width (at most the page's height). Measures on every resize and
// layout request and reports the content's size when it changed.
class ResizableContent final : public QWidget
{
public:
    ResizableContent(QWidget *content, std::function<void(QSizeF)> report, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return _content; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QPointer<QWidget> _content;
    std::function<void(QSizeF)> _report;
    std::optional<QSizeF> _reported;
};

class NavigatorResizable : public QWidget
{
    Q_OBJECT

public:
    explicit NavigatorResizable(QWidget *parent = nullptr);
    ~NavigatorResizable() override;

    // Made on first use, through createNavigator.
    [[nodiscard]] Navigator &navigator();
    [[nodiscard]] RouteSizes &sizes() { return *_sizes; }
    // The size the box shows: the registry's value within the box's bounds
    // (the bounds where nothing has been measured yet).
    [[nodiscard]] QSizeF currentSize() const { return _shown; }
    [[nodiscard]] QSize sizeHint() const override;

    // The registry of the box whose navigator `navigator` is, or null.
    [[nodiscard]] static RouteSizes *sizesOf(const Navigator *navigator);

protected:
    // Makes the navigator (a sheet's own kind of navigator in a subclass).
    [[nodiscard]] virtual Navigator *createNavigator(QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sizesChanged();
    void apply();

    std::unique_ptr<RouteSizes> _sizes;
    QWidget *_clip;
    Navigator *_navigator = nullptr;
    QSizeF _shown;
    bool _applyPending = false;
};

template <class Base>
class ResizableNavigatorRoute : public Base
{
public:
    using Base::Base;

    // Null outside a resizable navigator.
    [[nodiscard]] RouteSizes *resizableSizes() const { return _sizes; }

protected:
    // The page content, measured for the navigator's registry.
    [[nodiscard]] QWidget *resizableContent(QWidget *content)
    {
        return new ResizableContent(content, [this](QSizeF size) {
            if (_sizes)
                _sizes->didChangeContentSize(this, size, true);
        });
    }

    void install() override
    {
        Base::install();
        _sizes = NavigatorResizable::sizesOf(this->navigator());
        if (_sizes)
            _sizes->didInstall(this);
    }
    void didAdd() override
    {
        Base::didAdd();
        if (_sizes)
            _sizes->didAdd(this);
    }
    void didPush() override
    {
        Base::didPush();
        if (_sizes)
            _sizes->didPush(this);
    }
    void didReplace(Route *old) override
    {
        Base::didReplace(old);
        if (_sizes)
            _sizes->didReplace(this, old);
    }
    void didChangePrevious(Route *previous) override
    {
        Base::didChangePrevious(previous);
        if (_sizes)
            _sizes->didChangePrevious(this, previous);
    }
    void didChangeNext(Route *next) override
    {
        Base::didChangeNext(next);
        if (_sizes)
            _sizes->didChangeNext(this, next);
    }
    void didPopNext(Route *next) override
    {
        Base::didPopNext(next);
        if (_sizes)
            _sizes->uncover(this, next);
    }
    void dispose() override
    {
        Base::dispose();
        if (_sizes)
            _sizes->didDispose(this);
        _sizes = nullptr;
    }
    // The size follows a drag back between this page and the one below.
    void didStartDragBack() override
    {
        Base::didStartDragBack();
        if (_sizes)
            _sizes->didStartDragBack(this);
    }
    void didEndDragBack() override
    {
        Base::didEndDragBack();
        if (_sizes)
            _sizes->didEndDragBack(this);
    }

private:
    QPointer<RouteSizes> _sizes;
};

} // namespace ui
