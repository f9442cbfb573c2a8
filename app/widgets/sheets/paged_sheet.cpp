#include "app/widgets/sheets/paged_sheet.h"

#include "app/widgets/sheets/snap_sheet.h"

#include "platform/cells/task.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/route/shared_axis.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The sheet's own navigator, recognised by `isSheetPage`.
class SheetPagesBox final : public ui::NavigatorResizable
{
public:
    using NavigatorResizable::NavigatorResizable;

protected:
    ui::Navigator *createNavigator(QWidget *parent) override { return new SheetPagesNavigator(parent); }
};

bool bottomSheetAbove(QWidget *context)
{
    return ui::isInBottomSheet(context);
}

// A page of the sheet's own navigator. In a side sheet, which is as tall as
// the window, the page takes the sheet's whole height, its rows starting
// under its header; elsewhere it is as tall as its content.
class SheetPageContent final : public ui::View
{
public:
    explicit SheetPageContent(QWidget *content)
        : _content(content)
    {
        content->setParent(this);
        onScope<ui::SheetProvider>(
            [this](const ui::SheetContext &sheet) {
                const bool fill = sheet.type == ui::SheetType::sideSheet;
                if (std::exchange(_fill, fill) != fill)
                    updateGeometry();
            },
            ui::SheetContext{});
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The page's own box bounds what is reported, so "all of it" is
        // the largest height a widget can have.
        if (_fill)
            return QWIDGETSIZE_MAX;
        return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return {_content->sizeHint().width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _content->setGeometry(rect());
    }
    bool event(QEvent *event) override
    {
        // The content's new height reaches the page's measure.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return View::event(event);
    }

private:
    QWidget *_content;
    bool _fill = false;
};

} // namespace

PagedSheetRoute::PagedSheetRoute(PagedSheetBuilder builder)
    : ResizableNavigatorRoute(nullptr)
    , _builder(std::move(builder))
{
}

PagedSheetRoute::~PagedSheetRoute()
{
    // The page's lists go before the controller they scroll with.
    delete page();
    _controller.reset();
}

QColor PagedSheetRoute::sheetColorOf(QWidget *context)
{
    const ui::LookPtr look = ui::LookScope::of(context);
    return look->color(bottomSheetAbove(context) ? &colour::ColorScheme::surfaceContainerLow
                                                 : &colour::ColorScheme::surface);
}

QWidget *PagedSheetRoute::buildPage()
{
    if (!_controller) {
        if (const SheetScrollFactory *factory = SheetScrollScope::of(navigator()); factory && *factory)
            _controller = (*factory)(0);
    }
    QWidget *content = _builder ? _builder(nullptr, _controller.get()) : nullptr;
    return resizableContent(new SheetPageContent(content ? content : new QWidget));
}

void PagedSheetRoute::paintTransition(QPainter &painter, const ui::RouteFrame &frame) const
{
    if (!isDraggingBack()) {
        CommonRoute::paintTransition(painter, frame);
        return;
    }
    // The pages do not run their own transition while dragged: the page
    // moves on a box of the sheet colour, over the page below.
    dragBackSlide(painter, frame, [&frame](QPainter &p) {
        p.fillRect(frame.box, frame.fill);
        p.drawPixmap(frame.box.topLeft(), *frame.page);
    });
}

PagedSheet::PagedSheet(QWidget *parent)
    : View(parent)
    , _box(new SheetPagesBox(this))
{
    // The pages' navigator exists from the start, so pages can be pushed before the first show.
    static_cast<void>(_box->navigator());
}

bool PagedSheet::inBottomSheet() const
{
    return bottomSheetAbove(const_cast<PagedSheet *>(this));
}

int PagedSheet::shownHeight() const
{
    return _box->sizeHint().height();
}

int PagedSheet::heightForWidth(int) const
{
    return shownHeight();
}

QSize PagedSheet::sizeHint() const
{
    return QSize(width(), shownHeight());
}

void PagedSheet::layOutBox()
{
    const QWidget *top = window();
    const int bounds = std::max(height(), top ? top->height() : height());
    _box->setGeometry(0, 0, width(), bounds);
}

void PagedSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = PagedSheetRoute::sheetColorOf(this);
    if (inBottomSheet())
        AppShape::top().fill(painter, QRectF(rect()), colour);
    else
        painter.fillRect(rect(), colour);
}

void PagedSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOutBox();
}

bool PagedSheet::event(QEvent *event)
{
    // The box took a new size: the sheet around asks for it too.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (event->type() == QEvent::Show)
        layOutBox();
    return View::event(event);
}

void PagedSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void PagedSheet::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void PagedSheet::lookChanged()
{
    // Pages move over the sheet's own colour.
    QPalette palette = navigator().palette();
    palette.setColor(QPalette::Window, PagedSheetRoute::sheetColorOf(this));
    navigator().setPalette(palette);
}

