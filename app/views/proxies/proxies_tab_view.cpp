/*
 * Shows the proxy groups as a tab bar over pages, with an empty state in their place when there
 * are no tabs to show. Watched content enters through `setContent`, which refreshes the bar and
 * pages and then lets `tabsChanged` decide whether the tab controller must be replaced. `_tabs`
 * drives both the bar and the pages and is null until the first plan with a positive length. A tab
 * change stores the group's name through the proxies action.
 */
#include "app/views/proxies/proxies_tab_view.h"

#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/views/proxies/group_picker.h"
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/views/proxies/proxy_tab_pages.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/tabs/tab_controller.h"
#include "platform/cells/task.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPointer>
#include <QVBoxLayout>

ProxiesTabView::ProxiesTabView(QWidget *parent)
    : Screen(parent)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new ScrollableTabBar;
    _bar->setFixedHeight(int(defaultTabs.height));
    _bar->setOnTab([this](int index) {
        if (_tabs)
            _tabs->animateTo(index);
    });
    _bar->setOnMore([this] { showGroupPicker(); });
    _pages = new ProxyTabPages;
    layout->addWidget(_bar);
    layout->addWidget(_pages, 1);
    auto *body = new AppBarClearance(nullptr, column);

    const AppLocalizations &texts = currentAppLocalizations();
    auto *empty = new NullStatus(
        {.title = texts.nullTip(texts.proxies()), .illustration = NullStatusIllustration::proxies});
    // Starts out empty on its own, because a first content equal to the default one makes
    // `setContent` return before it sets any state.
    _switcher = new NullStatusSwitcher(empty, body, {.isEmpty = true}, false, this);

    // Comes last, as `setContent` uses the bar, the pages and the switcher.
    watch().part([this](cells::Ref &ref) { setContent(proxiesTabContent(ref)); });
}

ProxiesTabView::~ProxiesTabView() = default;

void ProxiesTabView::tabsChanged()
{
    // Compares the former names with the new ones, so `_names` may be overwritten only afterwards.
    const std::optional<TabControllerPlan> plan = tabControllerPlan(_names, _content.tabNames, _content.currentName);
    _names = _content.tabNames;
    if (_picker)
        _picker->setItems(groupPickerItems(_content.tabNames, _content.currentName));
    if (plan)
        updateTabController(plan->length, plan->index);
}

void ProxiesTabView::updateTabController(int length, int index)
{
    // Without tabs a former controller stays in place.
    if (length <= 0)
        return;
    if (_tabs) {
        _pages->setController(nullptr);
        // `deleteLater` keeps the old controller alive until the event loop runs again, so its
        // signals are cut now to keep them from reaching this view.
        disconnect(_tabs, nullptr, this, nullptr);
        _tabs->deleteLater();
    }
    _tabs = new TabController(ui::FrameTicker::of(this), length, index, this);
    // Reported by hand, since the signal is connected only after the controller has its starting
    // index.
    tabChanged(_tabs->index());
    connect(_tabs, &TabController::indexChanged, this, [this](int i) { tabChanged(i); });
    connect(_tabs, &TabController::positionChanged, this, [this] { refreshBar(); });
    _pages->setController(_tabs);
    // `setContent` refreshed before this controller existed, so the body and the bar's index are
    // worked out again.
    refresh();
}

void ProxiesTabView::tabChanged(int index)
{
    const std::optional<Group> group = groupAtTab(_content.groups, index);
    if (!group)
        return;
    // After the frame, and only while the view lives (the context).
    ui::FrameTicker::of(this).addPostFrameCallback(
        [this, name = group->name] { action(proxiesActionProvider)->updateCurrentGroupName(name); }, this);
}

void ProxiesTabView::setContent(ProxiesTabContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    // The pages get the new groups before `tabsChanged` can attach a controller of the new length.
    refresh();
    tabsChanged();
}

void ProxiesTabView::refresh()
{
    const ProxiesTabBody body = proxiesTabBody(_content, _tabs != nullptr);
    _switcher->setState({.isEmpty = body != ProxiesTabBody::tabs, .isSearching = _content.hasSearchTerms});
    _pages->setContent({.groups = _content.groups,
                        .cardType = _content.cardType,
                        .layout = _content.layout,
                        .profileId = _content.profileId});
    refreshBar();
}

// Also runs at every change of the tab position, so it renews the bar alone and leaves the pages
// untouched.
void ProxiesTabView::refreshBar()
{
    _bar->setContent({.labels = _content.tabNames,
                      .index = _tabs ? _tabs->index() : 0,
                      .position = _tabs ? _tabs->position() : 0,
                      .mobileView = _content.isMobileView});
}

void ProxiesTabView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _switcher->setGeometry(rect());
}

std::optional<Group> ProxiesTabView::currentGroup() const
{
    return _tabs ? groupAtTab(_content.groups, _tabs->index()) : std::nullopt;
}

QCoro::Task<> ProxiesTabView::delayTestCurrentGroup()
{
    const std::optional<Group> group = currentGroup();
    if (!group)
        co_return;
    // The local pointer keeps the action alive through the wait, and no member of the view is used
    // after it.
    const std::shared_ptr<ProxiesAction> proxies = action(proxiesActionProvider);
    co_await proxies->delayTestPageGroup(group->name);
}

bool ProxiesTabView::scrollToGroupSelected()
{
    const std::optional<Group> group = currentGroup();
    if (!group)
        return false;
    return page()->scrollToSelected(selectedNameOf(_content, group->name));
}

ProxyGroupView *ProxiesTabView::page() const
{
    return _pages->page();
}

int ProxiesTabView::columns() const
{
    return _pages->page()->columns();
}

bool ProxiesTabView::pickGroup(const QString &name)
{
    // A name that has left the tabs gives -1 and is refused, so the picker may offer an outdated
    // item without harm.
    const qsizetype index = _content.tabNames.indexOf(name);
    if (index < 0 || !_tabs)
        return false;
    _tabs->animateTo(int(index));
    action(proxiesActionProvider)->updateCurrentGroupName(name);
    return true;
}

void ProxiesTabView::showGroupPicker()
{
    // Turns null when the view is destroyed; the builder and the picker's handler both check it,
    // as either may be called later than this function.
    QPointer<ProxiesTabView> self(this);
    SheetBuilder builder = [self](QWidget *parent) -> QWidget * {
        auto *picker = new GroupPicker([self](const QString &name) { return self && self->pickGroup(name); }, parent);
        if (self) {
            picker->setItems(groupPickerItems(self->_content.tabNames, self->_content.currentName));
            // Remembered so that `tabsChanged` can renew the items while the picker is open.
            self->_picker = picker;
        }
        return picker;
    };
    cells::spawn(showSheet<bool>(this, std::move(builder)), QStringLiteral("group picker"));
}
