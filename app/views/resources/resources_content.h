#pragma once

// What the resources page shows: the resources it lists (only the remote
// icon sets, rule providers and scripts, in stored order), the content of
// each row, the row menus, the keys whose updates make the Update button
// busy, and the checks of its two dialogs. Everything here only reads.

#include "app/enum/core_enums.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/file_info.h"
#include "app/models/icon_set.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"
#include "app/widgets/lists/resource_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AppLocalizations;
namespace cells {
class Ref;
} // namespace cells

// The listed resources of the three stored lists.
struct ResourceLists
{
    QList<IconSet> iconSets;
    QList<ClashProvider> ruleProviders;
    QList<Script> scripts;

    friend bool operator==(const ResourceLists &, const ResourceLists &) = default;
};

// The page's settings: the geodata addresses and the scheduled update.
struct ResourcesSettings
{
    GeoXUrl geoXUrl;
    bool autoUpdate = false;
    qint64 interval = 24;

    friend bool operator==(const ResourcesSettings &, const ResourcesSettings &) = default;
};

// What one row's file information stands at: the value read last (none:
// the file is missing or the read failed) and whether a read the row
// started still runs.
struct ResourceFileState
{
    std::optional<FileInfo> info;
    bool reading = false;

    friend bool operator==(const ResourceFileState &, const ResourceFileState &) = default;
};

namespace resources {

// The interval dialog takes whole hours up to this: the scheduled update
// works in seconds in a 64-bit number.
inline constexpr qint64 kMaxInterval = 2147483647;
inline constexpr int kGeoUrlMaxLength = 2048;

// The four geodata files in page order: MMDB, ASN, GEOIP, GEOSITE.
[[nodiscard]] QList<GeoResource> geoResources();
// The file's name in the home folder ("GEOIP.dat" for GEOIP).
[[nodiscard]] QString geoFileName(GeoResource resource);
// The row title: the value's name ("GEOIP").
[[nodiscard]] QString geoTitle(GeoResource resource);

// Keeps the icon sets and rule providers with a non-empty address and the
// scripts with an address set, each in stored order.
[[nodiscard]] ResourceLists listed(const QList<IconSet> &iconSets, const QList<ClashProvider> &ruleProviders,
                                   const QList<Script> &scripts);
// The four geodata keys, then one per listed icon set, rule provider and
// script.
[[nodiscard]] QStringList listedKeys(const ResourceLists &lists);
// Whether any listed resource updates: the Update button's loading state.
[[nodiscard]] bool anyUpdating(const ResourceLists &lists, const QSet<QString> &updatingKeys);

// A byte count as "1.5KB".
[[nodiscard]] QString sizeText(qint64 bytes);
// The menu of a row: Sync unless it updates, Edit when it edits, Copy link
// when it has a link.
[[nodiscard]] QList<ResourceItemAction> menu(bool updating, bool editable, bool hasLink);

// The rows. A geodata row edits only while its address is set.
[[nodiscard]] ResourceItemContent geoRow(GeoResource resource, const GeoXUrl &urls, const ResourceFileState &file,
                                         bool updating);
[[nodiscard]] ResourceItemContent iconSetRow(const IconSet &iconSet, bool updating);
[[nodiscard]] ResourceItemContent ruleProviderRow(const ClashProvider &provider, const ResourceFileState &file,
                                                  bool updating);
// The script's own update time, not its file's.
[[nodiscard]] ResourceItemContent scriptRow(const Script &script, const ResourceFileState &file, bool updating);
// The address a row copies; none without one.
[[nodiscard]] std::optional<QString> geoLink(GeoResource resource, const GeoXUrl &urls);

// The interval dialog's check of a typed text; none when it is accepted.
[[nodiscard]] std::optional<QString> checkInterval(const QString &text, const AppLocalizations &texts);
// The hours of an accepted text; none otherwise.
[[nodiscard]] std::optional<qint64> parseInterval(const QString &text);
// The geodata address dialog's check; none when it is accepted.
[[nodiscard]] std::optional<QString> checkGeoUrl(const QString &text, const AppLocalizations &texts);

} // namespace resources

// The listed resources once each of the three cells has a value; none
// before.
[[nodiscard]] std::optional<ResourceLists> resourceLists(cells::Ref &ref);
[[nodiscard]] ResourcesSettings resourcesSettings(cells::Ref &ref);
[[nodiscard]] QSet<QString> updatingKeys(cells::Ref &ref);
[[nodiscard]] bool isUpdating(cells::Ref &ref, const QString &key);
