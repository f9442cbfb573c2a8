#pragma once

// Sheets that hold pages of their own: a list whose rows open a detail
// page, a form with sub-pages, all inside one sheet, with a back gesture
// between them and the sheet taking the height of the current page.
//
//   showSheet<QString>(page, [](QWidget *parent) {
//       return new NestedPagedSheet(parent, [](QWidget *p, ScrollController *c) { return new RuleList(p, c); });
//   });
//   // in a row of RuleList:
//   showInSheet<Rule>(this, [rule](QWidget *p, ScrollController *) { return new RuleDetail(p, rule); });
//
// - PagedSheetRoute: a page of the sheet's own navigator, 450 ms each way on
//   the shared axis, dragged back from the leading edge, measured for the
//   sheet's height; inside a snap sheet its lists share drags with the sheet.
// - PagedSheet: the surface (the sheet colour, top-rounded inside a bottom
//   sheet) around the self-sizing navigator.
// - NestedPagedSheet: the body that gives a sheet its navigator, publishes
//   the sheet's close and back handlers to its pages, takes back requests
//   and, with `onDismiss`, every dismissal of the sheet.

#include "app/widgets/navigation/page_routes.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/sheets/sheet_navigator.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator_resizable.h"
#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class SheetDismissHandler;

// Makes a page under `parent`; `controller` is the page's own controller
// over the enclosing snap sheet, null elsewhere.
using PagedSheetBuilder = std::function<QWidget *(QWidget *parent, ScrollController *controller)>;

class PagedSheetRoute final : public ui::ResizableNavigatorRoute<CommonRoute>
{
public:
    explicit PagedSheetRoute(PagedSheetBuilder builder);
    ~PagedSheetRoute() override;

    // Made on the first build inside a snap sheet; null elsewhere.
    [[nodiscard]] ScrollController *scrollController() const { return _controller.get(); }

    // The sheet colour of pages under `context`: the low surface container
    // inside a bottom sheet, the surface elsewhere.
    [[nodiscard]] static QColor sheetColorOf(QWidget *context);

protected:
    QWidget *buildPage() override;
    void paintTransition(QPainter &painter, const ui::RouteFrame &frame) const override;

private:
    PagedSheetBuilder _builder;
    std::unique_ptr<ScrollController> _controller;
};

// The surface of a paged sheet around its self-sizing navigator. The
// navigator's box is laid out over the window's height, so pages are
// measured at their own height; the surface shows the box's current size.
class PagedSheet final : public ui::View
{
public:
    // The navigator is made at once; routes are given to it once the sheet
    // is in its window's tree.
    explicit PagedSheet(QWidget *parent);

    [[nodiscard]] ui::NavigatorResizable &box() { return *_box; }
    [[nodiscard]] ui::Navigator &navigator() { return _box->navigator(); }
    // The height the current page asks for (the box's, while it moves).
    [[nodiscard]] int shownHeight() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void lookChanged() override;

private:
    void layOutBox();
    [[nodiscard]] bool inBottomSheet() const;

    ui::NavigatorResizable *_box;
};

class NestedPagedSheet final : public ui::View
{
public:
    // Back on the first page; none: close the sheet.
    using OnPop = std::function<void()>;
    // Every dismissal of the sheet, told whether inner pages are open.
    using OnDismiss = std::function<QCoro::Task<>(bool hasPushedPages)>;

    NestedPagedSheet(QWidget *parent, PagedSheetBuilder firstPage, OnPop onPop = {}, OnDismiss onDismiss = {});
    ~NestedPagedSheet() override;

    [[nodiscard]] PagedSheet *pagedSheet() const { return _sheet; }
    [[nodiscard]] ui::Navigator &navigator() { return _sheet->navigator(); }
    [[nodiscard]] ui::SheetType sheetType() const { return _type; }
    [[nodiscard]] bool hasPushedPages() const;

    // Back: the page below, or on the first page onPop (else close).
    void handlePop();
    // A click outside, a fling down, the scrim: onDismiss, else close.
    void handleDismiss();
    // Closes the whole sheet with `result`.
    void close(const std::any &result = {});

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct DismissFn;
    void sheetChanged(const ui::SheetContext *outer);
    void dismissScopeChanged(SheetDismissHandler *notifier);
    void releaseDismiss();
    void layOut();
    void start();

    PagedSheetBuilder _firstPage;
    bool _started = false;
    OnPop _onPop;
    OnDismiss _onDismiss;
    ui::SheetType _type = ui::SheetType::page;
    PagedSheet *_sheet;
    ui::SheetProvider *_provider;
    QPointer<SheetDismissHandler> _dismiss;
    bool _pressed = false;
};

// Inside a sheet's own navigator: pushes the page there. Elsewhere: opens a
// new sheet (`showSheet`) with the page as content.
// The content of a new sheet that shows one page.
[[nodiscard]] SheetBuilder pageAsSheetContent(PagedSheetBuilder builder);

template <class T>
QCoro::Task<std::optional<T>> showInSheet(QWidget *context, PagedSheetBuilder builder)
{
    if (isSheetPage(context))
        return ui::navigatorOf(context).push<T>(std::make_unique<PagedSheetRoute>(std::move(builder)));
    return showSheet<T>(context, pageAsSheetContent(std::move(builder)));
}
