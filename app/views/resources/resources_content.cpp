/*
 * Turns stored lists, settings and file states into rows, menus and dialog messages. The functions
 * in the namespace work only on the values they are given, while those at the end watch cells
 * through a Ref. resourceLists passes the loaded lists to listed, which picks the resources to
 * show; listedKeys names them for anyUpdating to look up among the running updates. Geodata, rule
 * provider and script rows share fileRow, while an icon set's row is built without a file state.
 */
#include "app/views/resources/resources_content.h"

#include "app/foundation/records/enum_table.h"
#include "app/foundation/text/number_helpers.h"
#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"
#include "app/providers/icon_sets.h"
#include "app/providers/scripts.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

namespace resources {

QList<GeoResource> geoResources()
{
    return {GeoResource::MMDB, GeoResource::ASN, GeoResource::GEOIP, GeoResource::GEOSITE};
}

QString geoFileName(GeoResource resource)
{
    switch (resource) {
    case GeoResource::MMDB:
        return QStringLiteral("GEOIP.metadb");
    case GeoResource::ASN:
        return QStringLiteral("ASN.mmdb");
    case GeoResource::GEOIP:
        return QStringLiteral("GEOIP.dat");
    case GeoResource::GEOSITE:
        return QStringLiteral("GEOSITE.dat");
    }
    // Reached only by a value outside the cases above.
    return {};
}

QString geoTitle(GeoResource resource)
{
    return enumName(resource);
}

ResourceLists listed(const QList<IconSet> &iconSets, const QList<ClashProvider> &ruleProviders,
                     const QList<Script> &scripts)
{
    ResourceLists lists;
    for (const IconSet &set : iconSets)
        if (!set.url.isEmpty())
            lists.iconSets.append(set);
    for (const ClashProvider &provider : ruleProviders)
        if (!provider.url.isEmpty())
            lists.ruleProviders.append(provider);
    // Only tests that the address is set: a script whose address is set but empty is listed,
    // though scriptRow gives it no Copy link.
    for (const Script &script : scripts)
        if (script.url)
            lists.scripts.append(script);
    return lists;
}

QStringList listedKeys(const ResourceLists &lists)
{
    QStringList keys;
    for (const GeoResource resource : geoResources())
        keys.append(updatingKey(resource));
    for (const IconSet &set : lists.iconSets)
        keys.append(set.updatingKey());
    for (const ClashProvider &provider : lists.ruleProviders)
        keys.append(provider.updatingKey());
    for (const Script &script : lists.scripts)
        keys.append(script.updatingKey());
    return keys;
}

bool anyUpdating(const ResourceLists &lists, const QSet<QString> &updatingKeys)
{
    if (updatingKeys.isEmpty())
        return false;
    // Going through the listed keys means that a running update of something not listed does not
    // count.
    const QStringList keys = listedKeys(lists);
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) { return updatingKeys.contains(key); });
}

QString sizeText(qint64 bytes)
{
    return NumExt::traffic(double(bytes)).show();
}

QList<ResourceItemAction> menu(bool updating, bool editable, bool hasLink)
{
    // An idle row with a link but no editing gets Sync and Copy link; an updating row with neither
    // gets an empty menu.
    QList<ResourceItemAction> entries;
    if (!updating)
        entries.append(ResourceItemAction::sync);
    if (editable)
        entries.append(ResourceItemAction::edit);
    if (hasLink)
        entries.append(ResourceItemAction::copyLink);
    return entries;
}

namespace {

// The parts a row with a file takes from its file information.
ResourceItemContent fileRow(const QString &title, bool hasLink, const ResourceFileState &file, bool updating,
                            bool editable)
{
    // Loading shows only while there is nothing to show yet: a repeated read keeps the last size
    // and time in view. With no information and no read running, the row has neither.
    ResourceItemContent row{.title = title,
                            .loading = file.reading && !file.info,
                            .updating = updating,
                            .menu = menu(updating, editable, hasLink)};
    if (file.info) {
        row.sizeText = sizeText(file.info->size);
        row.time = file.info->lastModified;
    }
    return row;
}

} // namespace

std::optional<QString> geoLink(GeoResource resource, const GeoXUrl &urls)
{
    // A missing address and an empty one both count as no link.
    const QString *url = urls.find(resource);
    if (!url || url->isEmpty())
        return std::nullopt;
    return *url;
}

ResourceItemContent geoRow(GeoResource resource, const GeoXUrl &urls, const ResourceFileState &file, bool updating)
{
    const bool hasLink = geoLink(resource, urls).has_value();
    // The link decides both Edit and Copy link, so without an address an idle row offers only
    // Sync.
    return fileRow(geoTitle(resource), hasLink, file, updating, hasLink);
}

