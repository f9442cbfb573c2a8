/*
 * Opens sheets and hands the caller the value they close with: it picks a narrow or a wide form
 * from the layout, pushes a route for it and awaits that route's pop. A sheet from showSnap
 * survives a layout change by closing one form and opening the other, while one shared run keeps
 * the caller's single pending result and each opening records whether its own route's end counts.
 * A full page from showExtend is moved instead: takeReopening detaches the widget and the opener's
 * pending result from the old route, and reopenPage puts both on a new one.
 */
#include "app/widgets/sheets/sheet.h"

#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/side_sheet.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace {

QColor scrimOf(QWidget *context)
{
    return ColorSchemeExtension::modalScrim(ui::LookScope::of(context)->scheme());
}

// A box whose one child fills it, under the sheet kind it publishes.
class SheetBox final : public ui::View
{
public:
    SheetBox(QWidget *parent, ui::SheetType type)
        : View(parent)
    {
        new ui::SheetProvider(this, ui::SheetContext{.type = type});
    }

    void setContent(QWidget *content)
    {
        _content = content;
        if (_content) {
            _content->setParent(this);
            _content->setGeometry(rect());
        }
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (!_content)
            return 0;
        return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _content ? _content->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (_content)
            _content->setGeometry(rect());
    }

private:
    // Goes null by itself when the content is deleted; measuring and resizing then treat the box
    // as empty.
    QPointer<QWidget> _content;
};

QWidget *boxed(QWidget *parent, ui::SheetType type, const SheetBuilder &builder)
{
    // The box comes first, so the builder's widget is made under a parent that already publishes
    // the sheet kind. A null builder, or one that returns null, leaves an empty box of height 0.
    auto *box = new SheetBox(parent, type);
    box->setContent(builder ? builder(box) : nullptr);
    return box;
}

// The narrow-layout test where it can be answered; none for a widget that
// nothing can answer it for.
std::optional<bool> mobileViewOf(const QWidget *widget)
{
    // Only std::logic_error means "no answer"; other exceptions pass through. Each caller picks
    // its own fallback: checkLayout keeps the form it has, a reopening takes the narrow one.
    try {
        return ui::isMobileView(widget);
    } catch (const std::logic_error &) {
        return std::nullopt;
    }
}

// The content of a `showSnapSheet` sheet: watches the layout and reports,
// after the frame, that it differs from the one the sheet was opened for.
// `onDispose` runs once, from its destruction.
class SnapSheetHome final : public ui::View
{
public:
    SnapSheetHome(QWidget *parent, bool isMobile, std::function<void()> onLayoutChange,
                  std::function<void()> onDispose)
        : View(parent)
        , _isMobile(isMobile)
        , _onLayoutChange(std::move(onLayoutChange))
        , _onDispose(std::move(onDispose))
    {
        onScope<ui::ViewSizeScope>([this](const QSizeF &) { checkLayout(); });
    }

    ~SnapSheetHome() override
    {
        // Emptied before the call, so the callback cannot run a second time.
        if (auto onDispose = std::exchange(_onDispose, {}))
            onDispose();
    }

    void setContent(QWidget *content)
    {
        _content = content;
        if (_content) {
            _content->setParent(this);
            _content->setGeometry(rect());
        }
    }

    void checkLayout()
    {
        // No answer counts as no change, so a widget outside a measurable layout does not trigger
        // a switch.
        if (mobileViewOf(this).value_or(_isMobile) == _isMobile)
            return;
        // Put off until after the frame because the callback pops the route this widget lives in.
        // Several checks in one frame may queue several callbacks; the `replaced` flag of the
        // attempt turns the later ones into no-ops.
        ui::FrameTicker::of(this).addPostFrameCallback(
            [this] {
                if (_onLayoutChange)
                    _onLayoutChange();
            },
            this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (_content)
            _content->setGeometry(rect());
    }

private:
    bool _isMobile;
    std::function<void()> _onLayoutChange;
    std::function<void()> _onDispose;
    QPointer<QWidget> _content;
};

// One opening of a `showSnapSheet` sheet in one form.
struct SnapAttempt
{
    bool isMobile = true;
    // Another opening has taken over, or is about to: the end of this route must not reach the
    // caller.
    bool replaced = false;
    // The route has completed, so the destruction of its content is an ordinary close and not a
    // drop.
    bool finished = false;
    QPointer<ui::Route> route;
    QPointer<SnapSheetHome> home;
};

// The caller's one pending result across every form the sheet takes.
class SnapSheetRun final : public std::enable_shared_from_this<SnapSheetRun>
{
public:
    SnapSheetRun(QWidget *caller, SnapSheetBuilder builder, std::vector<double> detents, double offset)
        : _caller(caller)
        , _frames(&ui::FrameTicker::of(caller))
        , _builder(std::move(builder))
        , _detents(std::move(detents))
        , _offset(offset)
    {
    }

