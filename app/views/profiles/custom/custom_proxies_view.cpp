/*
 * Shows the shared custom proxies as a list that can be searched, selected, reordered and edited.
 * The watcher and each change of query or selection work the same way: they compute the page's
 * content anew from the list, the query and the selected ids, then call refresh(), which updates
 * the app bar, the body and the rows. Rows read that content by index, so it must be set before
 * the refresh. Issue texts arrive through a watcher per proxy and are kept by id for the rows. The
 * first and the latest list seen are remembered, to decide on leaving whether the profile must be
 * applied again.
 */
#include "app/views/profiles/custom/custom_proxies_view.h"

#include "app/editor_schema/editor_schema.h"
#include "app/views/shared/form/list_editor_page.h"
#include "app/foundation/text/common_print.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/custom_proxies_action.h"
#include "app/providers/custom_proxies.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/providers/state/share_link_edit.h"
#include "app/views/profiles/custom/custom_proxy_item.h"
#include "app/views/profiles/custom/custom_quick_edit.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/screen_support/page_scopes.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/scope/scopes.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The list between its insets: 16 at the sides, the docked bars' inset plus
// 24 below.
class ProxiesColumn final : public ui::VStack
{
public:
    explicit ProxiesColumn(SuperSliverReorderableList *list)
        : VStack(nullptr, {.padding = QMargins(16, 0, 16, 24)})
    {
        add(list);
        // The inset is cut to a whole number before 24 is added: 56.7 gives a bottom padding of
        // 80.
        onScope<ui::BottomInsetScope>([this](double inset) { setPadding(QMargins(16, 0, 16, int(inset) + 24)); },
                                      0.0);
    }
};

} // namespace

CustomProxiesView::CustomProxiesView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    SuperSliverReorderableList::Options options;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    // A row that scrolls out shows the next proxy that scrolls in.
    options.reuseRow = [this](QWidget *row, int index) { return showRow(row, index); };
    // Starts with no rows; the first refresh sets the count from the content.
    _list = new SuperSliverReorderableList(
        [this](int index) { return buildRow(index); }, 0,
        [this](int from, int to) {
            // Checked again at the drop, since the content may have changed after the row was
            // made. The indexes are those of the visible rows and fit the stored order only while
            // no search filters it.
            if (_content.draggable)
                action(customProxiesActionProvider)->reorder(from, to);
        },
        options);
    // The scroll view gets a plain pointer, so the member must hold the controller for as long as
    // the view uses it.
    _controller = sheetScrollController(parent);
    _scroll = new ScrollView(nullptr, _controller.get());
    _scroll->setWidget(new ProxiesColumn(_list));

    auto *add = new Button(ButtonKind::tonal);
    add->setLabel(texts.add());
    add->setOnPressed([this] { cells::spawn(openForm(std::nullopt), u"custom proxy form"_s); });
    auto *empty = new NullStatus(
        {.title = texts.nullTip(texts.proxies()), .illustration = NullStatusIllustration::proxies}, add);
    _switcher = new NullStatusSwitcher(empty, _scroll, {.loading = true});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = texts.proxies()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // Going back first clears a selection and keeps the page open. The answer is true when nothing
    // was selected, or when the page is already gone.
    new ui::CommonPopScope(this, [self = QPointer<CustomProxiesView>(this)](QWidget *) -> QCoro::Task<bool> {
        co_return !self || !self->clearSelection();
    });

    // The query and the selection are plain members, not watched, so changing them does not run
    // this part; the methods that change them compute the content themselves.
    watch().part([this](cells::Ref &ref) {
        // Fetched once and kept, so that leaving() has it at hand without asking for it then.
        if (!_providersAction)
            _providersAction = action(clashProvidersActionProvider);
        _content = customproxies::customProxiesContent(ref, _query, _selectedIds, _searchTexts);
        // Only a list that has come counts as seen. Recording the empty one held while loading
        // would make it the starting point, and a visit without edits would look like a change.
        if (_content.loaded)
            seen(_content.proxies);
        refresh();
    });
    // One part per proxy: its issues' text.
    watch().keyed<qint64>(
        [](cells::Ref &ref) {
            std::vector<qint64> ids;
            const cells::AsyncValue<QList<CustomProxy>> list = ref.watch(customProxiesProvider);
            if (const QList<CustomProxy> *proxies = list.valueOrNull()) {
                ids.reserve(std::size_t(proxies->size()));
                for (const CustomProxy &proxy : *proxies)
                    ids.push_back(proxy.id);
            }
            return ids;
        },
        [this](const qint64 &id, cells::Ref &ref) {
            const QString issues = customproxies::customProxyIssuesOf(ref, id);
            // An unchanged text leaves the row alone.
            if (_issues.value(id) == issues)
                return;
            // Kept even when the proxy has no built row, because a row built or reused later takes
            // its issues from here.
            _issues.insert(id, issues);
            // Only this proxy's row, if it is built, takes its new issues.
            if (CustomProxyItem *row = rowOf(id)) {
                // A row may still be registered for a proxy that is no longer visible; its index
                // is then -1 and must not be used to read the list.
                if (const qsizetype at = _content.visibleIds.indexOf(id); at >= 0)
                    row->setContent(itemContentAt(int(at)));
            }
        });
}

