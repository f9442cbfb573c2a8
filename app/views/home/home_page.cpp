#include "app/views/home/home_page.h"

#include "app/views/home/home_back_scope.h"
#include "app/views/home/home_bottom_bar.h"
#include "app/views/home/home_page_view.h"
#include "app/views/shared/start/start_content.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/shell_action.h"
#include "app/actions/common_action.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/boxes/animated_visibility.h"
#include "app/widgets/navigation/navigation_dock.h"
#include "app/widgets/navigation/navigation_sidebar.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/keyboard_inset_hold.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/focus/page_focus.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace homepage {

// The sidebar's ground: the surface container with an end border, or
// nothing while the window's blur shows through.
class SidebarBackdrop final : public ui::View
{
public:
    using View::View;

    void setBlur(bool blur)
    {
        _blur = blur;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_blur)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        painter.fillRect(QRect(rtl ? 0 : width() - 1, 0, 1, height()),
                         look().color(&colour::ColorScheme::outlineVariant));
    }

private:
    bool _blur = false;
};

// The wrappers of one page: tickers muted while another page is shown,
// the keyboard inset held, the page's own navigator on wide layouts, the
// page focus scope and the docked flag.
class PageFrame final : public ui::View
{
public:
    PageFrame(QWidget *child, QWidget *parent = nullptr)
        : View(parent)
        , _ticker(new ui::TickerModeScope(this, true))
        , _hold(new ui::KeyboardInsetHold(child, this))
    {
        onScope<ui::PageActivityScope>([this](const bool &active) { _ticker->setValue(active); }, true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _hold->setGeometry(rect());
    }

private:
    ui::TickerModeScope *_ticker;
    ui::KeyboardInsetHold *_hold;
};

} // namespace homepage

HomePage::HomePage(QWidget *parent)
    : Screen(parent)
    , _root(new QWidget(this))
    , _backdrop(new homepage::SidebarBackdrop(_root))
    , _sidebarBox(new AnimatedVisibility(VisibilityMotion::sidebar, false, _backdrop))
    , _sidebar(new NavigationSidebar({}, [this](int i) { handleSidebarToPage(i); }))
    , _pageArea(new QWidget(_root))
    , _stack(new QWidget(_pageArea))
    , _strip(new HomePageView(_stack))
    , _dock(new NavigationDock({}, [](int) {}, nullptr, _stack))
    , _barBox(new AnimatedVisibility(VisibilityMotion::bottomNavigation, false, _pageArea))
    , _bar(new HomeBottomBar({}, [](int) {}))
    , _inset(new ui::BottomInsetScope(_stack, 0))
{
    _sidebarBox->setChild(_sidebar);
    _barBox->setChild(_bar);
    // The dock shows once the content asks for it (the narrow layout): a
    // wide window never lays out its labels.
    _dock->hide();
    auto *column = new QVBoxLayout(_pageArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_stack, 1);
    column->addWidget(_barBox);
    // The page area is one traversal group with directional arrow keys.
    ui::PageFocusScope::markScope(_pageArea);
    new ui::PageTraversalPolicy(_pageArea);
    _stack->installEventFilter(this);
    // The rail's width moves as it expands: its box follows.
    _sidebarBox->installEventFilter(this);
    _backdrop->installEventFilter(this);
    _pageArea->installEventFilter(this);
    _sidebarSafe = new ui::SafeAreaScope(_backdrop, QMarginsF());
    _pageSafe = new ui::SafeAreaScope(_strip, QMarginsF());
    _dockSafe = new ui::SafeAreaScope(_dock, QMarginsF());
    _barSafe = new ui::SafeAreaScope(_barBox, QMarginsF());
    onScope<ui::SafeAreaScope>([this](const QMarginsF &insets) {
        _safeArea = insets;
        refreshSafeArea();
    }, QMarginsF());
    _back = new HomeBackScopeContainer(
        this, [this] { return viewOf(_content.shown); },
        [this]() -> QCoro::Task<> {
            const std::shared_ptr<SystemAction> system = action(systemActionProvider);
            co_await system->handleClose();
        });
    // The dock's start button, while there is one, shows what this part
    // read last.
    watch().part([this](cells::Ref &ref) {
        _startContent = startButtonContent(ref);
        if (_dockStart)
            _dockStart->setContent(_startContent);
    });
    watch().part([this](cells::Ref &ref) { apply(homeContent(ref)); });
}

HomePage::~HomePage() = default;

StartButton *HomePage::dockStartButton() const
{
    return _dockStart;
}

QWidget *HomePage::viewOf(PageLabel label) const
{
    const auto it = _views.find(label);
    return it == _views.end() ? nullptr : it->second.data();
}

