/*
 * Turns the core's provider list into the titles, rows and menu entries that the sheet shows.
 * `providersContent` filters the list once per type through `section`, which builds each row with
 * `providerRowContent`. The menu functions combine a provider with the result of its file probe
 * and its updating flag. Apart from the two cell reads at the end, results depend only on the
 * arguments.
 */
#include "app/views/shared/providers/providers_content.h"

#include "app/foundation/text/number_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"

#include "platform/cells/cells.h"

#include <QTimeZone>

namespace providerscontent {

// Compared exactly, including case. The proxy type also picks the wording of the count, so a row
// of any other type is counted in rules.
const QString kProxyType = QStringLiteral("Proxy");
const QString kRuleType = QStringLiteral("Rule");

ProvidersSectionContent section(const AppLocalizations &texts, const QList<ExternalProvider> &providers,
                                const QString &type, QString title)
{
    // Rows are built in a second pass because a position needs the section's final size: in Proxy,
    // Rule, Proxy, the last provider is item 1 of 2, not 2 of 3. The pointers refer into
    // `providers`, which stays unchanged during the call.
    QList<const ExternalProvider *> chosen;
    for (const ExternalProvider &provider : providers) {
        if (provider.type == type)
            chosen.append(&provider);
    }
    ProvidersSectionContent out{std::move(title), {}};
    out.rows.reserve(chosen.size());
    for (qsizetype i = 0; i < chosen.size(); ++i)
        out.rows.append(providerRowContent(texts, *chosen[i], itemPositionOf(i, chosen.size())));
    return out;
}

} // namespace providerscontent

ProviderRowContent providerRowContent(const AppLocalizations &texts, const ExternalProvider &provider,
                                      ItemPosition position)
{
    ProviderRowContent row;
    row.name = provider.name;
    if (provider.subscriptionInfo)
        row.expire = provider.subscriptionInfo->expireDate();
    const QString countText = NumExt::compact(static_cast<double>(provider.count));
    row.subtitle = provider.type == providerscontent::kProxyType ? texts.proxiesCount(provider.count, countText)
                                                                 : texts.rulesCount(provider.count, countText);
    // A provider the core never loaded (its download failed) reports no
    // time or the epoch: the row says so with the time text's "Unknown"
    // instead of leaving its place empty.
    row.updateAt = provider.updateAt.isValid() && provider.updateAt.toMSecsSinceEpoch() > 0
                       ? provider.updateAt
                       : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    row.updatingKey = provider.updatingKey();
    row.position = position;
    return row;
}

ProvidersContent providersContent(const AppLocalizations &texts, const QList<ExternalProvider> &providers)
{
    ProvidersContent content;
    content.title = texts.providers();
    content.updateTooltip = texts.update();
    // `section` is a copy because the elements of a braced list are const and could not be moved
    // from.
    for (auto section : {providerscontent::section(texts, providers, providerscontent::kProxyType, texts.proxies()),
                         providerscontent::section(texts, providers, providerscontent::kRuleType, texts.rules())}) {
        if (!section.rows.isEmpty())
            content.sections.append(std::move(section));
    }
    return content;
}

bool providerSyncable(const ExternalProvider &provider, bool hasRemote)
{
    // Before the first probe ends `hasRemote` is false, so until then only an HTTP provider can be
    // synced.
    return provider.vehicleType == u"HTTP" || hasRemote;
}

// A downloaded rule set without a subscription gives Preview, Upload, Sync; a binary local file
// without a stored remote gives only Upload.
QList<ProviderMenuEntry> providerMenuEntries(const ExternalProvider &provider, ProviderFile kind, bool hasRemote,
                                             bool updating)
{
    if (updating)
        return {};
    QList<ProviderMenuEntry> entries;
    if (kind == ProviderFile::text)
        entries.append(ProviderMenuEntry::edit);
    if (kind == ProviderFile::ruleSet)
        entries.append(ProviderMenuEntry::preview);
    entries.append(ProviderMenuEntry::upload);
    if (providerSyncable(provider, hasRemote))
        entries.append(ProviderMenuEntry::sync);
    if (provider.subscriptionInfo && provider.subscriptionInfo->total > 0)
        entries.append(ProviderMenuEntry::subscriptionInfo);
    return entries;
}

bool providerOpensOnPress(ProviderFile kind, bool updating)
{
    // A row counts as binary until its first probe is stored, so a press does nothing before that.
    return !updating && kind != ProviderFile::binary;
}

QString providerMenuLabel(const AppLocalizations &texts, ProviderMenuEntry entry)
{
    switch (entry) {
    case ProviderMenuEntry::edit:
        return texts.edit();
    case ProviderMenuEntry::preview:
        return texts.preview();
    case ProviderMenuEntry::upload:
        return texts.upload();
    case ProviderMenuEntry::sync:
        return texts.sync();
    case ProviderMenuEntry::subscriptionInfo:
        return texts.subscriptionInfo();
    }
    // Only a value outside the enum gets here, and it yields an empty label.
    return {};
}

QList<ExternalProvider> providersOf(cells::Ref &ref)
{
    return ref.watch(providersProvider);
}

bool providerUpdating(cells::Ref &ref, const QString &updatingKey)
{
    // Watches the flag of this one key, which is the row's `updatingKey`.
    return ref.watch(isUpdatingProvider(updatingKey));
}