CustomProxiesView::~CustomProxiesView() = default;

// Compares only the first and the latest list, so a change undone before leaving applies nothing.
// If no list ever came, both are empty and nothing runs.
void CustomProxiesView::leaving()
{
    // Leaving after the list changed applies the current profile again
    // when it names any proxy seen here.
    if (_providersAction && _initialProxies && _latestProxies &&
        customproxies::appliedOf(*_initialProxies) != customproxies::appliedOf(*_latestProxies)) {
        cells::spawn(_providersAction->applyIfProxiesNamed(_seenNames), u"custom proxies re-apply"_s);
    }
}

void CustomProxiesView::seen(const QList<CustomProxy> &proxies)
{
    // Names are added and not taken out: after A is renamed to B the set holds both, so a profile
    // that still names A is found too.
    for (const CustomProxy &proxy : proxies)
        _seenNames.insert(proxy.name());
    // The first list stays as the starting point for the whole visit, while the latest is replaced
    // each time.
    if (!_initialProxies)
        _initialProxies = proxies;
    _latestProxies = proxies;
}

// Null for an id without a built row, which is usual for proxies scrolled out of view.
CustomProxyItem *CustomProxiesView::rowOf(qint64 id) const
{
    return _rows.value(id).data();
}

// The index must lie within the visible proxies; the callers check it. Issues come from the kept
// texts rather than from a watched state, because rows are also filled while scrolling, outside a
// watcher.
customproxies::ItemContent CustomProxiesView::itemContentAt(int index) const
{
    const CustomProxy &proxy = _content.visible.at(index);
    const QString name = proxy.name();
    return customproxies::ItemContent{.id = proxy.id,
                                      .name = name.isEmpty() ? u"-"_s : name,
                                      .type = proxy.type(),
                                      .issues = _issues.value(proxy.id),
                                      .selecting = _content.selecting,
                                      .selected = _content.visibleSelected.contains(proxy.id),
                                      .position = itemPositionOf(qsizetype(index), qsizetype(_content.visible.size()))};
}

void CustomProxiesView::refresh()
{
    applyScaffold();
    switch (_content.body) {
    case customproxies::Body::loading:
        _switcher->setState({.loading = true});
        break;
    case customproxies::Body::empty:
        _switcher->setState({.loading = false, .isEmpty = true});
        break;
    case customproxies::Body::noResults:
        _switcher->setState({.loading = false, .isEmpty = true, .isSearching = true});
        break;
    case customproxies::Body::rows:
        _switcher->setState({.loading = false});
        break;
    }
    // The rows are built again: their order, drag or count may have changed.
    _rows.clear();
    // The same count needs an explicit reload: a reorder, or one proxy replaced by another, would
    // otherwise leave old rows standing. The map of rows is emptied before this, since building
    // the rows fills it again.
    if (_list->itemCount() != int(_content.visible.size()))
        _list->setItemCount(int(_content.visible.size()));
    else
        _list->reload();
}