QWidget *HomePage::wrapPage(const NavigationItem &item, bool wide, bool docked)
{
    // Built under the home page, so that a screen finds the state container
    // while it is made (its first bindings read it); the focus scope then
    // takes it.
    QWidget *view = item.builder ? item.builder(this) : new QWidget(this);
    view->setObjectName(routes::pageKey(item.label));
    _views[item.label] = view;
    auto *focus = new ui::PageFocusScope(view);
    _docked[item.label] = new ui::DockedPageScope(focus, docked);
    QWidget *inner = focus;
    if (wide) {
        // Pushes from the page open inside it, beside the sidebar.
        auto *navigator = new ui::Navigator;
        navigator->setObjectName(routes::pageKey(item.label) + QStringLiteral("_navigator"));
        navigator->add(std::make_unique<ui::PageRoute>(focus));
        ui::PageFocusScope::markScope(navigator);
        inner = navigator;
    }
    return new homepage::PageFrame(inner);
}

void HomePage::rebuildPages(const HomeContent &content)
{
    const bool wide = !content.mobile();
    // A layout change builds every page anew; the pages opened over the
    // page on screen stay open and move to where the new layout opens them.
    const bool crossing = !_views.empty() && _pagesWide != wide;
    if (crossing && !wide)
        movePagesOver(content.shown);
    std::vector<ui::LazyPage> pages;
    for (const NavigationItem &item : content.items) {
        // The page's identity: its label, and whether it has a navigator of
        // its own.
        QString key = item.key.isEmpty() ? routes::pageKey(item.label) : item.key;
        if (wide)
            key += QStringLiteral("/wide");
        pages.push_back({.key = key,
                         .build = [this, item, wide] { return wrapPage(item, wide, _pagesDocked); },
                         .keep = item.keep});
    }
    _labels = homecontent::labelsOf(content.items);
    _pagesWide = wide;
    _strip->setPages(std::move(pages), content.currentIndex);
    setDocked(homecontent::dockShown(content));
    if (crossing && wide)
        movePagesBeside(content.shown);
}

ui::Navigator *HomePage::ownNavigatorOf(PageLabel label, const ui::Route *home) const
{
    QWidget *view = viewOf(label);
    ui::Navigator *own = view ? ui::Navigator::of(view) : nullptr;
    if (!home || !home->navigator() || own == home->navigator())
        return nullptr;
    return own;
}

void HomePage::movePagesOver(PageLabel label)
{
    // From the page's own navigator to the one this page lies on, right
    // above this page: a dialog already over the window stays over them.
    ui::Route *home = ui::Route::of(this);
    ui::Navigator *own = ownNavigatorOf(label, home);
    if (!own)
        return;
    std::vector<ui::Route *> opened = own->routes();
    if (!opened.empty())
        opened.erase(opened.begin());
    own->moveRoutes(opened, *home->navigator(), home);
}

void HomePage::movePagesBeside(PageLabel label)
{
    // The full pages over this page go into the navigator of the page of
    // `label`; what is not a page (a dialog, a sheet) stays over the window.
    ui::Route *home = ui::Route::of(this);
    ui::Navigator *own = ownNavigatorOf(label, home);
    if (!own)
        return;
    std::vector<ui::Route *> opened;
    bool above = false;
    for (ui::Route *route : home->navigator()->routes()) {
        if (above && route->opaque())
            opened.push_back(route);
        above = above || route == home;
    }
    home->navigator()->moveRoutes(opened, *own);
}

void HomePage::apply(const HomeContent &content)
{
    const HomeContent old = _content;
    _content = content;
    if (content.windowBlur != old.windowBlur || content.empty != old.empty)
        update();
    _root->setVisible(!content.empty);
    if (content.empty)
        return;
    const bool mobile = content.mobile();
    // The first content restores the shell as it was: no bar slides in.
    const ui::Anim anim = _built ? ui::Anim::animated : ui::Anim::instant;
    // Sidebar.
    _backdrop->setBlur(content.windowBlur);
    const NavigationSidebar::Content sidebar{
        .destinations = homecontent::sidebarDestinationsOf(content.items),
        .selectedIndex = content.currentIndex,
        .expanded = homecontent::sidebarExpanded(content),
        .windowClearance = homecontent::windowClearance(content),
    };
    std::function<void()> toggle;
    if (content.viewMode == ViewMode::desktop) {
        toggle = [this] { action(shellActionProvider)->toggleSidebar(); };
    }
    _sidebar->setContent(sidebar, [this](int i) { handleSidebarToPage(i); }, toggle);
    _sidebarBox->setVisibility(!mobile, anim);
    layoutRow();
    refreshSafeArea();
    // Dock and bottom bar.
    const bool dockShown = homecontent::dockShown(content);
    const bool wantsStart = homecontent::dockShowsStartButton(content);
    QWidget *trailing = _dockStart;
    if (wantsStart && !_dockStart) {
        _dockStart = new StartButton(this);
        _dockStart->onToggle = [this] { action(commonActionProvider)->toggleRunning(); };
        _dockStart->setContent(_startContent);
        trailing = _dockStart;
    } else if (!wantsStart)
        trailing = nullptr;
    const auto select = [this](int i) {
        if (i >= 0 && i < _content.items.size())
            handleToPage(_content.items[i].label);
    };
    _dock->setContent({.destinations = homecontent::dockDestinationsOf(content.items),
                       .selectedIndex = content.currentIndex},
                      select, trailing);
    if (!wantsStart)
        _dockStart = nullptr;
    _dock->setVisible(dockShown);
    _bar->setContent({.destinations = homecontent::dockDestinationsOf(content.items),
                      .selectedIndex = content.currentIndex},
                     select);
    _barBox->setVisibility(homecontent::bottomBarShown(content), anim);
    _inset->setValue(dockShown ? NavigationDock::insetOf(_stack) : 0);
    // Pages.
    const bool rebuild = !_built || homecontent::labelsOf(content.items) != _labels || _pagesWide == mobile;
    setDocked(dockShown);
    if (rebuild) {
        _built = true;
        rebuildPages(content);
    } else if (content.currentIndex != _strip->currentIndex() || old.shown != content.shown) {
        _strip->toPage(content.currentIndex, mobile, content.tabAnimation == TabAnimation::fade);
    }
    layoutShell();
}

