/*
 * Works out what the custom proxies page shows from the proxy list, the search query and the
 * selected ids. The watching entry point reads the shared list and passes it to the plain one,
 * which the page can also call with a list it already holds after a change of query or selection.
 * The only state kept between calls is the cache of search texts, which the caller owns and passes
 * in. The remaining helpers compute new selections, a comparable form of the list and the texts
 * shown, without changing their input.
 */
#include "app/views/profiles/custom/custom_proxies_content.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_issue.h"
#include "app/foundation/text/message_lookup.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/state/custom_issues.h"

#include "platform/cells/cells.h"

namespace customproxies {

const QString &SearchTexts::textOf(const CustomProxy &proxy)
{
    auto it = _entries.find(proxy.id);
    // The id finds the entry, but the whole proxy must match as well: one edited under the same id
    // gets a new text, and the insert replaces the old entry. The reference returned is good only
    // until the cache next changes.
    if (it == _entries.end() || !(it->proxy == proxy)) {
        SearchFields fields;
        for (const QString &field : proxy.searchFields())
            fields.append(field);
        it = _entries.insert(proxy.id, Entry{proxy, SearchQuery::textOf(fields)});
    }
    return it->text;
}

void SearchTexts::retain(const QSet<qint64> &ids)
{
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = _entries.erase(it);
    }
}

PageContent customProxiesContentOf(const std::optional<QList<CustomProxy>> &proxies, const SearchQuery &query,
                                   const QSet<qint64> &selectedIds, SearchTexts &texts)
{
    PageContent out;
    out.loaded = proxies.has_value();
    if (proxies)
        out.proxies = *proxies;
    QSet<qint64> ids;
    for (const CustomProxy &proxy : std::as_const(out.proxies)) {
        // Collected before the query filters, so that a selected proxy hidden by the search still
        // counts as existing.
        ids.insert(proxy.id);
        // An empty query lets every proxy through and makes no search texts.
        if (query.isNotEmpty() && !query.matchesText(texts.textOf(proxy)))
            continue;
        out.visible.append(proxy);
        out.visibleIds.append(proxy.id);
    }
    // While loading, the set of ids is empty, and retaining it would throw away every cached text.
    if (out.loaded)
        texts.retain(ids);
    // With proxies 1, 2, 3 stored, only 1 visible and 1, 3, 9 selected, the live selection is 1
    // and 3 and its visible part is 1. If only 2 were visible, selecting would stay on while
    // delete would be off.
    for (const qint64 id : selectedIds) {
        if (ids.contains(id))
            out.selected.insert(id);
    }
    for (const qint64 id : std::as_const(out.visibleIds)) {
        if (out.selected.contains(id))
            out.visibleSelected.insert(id);
    }
    out.selecting = !out.selected.isEmpty();
    out.deleteEnabled = !out.visibleSelected.isEmpty();
    if (!out.loaded)
        out.body = Body::loading;
    else if (!out.visible.isEmpty())
        out.body = Body::rows;
    else
        out.body = query.isNotEmpty() ? Body::noResults : Body::empty;
    // A drag reports indexes of the visible rows, and these match the stored order only when no
    // query filters them.
    out.draggable = out.body == Body::rows && !query.isNotEmpty();
    return out;
}

PageContent customProxiesContent(cells::Ref &ref, const SearchQuery &query, const QSet<qint64> &selectedIds,
                                 SearchTexts &texts)
{
    const cells::AsyncValue<QList<CustomProxy>> proxies = ref.watch(customProxiesProvider);
    // The optional keeps a list that has not come apart from one that came empty: the first gives
    // the loading body, the second the empty one.
    std::optional<QList<CustomProxy>> list;
    if (const QList<CustomProxy> *held = proxies.valueOrNull())
        list = *held;
    return customProxiesContentOf(list, query, selectedIds, texts);
}

QString customProxyIssuesOf(cells::Ref &ref, qint64 id)
{
    const CustomIssues issues = ref.watch(customProxyListIssuesProvider).value(id);
    return customIssuesMessage(currentAppLocalizations(), issues);
}

ItemContent customProxyItemContent(cells::Ref &ref, const CustomProxy &proxy, bool selecting, bool selected,
                                   ItemPosition position)
{
    const QString name = proxy.name();
    return ItemContent{.id = proxy.id,
                       .name = name.isEmpty() ? QStringLiteral("-") : name,
                       .type = proxy.type(),
                       .issues = customProxyIssuesOf(ref, proxy.id),
                       .selecting = selecting,
                       .selected = selected,
                       .position = position};
}

QSet<qint64> selectAllOf(const QSet<qint64> &selected, const QList<qint64> &visibleIds)
{
    const QSet<qint64> visible(visibleIds.cbegin(), visibleIds.cend());
    // True when every visible id is selected. With 1 and 3 selected and 1 and 2 visible, the
    // result is 1 and 2; a second call with that result clears it. An empty visible list is
    // contained in any selection and gives none.
    if (selected.contains(visible))
        return {};
    return visible;
}

QSet<qint64> toggledOf(const QSet<qint64> &selected, qint64 id)
{
    QSet<qint64> out = selected;
    // remove reports whether the id was there, so one lookup decides: 2 toggled in {1, 2} leaves
    // {1}, and 3 toggled gives {1, 2, 3}.
    if (!out.remove(id))
        out.insert(id);
    return out;
}

QList<CustomProxy> appliedOf(const QList<CustomProxy> &proxies)
{
    QList<CustomProxy> out;
    out.reserve(proxies.size());
    // Taken by value on purpose: the options are cleared in the copy, and the caller's list keeps
    // them.
    for (CustomProxy proxy : proxies) {
        proxy.emptyOptions = {};
        out.append(std::move(proxy));
    }
    return out;
}

QString replaceQuestion(const QStringList &removed, const QStringList &added)
{
    const QString separator = QStringLiteral(", ");
    // Without additions a different message is used, which takes only the removed names. Removed A
    // and B with added C fill the other one with "A, B" and "C".
    if (added.isEmpty())
        return lookupMessage(QStringLiteral("proxiesRemovedTip"), {removed.join(separator)});
    return lookupMessage(QStringLiteral("proxiesReplacedTip"), {removed.join(separator), added.join(separator)});
}

} // namespace customproxies