void CustomProxiesView::applyScaffold()
{
    // The bar depends only on these two values, so a refresh caused by typing in the search does
    // not set it again.
    const auto applied = std::make_tuple(_content.selecting, _content.deleteEnabled);
    if (_applied == applied)
        return;
    _applied = applied;
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent content{.title = texts.proxies()};
    // With a selection that the search hides entirely, the selection bar still shows, but its
    // delete action is disabled.
    if (_content.selecting) {
        content.selectionActions = form::selectionBarActions(
            _content.deleteEnabled, [this] { cells::spawn(deleteSelected(), u"deleting custom proxies"_s); }, [this] { selectAll(); });
    } else {
        content.actions = {new form::ListEditorAddAction(
            [this] { cells::spawn(openForm(std::nullopt), u"custom proxy form"_s); },
            [this] { cells::spawn(quickEdit(), u"custom proxies quick edit"_s); }, {})};
    }
    // Set in both cases, so that searching goes on working while proxies are selected.
    content.searchState = AppBarSearchState{
        .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })};
    _scaffold->setContent(std::move(content));
}

QWidget *CustomProxiesView::buildRow(int index)
{
    // An index past the visible proxies gets a blank widget instead of a read beyond the list.
    if (index < 0 || index >= _content.visible.size())
        return new QWidget;
    // The callbacks work with the id and not the index, because a reused row shows different
    // proxies over time. A tap looks the proxy up in the list of that moment, so the form gets its
    // current value, and nothing opens if it is gone.
    auto *row = new CustomProxyItem([this](qint64 id) { toggle(id); },
                                    [this](qint64 id) {
                                        for (const CustomProxy &proxy : std::as_const(_content.proxies)) {
                                            if (proxy.id == id) {
                                                cells::spawn(openForm(proxy), u"custom proxy form"_s);
                                                return;
                                            }
                                        }
                                    });
    (void)showRow(row, index);
    // Rows built while a search filters the list cannot start a drag.
    if (_content.draggable)
        new DragStartListener(row, DragStartListener::Kind::delayed);
    return row;
}

bool CustomProxiesView::showRow(QWidget *widget, int index)
{
    // Gives null for a widget of another kind, such as the blank one made for a bad index; the
    // false returned says that it was not filled.
    auto *row = dynamic_cast<CustomProxyItem *>(widget);
    if (!row || index < 0 || index >= _content.visible.size())
        return false;
    // The row gives up the id it showed before, but only if the map still points to this row. When
    // a row goes from proxy 5 to 8, entry 5 is removed, unless another row has taken 5 over in the
    // meantime; that entry must stay.
    if (const qint64 before = row->content().id; _rows.value(before) == row)
        _rows.remove(before);
    const customproxies::ItemContent content = itemContentAt(index);
    row->setObjectName(QString::number(content.id));
    row->setContent(content);
    _rows.insert(content.id, row);
    return true;
}

void CustomProxiesView::setQuery(const QString &text)
{
    SearchQuery next(text);
    // The same query again would rebuild the rows for nothing.
    if (next == _query)
        return;
    _query = std::move(next);
    // The held list is empty while loading too, so it is passed on only once loaded; otherwise a
    // search typed early would show the page as having no proxies.
    _content = customproxies::customProxiesContentOf(
        _content.loaded ? std::optional<QList<CustomProxy>>(_content.proxies) : std::nullopt, _query, _selectedIds,
        _searchTexts);
    refresh();
}

void CustomProxiesView::toggle(qint64 id)
{
    // The selected ids may include proxies deleted since; the content computed next leaves those
    // out of the live selection.
    _selectedIds = customproxies::toggledOf(_selectedIds, id);
    _content = customproxies::customProxiesContentOf(
        _content.loaded ? std::optional<QList<CustomProxy>>(_content.proxies) : std::nullopt, _query, _selectedIds,
        _searchTexts);
    refresh();
}

void CustomProxiesView::selectAll()
{
    // Starts from the live selection rather than the raw ids, so ids of deleted proxies have no
    // part in it.
    _selectedIds = customproxies::selectAllOf(_content.selected, _content.visibleIds);
    _content = customproxies::customProxiesContentOf(
        _content.loaded ? std::optional<QList<CustomProxy>>(_content.proxies) : std::nullopt, _query, _selectedIds,
        _searchTexts);
    refresh();
}

bool CustomProxiesView::clearSelection()
{
    // Judged by the live selection: ids of deleted proxies alone do not count, and going back then
    // closes the page at once. The result tells the pop scope whether something was cleared.
    if (!_content.selecting)
        return false;
    _selectedIds.clear();
    _content = customproxies::customProxiesContentOf(
        _content.loaded ? std::optional<QList<CustomProxy>>(_content.proxies) : std::nullopt, _query, _selectedIds,
        _searchTexts);
    refresh();
    return true;
}