struct NestedPagedSheet::DismissFn
{
    QPointer<NestedPagedSheet> owner;
    const NestedPagedSheet *id;

    QCoro::Task<> operator()() const
    {
        if (owner)
            owner->handleDismiss();
        co_return;
    }
};

NestedPagedSheet::NestedPagedSheet(QWidget *parent, PagedSheetBuilder firstPage, OnPop onPop, OnDismiss onDismiss)
    : View(parent)
    , _onPop(std::move(onPop))
    , _onDismiss(std::move(onDismiss))
    , _sheet(new PagedSheet(this))
{
    _provider = new ui::SheetProvider(
        this, ui::SheetContext{.type = _type,
                               .popWithResult = [this](const std::any &result) { close(result); },
                               .close = [this] { handlePop(); }});
    new ui::CommonPopScope(this, [this](QWidget *) -> QCoro::Task<bool> {
        handlePop();
        co_return false;
    });
    onScope<ui::SheetProvider>([this](const ui::SheetContext &outer) { sheetChanged(&outer); });
    onScope<SheetDismissScope>([this](SheetDismissHandler *const &notifier) { dismissScopeChanged(notifier); });
    _firstPage = std::move(firstPage);
}

void NestedPagedSheet::start()
{
    // Once the body is in its window's tree: the navigator finds the frame
    // ticker and the sheet scopes of the tree it lives in.
    if (std::exchange(_started, true))
        return;
    navigator().add(std::make_unique<PagedSheetRoute>(std::move(_firstPage)));
}

NestedPagedSheet::~NestedPagedSheet()
{
    releaseDismiss();
}

bool NestedPagedSheet::hasPushedPages() const
{
    return _sheet->navigator().canPop();
}

void NestedPagedSheet::sheetChanged(const ui::SheetContext *outer)
{
    _type = outer ? outer->type : ui::SheetType::page;
    ui::SheetContext context = _provider->value();
    context.type = _type;
    _provider->setValue(std::move(context));
    layOut();
}

void NestedPagedSheet::dismissScopeChanged(SheetDismissHandler *notifier)
{
    if (notifier == _dismiss)
        return;
    releaseDismiss();
    _dismiss = notifier;
    if (notifier)
        notifier->setHandler(DismissFn{this, this});
}

void NestedPagedSheet::releaseDismiss()
{
    if (_dismiss) {
        const DismissFn *installed = _dismiss->handler().target<DismissFn>();
        if (installed && installed->id == this)
            _dismiss->setHandler({});
    }
    _dismiss = nullptr;
}

void NestedPagedSheet::handlePop()
{
    if (hasPushedPages()) {
        navigator().pop();
        return;
    }
    if (_onPop)
        _onPop();
    else
        close();
}

void NestedPagedSheet::handleDismiss()
{
    if (!_onDismiss) {
        close();
        return;
    }
    cells::spawn(_onDismiss(hasPushedPages()), QStringLiteral("sheet dismissal"));
}

void NestedPagedSheet::close(const std::any &result)
{
    ui::Route *route = ui::Route::of(this);
    if (route && route->isCurrent() && route->navigator())
        route->navigator()->pop(result);
}

int NestedPagedSheet::heightForWidth(int width) const
{
    return _sheet->heightForWidth(width);
}

QSize NestedPagedSheet::sizeHint() const
{
    return _sheet->sizeHint();
}

void NestedPagedSheet::layOut()
{
    // A bottom sheet sizes itself to the pages; a side sheet is as tall as
    // the window, and so are its pages.
    if (_type == ui::SheetType::bottomSheet || _type == ui::SheetType::sideSheet) {
        _sheet->setGeometry(rect());
        return;
    }
    // Elsewhere the sheet sits at the bottom and the area above it is the
    // dismissal's click target.
    const int shown = std::min(height(), _sheet->shownHeight());
    _sheet->setGeometry(0, height() - shown, width(), shown);
}

void NestedPagedSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

bool NestedPagedSheet::event(QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
        start();
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layOut();
    }
    if (event->type() == QEvent::Show && !ui::SheetProvider::nearest(this)) {
        static bool warned = false;
        if (!std::exchange(warned, true))
            qWarning("a paged sheet body is shown outside any sheet: it closes as a page");
    }
    return View::event(event);
}

void NestedPagedSheet::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton && _type != ui::SheetType::bottomSheet;
    event->accept();
}

void NestedPagedSheet::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (std::exchange(_pressed, false) && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        handleDismiss();
}

SheetBuilder pageAsSheetContent(PagedSheetBuilder builder)
{
    return [builder = std::move(builder)](QWidget *parent) { return builder ? builder(parent, nullptr) : nullptr; };
}
