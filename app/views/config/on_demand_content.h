#pragma once

// What the on-demand page shows: the Wi-Fi names on which the app suspends
// itself, the page's selection of them and the permission to read the
// Wi-Fi name; and the pure rules of its header, rows, dialog and selection.

#include "app/enum/ui_enums.h"

#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

struct OnDemandContent
{
    WifiSsidPermission permission = WifiSsidPermission::denied;
    // In the user's order.
    QStringList ssids;
    QSet<QString> selection;

    [[nodiscard]] bool selecting() const { return !selection.isEmpty(); }

    friend bool operator==(const OnDemandContent &, const OnDemandContent &) = default;
};

// One row of the list.
struct ExcludedSsidRowContent
{
    QString ssid;
    bool selected = false;
    ItemPosition position = ItemPosition::startAndEnd;

    friend bool operator==(const ExcludedSsidRowContent &, const ExcludedSsidRowContent &) = default;
};

// `selectionKey` names the page's selection cell.
[[nodiscard]] OnDemandContent onDemandContent(cells::Ref &ref, const QString &selectionKey);

namespace ondemand {

// The header's actions: Add while nothing is selected, else Delete and
// Select all.
enum class HeaderAction { add, remove, selectAll };
[[nodiscard]] QList<HeaderAction> headerActions(const OnDemandContent &content);

[[nodiscard]] QList<ExcludedSsidRowContent> rows(const OnDemandContent &content);

// The dialog's check, against the list as it was when the dialog opened;
// `editing` is the SSID being edited. Exact comparison: no trimming, case
// counts.
[[nodiscard]] std::optional<QString> checkSsid(const QString &text, const QStringList &opened,
                                               const std::optional<QString> &editing, const AppLocalizations &texts);
inline constexpr int kSsidMaxLength = 32;

// Select all: none when every entry is selected, else every entry.
[[nodiscard]] QSet<QString> selectAllToggled(const QStringList &ssids, const QSet<QString> &selection);
// The selection with `ssid` added, or taken out when it was in.
[[nodiscard]] QSet<QString> selectionToggled(const QSet<QString> &selection, const QString &ssid);

// "Authorized" or "Tap to authorize".
[[nodiscard]] QString authorizeLabel(WifiSsidPermission permission, const AppLocalizations &texts);
// Both labels: the button is as wide as the wider.
[[nodiscard]] QStringList authorizeLabels(const AppLocalizations &texts);

} // namespace ondemand