QCoro::Task<> CustomProxiesView::deleteSelected()
{
    // The page may be destroyed during either wait below, so it is checked through this pointer
    // before its members are used again.
    QPointer<CustomProxiesView> self(this);
    // Ids and remainder are fixed before the first wait, so the deletion covers what the question
    // was about even if the selection changes meanwhile. With 1, 2, 3 selected and a search
    // showing 1 and 2, those two are deleted and 3 stays selected.
    const QList<qint64> toDelete(_content.visibleSelected.cbegin(), _content.visibleSelected.cend());
    if (toDelete.isEmpty())
        co_return;
    const QSet<qint64> keep = _content.selected - _content.visibleSelected;
    const AppLocalizations &texts = currentAppLocalizations();
    const std::shared_ptr<CustomProxiesAction> proxies = action(customProxiesActionProvider);
    const QString text = co_await proxies->deleteMessage(toDelete, texts.deleteMultipTip(texts.proxies()));
    if (!self || !self->isVisible())
        co_return;
    MessageDialog question{.text = text, .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // Only a clear yes goes on; a dialog closed without an answer gives an empty optional, which
    // is not equal to true either.
    if (!self || answer != true || !self->isVisible())
        co_return;
    proxies->deleteProxies(toDelete);
    // Replaces the selection with the remainder worked out at the start, so a change made while
    // the dialog was open is lost.
    self->_selectedIds = keep;
    self->_content = customproxies::customProxiesContentOf(self->_content.proxies, self->_query, self->_selectedIds,
                                                           self->_searchTexts);
    self->refresh();
}

// No proxy opens the form for a new one. The argument is taken by value, so it belongs to the
// coroutine and not to the caller.
QCoro::Task<> CustomProxiesView::openForm(std::optional<CustomProxy> proxy)
{
    QCoro::Task<> opening = routeTable().customProfile.customProxyForm(this, std::move(proxy));
    co_await std::move(opening);
}

QCoro::Task<> CustomProxiesView::quickEdit()
{
    if (!_content.loaded)
        co_return;
    QPointer<CustomProxiesView> self(this);
    // One snapshot serves the export and the later apply, so the edited links are applied against
    // the list they came from, even if the shared list changes while the editor is open.
    const QList<CustomProxy> proxies = _content.proxies;
    const std::shared_ptr<CustomProxiesAction> proxiesAction = action(customProxiesActionProvider);
    QStringList links;
    std::optional<QString> failure;
    try {
        links = co_await proxiesAction->exportLinks(proxies);
    } catch (...) {
        // A coroutine cannot wait inside a catch block, so the error is kept as text here and its
        // dialog is shown after the block.
        failure = compactError(std::current_exception());
    }
    // The export may outlast the page; nothing of it is used past this point unless it still
    // exists.
    if (!self)
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    if (failure) {
        MessageDialog message{.text = *failure, .title = texts.tip(), .cancelable = false};
        (void)co_await showMessageDialog(std::move(message));
        co_return;
    }
    // The captures are copies because this runs after the lines above are done. As a coroutine it
    // reads them from the lambda object itself, which must therefore live until the returned task
    // ends.
    QuickEditApply apply = [proxiesAction, proxies, links](const QString &text) -> QCoro::Task<> {
        CustomProxiesReplaceConfirm confirm = [](QStringList removed, QStringList added) -> QCoro::Task<bool> {
            const AppLocalizations &t = currentAppLocalizations();
            MessageDialog question{.text = customproxies::replaceQuestion(removed, added), .title = t.tip()};
            const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
            // Closing the question without an answer counts as a no, and the proxies are not
            // replaced.
            co_return answer == true;
        };
        const bool applied = co_await proxiesAction->applyLinks(text, proxies, links, std::move(confirm));
        // A refused replacement ends in an exception, so that the caller can tell it from an apply
        // that went through.
        if (!applied)
            throw QuickEditCancelled();
    };
    // The editor opens with the text of the same links that the apply step gets as its starting
    // point.
    co_await showCustomQuickEdit(this, std::move(apply), ShareLinkEdit::textOf(links), texts.shareLinksInvalid(),
                                 EditorSchema::shareLinks, texts.proxies());
}