void HomePage::refreshSafeArea()
{
    const QMarginsF m = _safeArea;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The sidebar leaves out the side facing the pages, the pages the side
    // facing a shown sidebar; on the narrow layout the pages keep only the
    // top and the dock or bar only the bottom.
    _sidebarSafe->setValue(rtl ? QMarginsF(0, m.top(), m.right(), m.bottom())
                               : QMarginsF(m.left(), m.top(), 0, m.bottom()));
    QMarginsF pages = m;
    if (_content.mobile())
        pages = QMarginsF(0, m.top(), 0, 0);
    else if (rtl)
        pages.setRight(0);
    else
        pages.setLeft(0);
    _pageSafe->setValue(pages);
    _dockSafe->setValue(QMarginsF(0, 0, 0, m.bottom()));
    _barSafe->setValue(QMarginsF(0, 0, 0, m.bottom()));
}

void HomePage::setDocked(bool docked)
{
    _pagesDocked = docked;
    for (auto &[label, scope] : _docked) {
        if (scope)
            scope->setValue(docked);
    }
}

void HomePage::handleToPage(PageLabel label)
{
    action(shellActionProvider)->showPage(label);
}

void HomePage::handleSidebarToPage(int index)
{
    if (index < 0 || index >= _content.items.size())
        return;
    // Keyboard navigation stays on the sidebar while the page changes.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && !_sidebar->isAncestorOf(focused))
        focused = nullptr;
    handleToPage(_content.items[index].label);
    if (focused) {
        ui::FrameTicker::of(this).addPostFrameCallback([focused] {
            if (focused && focused->isVisible() && focused->focusPolicy() != Qt::NoFocus)
                focused->setFocus(Qt::OtherFocusReason);
        }, this);
    }
}

void HomePage::paintEvent(QPaintEvent *)
{
    if (_content.empty)
        return;
    QPainter painter(this);
    // The row shows the window's blur through while it is on; the shell
    // around the pages is always the surface.
    if (!_content.windowBlur)
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
    painter.fillRect(_pageArea->geometry(), look().color(&colour::ColorScheme::surface));
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _root->setGeometry(rect());
    layoutRow();
}

void HomePage::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // While a page covered this one, the sidebar's box may have moved with
    // no layout request reaching a hidden parent.
    layoutRow();
}

// The sidebar at the start edge as wide as its box asks (it moves while the
// rail expands or the sidebar shows), the page area filling the rest.
void HomePage::layoutRow()
{
    const int side = std::clamp(_sidebarBox->sizeHint().width(), 0, width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    _backdrop->setGeometry(rtl ? width() - side : 0, 0, side, height());
    _sidebarBox->setGeometry(0, 0, side, height());
    _pageArea->setGeometry(rtl ? 0 : side, 0, width() - side, height());
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _sidebarBox || watched == _backdrop) && event->type() == QEvent::LayoutRequest)
        layoutRow();
    if (event->type() == QEvent::Resize) {
        if (watched == _stack)
            layoutShell();
        if (watched == _pageArea && !_content.empty) {
            // After the frame: a layout may run while a part builds.
            ui::FrameTicker::of(this).addPostFrameCallback(
                [this] { action(shellActionProvider)->setPageAreaWidth(_pageArea->width()); }, this);
        }
    }
    return Screen::eventFilter(watched, event);
}

void HomePage::layoutShell()
{
    _strip->setGeometry(_stack->rect());
    // The dock floats over the bottom of the pages, full width.
    const int height = _dock->heightForWidth(_stack->width());
    _dock->setGeometry(0, _stack->height() - height, _stack->width(), height);
    _dock->raise();
}
