#pragma once

// The DNS section as override entries: the 31 keys with their sections,
// labels, descriptions and editors, and the two forms' entry sets (the general
// settings' nine keys, and every key of one profile with the quick edit).

#include "app/views/config/override_fields.h"
#include "app/widgets/lists/edit_view.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

using DnsOverrideSpec = OverrideSpec<DnsOverrideKey, Dns>;

// The section title of a key: "Options", "Fake-IP", "Nameserver" or
// "Fallback filter".
[[nodiscard]] QString dnsKeySection(DnsOverrideKey key, const AppLocalizations &texts);
[[nodiscard]] QString dnsKeyLabel(DnsOverrideKey key, const AppLocalizations &texts);
// The four keys with an explanation; none for the others.
[[nodiscard]] std::optional<QString> dnsKeyDescription(DnsOverrideKey key, const AppLocalizations &texts);
// "normal", "fake-ip", "redir-host", "hosts".
[[nodiscard]] QString enhancedModeValue(DnsMode mode);
// The key's editor.
[[nodiscard]] std::unique_ptr<OverrideField<Dns>> dnsField(DnsOverrideKey key);

// Every key in declared order, and the nine the general form offers.
[[nodiscard]] const QList<DnsOverrideKey> &allDnsKeys();
[[nodiscard]] const QList<DnsOverrideKey> &globalDnsKeys();

[[nodiscard]] DnsOverrideSpec globalDnsSpec();
[[nodiscard]] DnsOverrideSpec profileDnsSpec(qint64 profileId);

// The row of a policy map: "None" or the entry count; it opens the map
// editor and writes a map that differs from the current one, order not
// counting.
class PolicyOverrideItem final : public ConfigItem<TextMap>
{
public:
    explicit PolicyOverrideItem(ConfigItemFields<TextMap> fields, QWidget *parent = nullptr);

    // What the row does with the map page's result.
    void apply(const std::any &result);
    [[nodiscard]] static QString subtitleFor(const AppLocalizations &texts, const TextMap &value);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;
};
