/*
 * Gathers three watched cells into one plain value and derives from it, without side effects, what
 * the page shows and what its next selection is. The view compares these values with its last ones
 * to decide what to rebuild, so the results depend on nothing but the arguments.
 */
#include "app/views/config/on_demand_content.h"

#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

OnDemandContent onDemandContent(cells::Ref &ref, const QString &selectionKey)
{
    return {.permission = ref.watch(locationPermissionsProvider),
            .ssids = ref.watch(excludeSSIDsProvider),
            .selection = ref.watch(itemsProvider(selectionKey))};
}

namespace ondemand {

QList<HeaderAction> headerActions(const OnDemandContent &content)
{
    if (content.selecting())
        return {HeaderAction::remove, HeaderAction::selectAll};
    return {HeaderAction::add};
}

QList<ExcludedSsidRowContent> rows(const OnDemandContent &content)
{
    QList<ExcludedSsidRowContent> out;
    const qsizetype count = content.ssids.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &ssid = content.ssids.at(i);
        // The position depends on the index and the count, so adding or removing an entry can
        // change a neighbour's row too.
        out.append({.ssid = ssid, .selected = content.selection.contains(ssid), .position = itemPositionOf(i, count)});
    }
    return out;
}

std::optional<QString> checkSsid(const QString &text, const QStringList &opened, const std::optional<QString> &editing,
                                 const AppLocalizations &texts)
{
    const QString label = QStringLiteral("SSID");
    if (text.isEmpty())
        return texts.emptyTip(label);
    // With "Home" and "Cafe" listed, editing "Home" accepts "Home" again but refuses "Cafe".
    if (opened.contains(text) && (!editing || text != *editing))
        return texts.existsTip(label);
    return std::nullopt;
}

QSet<QString> selectAllToggled(const QStringList &ssids, const QSet<QString> &selection)
{
    const QSet<QString> all(ssids.begin(), ssids.end());
    // A superset test: names left in the selection after they went from the list don't stop it
    // from counting as full.
    if (selection.contains(all))
        return {};
    return all;
}

QSet<QString> selectionToggled(const QSet<QString> &selection, const QString &ssid)
{
    QSet<QString> next = selection;
    // remove() reports whether the name was there, so one call both tests and takes it out.
    if (!next.remove(ssid))
        next.insert(ssid);
    return next;
}

QString authorizeLabel(WifiSsidPermission permission, const AppLocalizations &texts)
{
    return permission == WifiSsidPermission::granted ? texts.authorized() : texts.tapToAuthorize();
}

QStringList authorizeLabels(const AppLocalizations &texts)
{
    return {texts.authorized(), texts.tapToAuthorize()};
}

} // namespace ondemand
