#pragma once

// What the providers sheet shows: the core's proxy providers and rule
// providers as two sections of row content, a pure function of the cell's
// list and the loaded language; and the reads of that list and of each
// row's updating flag.

#include "app/enum/ui_enums.h"
#include "app/models/core_results.h"
#include "app/views/shared/providers/provider_file.h"
#include "app/widgets/proxy/provider_row.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
}

// The core's providers, as the sheet shows them.
[[nodiscard]] QList<ExternalProvider> providersOf(cells::Ref &ref);
// Whether the provider under `updatingKey` is being updated.
[[nodiscard]] bool providerUpdating(cells::Ref &ref, const QString &updatingKey);

struct ProvidersSectionContent
{
    QString title;
    QList<ProviderRowContent> rows;

    friend bool operator==(const ProvidersSectionContent &, const ProvidersSectionContent &) = default;
};

struct ProvidersContent
{
    QString title;
    QString updateTooltip;
    // Proxies, then Rules; a section without rows is left out.
    QList<ProvidersSectionContent> sections;

    friend bool operator==(const ProvidersContent &, const ProvidersContent &) = default;
};

// The row of one provider: "1 proxy" or "<compact count> proxies" for the
// type "Proxy", the rule forms for every other type.
[[nodiscard]] ProviderRowContent providerRowContent(const AppLocalizations &texts, const ExternalProvider &provider,
                                                    ItemPosition position = ItemPosition::startAndEnd);

// The rows of the types "Proxy" and "Rule" in the list's order; every other
// type is left out.
[[nodiscard]] ProvidersContent providersContent(const AppLocalizations &texts,
                                                const QList<ExternalProvider> &providers);

// The entries of a row's context menu, in their order.
enum class ProviderMenuEntry { edit, preview, upload, sync, subscriptionInfo };

// Whether the provider can be updated from its source: a download, or a
// file behind which a stored remote rule provider was found.
[[nodiscard]] bool providerSyncable(const ExternalProvider &provider, bool hasRemote);

// The row's menu for a file of `kind`: Edit for text, Preview for a rule
// set, Upload always, Sync when syncable, Subscription info when the
// subscription has a total above 0. None while the provider updates.
[[nodiscard]] QList<ProviderMenuEntry> providerMenuEntries(const ExternalProvider &provider, ProviderFile kind,
                                                           bool hasRemote, bool updating);

// Whether a press on the row opens the preview: never while updating, nor
// for a binary file (which a path outside the core's folder also is).
[[nodiscard]] bool providerOpensOnPress(ProviderFile kind, bool updating);

[[nodiscard]] QString providerMenuLabel(const AppLocalizations &texts, ProviderMenuEntry entry);
