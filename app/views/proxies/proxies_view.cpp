/*
 * Builds the proxies page as a scaffold around a holder widget whose layout shows one body, the
 * tab view or the list view. A watched part reads the page's content and passes it to
 * setContent(), which builds a new body only when the layout kind changes and then hands the frame
 * fresh texts, buttons and menu rows. Those buttons come back to the page's own methods, which
 * look up the current body at the moment of the press, so a swapped body needs no rewiring.
 */
#include "app/views/proxies/proxies_view.h"

#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/proxies_action.h"
#include "app/views/proxies/proxies_list_view.h"
#include "app/views/proxies/proxies_setting.h"
#include "app/views/proxies/proxies_tab_view.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QPointer>
#include <QVBoxLayout>

ProxiesView::ProxiesView(QWidget *parent)
    : Screen(parent)
{
    _holder = new QWidget;
    auto *layout = new QVBoxLayout(_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // One search state for the page's life: the frame ends search mode
    // whenever it is handed a different one.
    QPointer<ProxiesView> self(this);
    // Copies of this state go to the scaffold, so the handler holds a guarded pointer and does
    // nothing once the page is gone.
    _searchState = AppBarSearchState{.onSearch = Callback<void(const QString &)>([self](const QString &text) {
        if (self)
            self->onSearch(text);
    })};
    _frame = new CommonScaffold(
        this, _holder,
        {.titleOf = [] { return currentAppLocalizations().proxies(); }, .searchState = _searchState});
    // setContent() uses both _holder and _frame, so the part is registered only after they exist.
    watch().part([this](cells::Ref &ref) { setContent(proxiesPageContent(ref)); });
    // The frame's texts are the page's own: read again in a new language.
    onTexts([this] {
        // Before the first content there is only a default _content, which would give the frame
        // wrong buttons.
        if (_hasBody)
            refreshFrame();
    });
}

ProxiesTabView *ProxiesView::tabView() const
{
    return _tabView;
}

ProxiesListView *ProxiesView::listView() const
{
    return _listView;
}

void ProxiesView::setContent(ProxiesPageContent content)
{
    // Worked out before _content is overwritten, as it compares old with new. The first content
    // counts as a swap even when its isTab equals the default.
    const bool swap = !_hasBody || content.isTab != _content.isTab;
    if (_hasBody && content == _content)
        return;
    _content = content;
    if (swap)
        buildBody(_content.isTab);
    refreshFrame();
}

void ProxiesView::buildBody(bool isTab)
{
    if (_body) {
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    // A QPointer clears itself only when the object is destroyed, and deleteLater() puts that off
    // to the event loop. Cleared by hand, the pointers cannot lead a button to the hidden old body
    // meanwhile.
    _tabView = nullptr;
    _listView = nullptr;
    if (isTab) {
        _tabView = makeScreen<ProxiesTabView>(_holder);
        _body = _tabView;
    } else {
        _listView = makeScreen<ProxiesListView>(_holder);
        _body = _listView;
    }
    _holder->layout()->addWidget(_body);
    _body->show();
    _hasBody = true;
}

void ProxiesView::refreshFrame()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<ProxiesView> self(this);
    CommonScaffoldContent content;
    content.title = texts.proxies();
    content.isLoading = _content.isLoading;
    content.primaryAction = proxiesPrimaryAction(_content, texts, [self] {
        if (self)
            self->delayTest();
    });
    content.barActions = proxiesBarActions(_content, texts, [self] {
        if (self)
            self->scrollToSelected();
    });
    content.menuItems = proxiesMenuItems(
        _content, texts,
        [self] {
            if (self)
                self->openSettings();
        },
        [self] {
            if (self)
                self->openProviders();
        });
    content.searchState = _searchState;
    // The copy is taken before the move, which leaves `content` unspecified.
    _frameContent = content;
    _frame->setContent(std::move(content));
}

void ProxiesView::delayTest()
{
    if (_tabView)
        cells::spawn(_tabView->delayTestCurrentGroup(), QStringLiteral("proxies page delay test"));
}

void ProxiesView::scrollToSelected()
{
    if (_tabView)
        _tabView->scrollToGroupSelected();
}

void ProxiesView::openSettings()
{
    // The sheet's host may lie outside every tree that provides the cells
    // (a side sheet's box is built before it is placed): it gets the page's.
    cells::ProviderContainer *cells = &container();
    cells::spawn(showSheet<bool>(this,
                                 [cells](QWidget *parent) {
                                     // Provided before the sheet's page is built, so that widgets
                                     // made under `parent` can already find the cells.
                                     cells::provideContainer(parent, *cells);
                                     return ProxiesSetting::sheetPage(parent);
                                 }),
                 QStringLiteral("proxies settings"));
}

void ProxiesView::openProviders()
{
    routes::providers(this);
}

void ProxiesView::onSearch(const QString &text)
{
    action(proxiesActionProvider)->setQuery(text);
}

void ProxiesView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The frame is in no layout, so its size must follow the page's by hand.
    _frame->setGeometry(rect());
}