ResourceItemContent iconSetRow(const IconSet &iconSet, bool updating)
{
    // The size text is the number of icons in the set, not a byte count.
    ResourceItemContent row{.title = iconSet.name,
                            .sizeText = NumExt::compact(double(iconSet.icons.size())),
                            .updating = updating,
                            .menu = menu(updating, false, !iconSet.url.isEmpty())};
    if (iconSet.lastUpdateTime.isValid())
        row.time = iconSet.lastUpdateTime;
    return row;
}

ResourceItemContent ruleProviderRow(const ClashProvider &provider, const ResourceFileState &file, bool updating)
{
    return fileRow(provider.label, !provider.url.isEmpty(), file, updating, false);
}

ResourceItemContent scriptRow(const Script &script, const ResourceFileState &file, bool updating)
{
    // The size still comes from the file; only the loading state and the time are replaced below.
    ResourceItemContent row = fileRow(script.label, script.url && !script.url->isEmpty(), file, updating, false);
    // The time of the script's last download, whatever its file says.
    row.loading = false;
    // An invalid time clears the row's time, so the file's modification time set by fileRow does
    // not show through.
    row.time = script.lastUpdateTime.isValid() ? std::optional(script.lastUpdateTime) : std::nullopt;
    return row;
}

std::optional<qint64> parseInterval(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed: " 12 " gives 12. An empty text, "1.5" and a number too
    // large for 64 bits fail the conversion, and "0" and "-3" fail the range. checkInterval
    // accepts exactly the same texts, and the two must stay in step.
    const qint64 hours = text.trimmed().toLongLong(&ok);
    if (!ok || hours <= 0 || hours > kMaxInterval)
        return std::nullopt;
    return hours;
}

std::optional<QString> checkInterval(const QString &text, const AppLocalizations &texts)
{
    const QString label = texts.resourceUpdateInterval();
    // Tested first, since an empty text would also fail the conversion and get the number tip.
    // After that, "abc" and 2147483648 get the number tip, while "0" and "-5" get the interval's
    // own tip.
    if (text.trimmed().isEmpty())
        return texts.emptyTip(label);
    bool ok = false;
    const qint64 hours = text.trimmed().toLongLong(&ok);
    // Past the largest interval the scheduled update's seconds overflow:
    // such a text is no number the dialog takes.
    if (!ok || hours > kMaxInterval)
        return texts.numberTip(label);
    if (hours <= 0)
        return texts.resourceUpdateIntervalTip();
    return std::nullopt;
}

std::optional<QString> checkGeoUrl(const QString &text, const AppLocalizations &texts)
{
    // Tested as typed, with no trimming: blanks alone are not empty here and go on to the address
    // check.
    if (text.isEmpty())
        return texts.emptyTip(QString()).trimmed();
    if (!StringExtension::isUrl(text))
        return texts.urlTip(QString()).trimmed();
    return std::nullopt;
}

} // namespace resources

std::optional<ResourceLists> resourceLists(cells::Ref &ref)
{
    // All three are watched before any return, so that a change in one is followed even while
    // another still loads.
    const cells::AsyncValue<QList<IconSet>> iconSets = ref.watch(iconSetsProvider);
    const cells::AsyncValue<QList<ClashProvider>> providers = ref.watch(clashProvidersProvider);
    const cells::AsyncValue<QList<Script>> scripts = ref.watch(scriptsProvider);
    // A list that failed to load counts as empty; one still loading holds
    // the page back.
    const auto ready = [](const auto &value) { return value.hasValue() || value.hasError(); };
    if (!ready(iconSets) || !ready(providers) || !ready(scripts))
        return std::nullopt;
    // Takes the value if there is one and an empty list if not. Past the test above, having no
    // value means the load failed.
    const auto valueOf = [](const auto &value) {
        return value.valueOrNull() ? *value.valueOrNull() : std::decay_t<decltype(*value.valueOrNull())>();
    };
    return resources::listed(valueOf(iconSets), valueOf(providers), valueOf(scripts));
}

ResourcesSettings resourcesSettings(cells::Ref &ref)
{
    // The fields are copied out of the referenced config, so the result can be kept and compared
    // on its own.
    const PatchClashConfig &config = ref.watch(patchClashConfigProvider);
    return {.geoXUrl = config.geoXUrl, .autoUpdate = config.geoAutoUpdate, .interval = config.geoUpdateInterval};
}

QSet<QString> updatingKeys(cells::Ref &ref)
{
    return ref.watch(updatingKeysProvider);
}

bool isUpdating(cells::Ref &ref, const QString &key)
{
    // Watches a cell for this one key, where updatingKeys watches the whole set.
    return ref.watch(isUpdatingProvider(key));
}