    void open(bool isMobile);

    struct Awaiter
    {
        std::shared_ptr<SnapSheetRun> run;
        // A run that completed before it was awaited does not suspend the caller; the stored
        // result is read at once.
        [[nodiscard]] bool await_ready() const noexcept { return run->_done; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { run->_waiter = waiter; }
        [[nodiscard]] std::any await_resume() const { return run->_result; }
    };
    [[nodiscard]] Awaiter result() { return Awaiter{shared_from_this()}; }

private:
    static QCoro::Task<> watch(std::shared_ptr<SnapSheetRun> run, std::shared_ptr<SnapAttempt> attempt,
                               ui::Route::Popped popped);
    QWidget *home(const std::shared_ptr<SnapAttempt> &attempt, QWidget *parent, ScrollController *controller);
    void layoutChanged(const std::shared_ptr<SnapAttempt> &attempt);
    void reopenIfDropped(const std::shared_ptr<SnapAttempt> &attempt);
    void complete(std::any result);

    QPointer<QWidget> _caller;
    // Fetched while the caller surely exists: reopenIfDropped needs it when the caller may already
    // be gone.
    ui::FrameTicker *_frames;
    SnapSheetBuilder _builder;
    std::vector<double> _detents;
    double _offset;
    bool _done = false;
    std::any _result;
    // The coroutine of showSnap while it is suspended; null before the await and once resumed.
    std::coroutine_handle<> _waiter;
    // The context of the callbacks after the frame: they end with the run.
    QObject _relay;
};

// Opens one form with an attempt of its own. It may run many times in a run, so the detents and
// the builder are kept and copied or called again, not moved out. The run must already be held by
// a shared_ptr, since shared_from_this is used here.
void SnapSheetRun::open(bool isMobile)
{
    auto attempt = std::make_shared<SnapAttempt>();
    attempt->isMobile = isMobile;
    std::weak_ptr<SnapSheetRun> weak = weak_from_this();
    auto self = shared_from_this();
    ui::Navigator &navigator = sheetNavigatorOf(_caller);
    ui::Route *route = nullptr;
    if (isMobile) {
        SnapSheetOptions options{.detents = _detents, .fitsContent = false, .initialScrollOffset = _offset};
        route = navigator.pushRoute(std::make_unique<SnapSheetRoute>(
            modalBarrierLabels(),
            [self, attempt](QWidget *parent, SnapSheetScrollController *controller) {
                return self->home(attempt, parent, controller);
            },
            scrimOf(_caller), std::move(options)));
    } else {
        route = navigator.pushRoute(std::make_unique<ModalSideSheetRoute>(
            modalBarrierLabels(),
            [self, attempt](QWidget *parent) {
                auto *box = new SheetBox(parent, ui::SheetType::sideSheet);
                box->setContent(self->home(attempt, box, nullptr));
                return box;
            },
            std::nullopt, scrimOf(_caller)));
    }
    attempt->route = route;
    // A pop or a replacement completes the route while the navigator goes
    // on; a navigator that goes itself drops its routes without telling.
    QObject::connect(&navigator, &ui::Navigator::historyChanged, route, [attempt] {
        if (!attempt->route)
            return;
        // Marked here because the content may be destroyed before watch resumes, and
        // reopenIfDropped would take that for a drop. A route that is current again is checked
        // once more: layoutChanged ignores changes while another route covers it.
        if (attempt->route->isCompleted())
            attempt->finished = true;
        else if (attempt->home && attempt->route->isCurrent())
            attempt->home->checkLayout();
    });
    cells::spawn(watch(self, attempt, route->popped()), QStringLiteral("sheet result"));
}

// Static, with its pointers taken by value: the coroutine frame owns the run and the attempt until
// the route ends. The result of a replaced attempt is thrown away, which keeps the caller waiting
// for the next form.
QCoro::Task<> SnapSheetRun::watch(std::shared_ptr<SnapSheetRun> run, std::shared_ptr<SnapAttempt> attempt,
                                  ui::Route::Popped popped)
{
    std::any result = co_await popped;
    attempt->finished = true;
    if (!attempt->replaced)
        run->complete(std::move(result));
}

QWidget *SnapSheetRun::home(const std::shared_ptr<SnapAttempt> &attempt, QWidget *parent,
                            ScrollController *controller)
{
    // Weak, because the content may outlive the run; with nobody waiting, both callbacks then do
    // nothing.
    std::weak_ptr<SnapSheetRun> weak = weak_from_this();
    auto *home = new SnapSheetHome(
        parent, attempt->isMobile,
        [weak, attempt] {
            if (auto run = weak.lock())
                run->layoutChanged(attempt);
        },
        [weak, attempt] {
            if (auto run = weak.lock())
                run->reopenIfDropped(attempt);
        });
    attempt->home = home;
    // The builder runs anew for each form, so state inside the old content is not carried over by
    // this code. In the side form `controller` is null.
    home->setContent(_builder ? _builder(home, controller) : nullptr);
    return home;
}

// Swaps the form. For example, a sheet opened narrow has isMobile true; when the window widens,
// the home reports it, this route is popped and open(false) pushes the side sheet.
void SnapSheetRun::layoutChanged(const std::shared_ptr<SnapAttempt> &attempt)
{
    ui::Route *route = attempt->route;
    if (attempt->replaced || !attempt->home || !_caller || !route || !route->isCurrent())
        return;
    // Set before the pop: the pop completes the old route, and watch would otherwise pass its
    // empty result to the caller.
    attempt->replaced = true;
    route->navigator()->pop();
    open(!attempt->isMobile);
}

// Called from the destructor of the content. If the attempt was neither replaced nor finished, the
// navigator went away with the route, and the sheet is opened again after the frame, when a new
// navigator can be looked up from the caller.
void SnapSheetRun::reopenIfDropped(const std::shared_ptr<SnapAttempt> &attempt)
{
    if (attempt->replaced || attempt->finished)
        return;
    attempt->replaced = true;
    std::weak_ptr<SnapSheetRun> weak = weak_from_this();
    _frames->addPostFrameCallback(
        [weak] {
            auto run = weak.lock();
            if (!run)
                return;
            // Without a caller there is nowhere to open the sheet, so the wait ends with an empty
            // result.
            if (!run->_caller)
                run->complete({});
            else
                run->open(mobileViewOf(run->_caller).value_or(true));
        },
        &_relay);
}

void SnapSheetRun::complete(std::any result)
{
    // The first result wins; later ones are dropped.
    if (_done)
        return;
    _done = true;
    _result = std::move(result);
    // Resuming comes last: the waiter reads `_result` at once and may release its hold on the run
    // as it finishes.
    if (const std::coroutine_handle<> waiter = std::exchange(_waiter, {}))
        waiter.resume();
}

} // namespace

namespace sheets {

// The context is used only before the await. The form is chosen once; unlike showSnap, nothing
// here reopens the sheet when the layout changes.
QCoro::Task<std::any> show(QWidget *context, SheetBuilder builder, SheetProps props)
{
    ui::Navigator &navigator = sheetNavigatorOf(context);
    ui::Route *route = nullptr;
    if (ui::isMobileView(context)) {
        SnapSheetOptions options{.detents = std::move(props.detents), .fitsContent = true};
        route = navigator.pushRoute(std::make_unique<SnapSheetRoute>(
            modalBarrierLabels(),
            [builder = std::move(builder)](QWidget *parent, SnapSheetScrollController *) {
                return builder ? builder(parent) : nullptr;
            },
            scrimOf(context), std::move(options)));
    } else {
        route = navigator.pushRoute(std::make_unique<ModalSideSheetRoute>(
            modalBarrierLabels(),
            [builder = std::move(builder)](QWidget *parent) {
                return boxed(parent, ui::SheetType::sideSheet, builder);
            },
            props.backgroundColor, scrimOf(context)));
    }
    co_return co_await route->popped();
}

QCoro::Task<std::any> showSnap(QWidget *context, SnapSheetBuilder builder, std::vector<double> detents,
                               double initialScrollOffset)
{
    // This coroutine holds the run until the result arrives, which is what lets the weak pointers
    // of the callbacks lock in the meantime.
    auto run = std::make_shared<SnapSheetRun>(context, std::move(builder), std::move(detents), initialScrollOffset);
    run->open(ui::isMobileView(context));
    co_return co_await run->result();
}

namespace {

// Marks the route of a full page of showExtend: a layout change that drops
// the route's navigator moves the page to the new one.
class FullPageMark final : public QObject
{
public:
    FullPageMark(ui::Route *route, QWidget *content)
        : QObject(route)
        , content(content)
    {
    }
    // The page as showExtend made it; the route may wrap it.
    QPointer<QWidget> content;
};

FullPageMark *markOf(const ui::Route &route)
{
    // The mark is a child of the route and has no Q_OBJECT, hence dynamic_cast over the children
    // instead of a Qt lookup by type.
    for (QObject *child : route.children())
        if (auto *mark = dynamic_cast<FullPageMark *>(child))
            return mark;
    return nullptr;
}

} // namespace

PageReopening::PageReopening(QWidget *page, std::unique_ptr<ui::Route> result)
    : _page(page)
    , _result(std::move(result))
{
}

PageReopening::PageReopening(PageReopening &&) noexcept = default;
PageReopening &PageReopening::operator=(PageReopening &&) noexcept = default;
PageReopening::~PageReopening() = default;

bool canReopen(const ui::Route &route)
{
    const FullPageMark *mark = markOf(route);
    // A completed route has already given its result away, so there is nothing left to move. Side
    // sheets carry no mark and are refused as well.
    return mark && mark->content && route.page() && !route.isCompleted();
}

std::optional<PageReopening> takeReopening(ui::Route &route)
{
    if (!canReopen(route))
        return std::nullopt;
    // A route never installed holds the result; its end completes the
    // opener with nothing unless the new route takes it first.
    auto holder = std::make_unique<ui::PageRoute>(nullptr);
    // The result is taken before the page, while the old route is still whole.
    route.handOverResult(*holder);
    // Kept by the window until the new layout places it; what the route
    // wrapped it in goes with the route.
    QWidget *keeper = route.navigator() ? route.navigator()->window() : nullptr;
    QWidget *content = markOf(route)->content;
    // Owns whatever the route showed. If that is a wrapper, the content must leave it before this
    // pointer deletes it at the end of the function; if it is the content itself, ownership is let
    // go instead.
    std::unique_ptr<QWidget> wrapper(route.releasePage(keeper));
    if (content != wrapper.get()) {
        content->hide();
        content->setParent(keeper);
    } else {
        (void)wrapper.release();
    }
    return PageReopening(content, std::move(holder));
}

void reopenPage(QWidget *context, PageReopening reopening)
{
    QWidget *page = reopening._page.release();
    ui::Route *route = ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, page));
    // Marked again, with the bare page and not its wrapper, so the next layout change can move it
    // too.
    new FullPageMark(route, page);
    // Hidden when it left its old place: shown again inside its new route.
    page->show();
    // From here the new route's end answers the opener that is still awaiting the old one.
    reopening._result->handOverResult(*route);
    // Every part of the page finds the scopes of its new place.
    ui::View::rescopeTree(page);
}

QCoro::Task<std::any> showExtend(QWidget *context, SheetBuilder builder, ExtendProps props)
{
    ui::Route *route = nullptr;
    if (props.forceFull || ui::isMobileView(context)) {
        // Built without a parent, as routeOf takes a finished page. The full page goes on the
        // context's own navigator, the side sheet on the one for sheets.
        QWidget *page = boxed(nullptr, ui::SheetType::page, builder);
        route = ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, page));
        new FullPageMark(route, page);
    } else {
        route = sheetNavigatorOf(context).pushRoute(
            std::make_unique<ModalSideSheetRoute>(modalBarrierLabels(), std::move(builder), std::nullopt, scrimOf(context)));
    }
    co_return co_await route->popped();
}

} // namespace sheets
