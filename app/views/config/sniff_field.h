#pragma once

// The editor of one sniffer protocol key: a row with the protocol and its
// port count that opens the protocol's page. It is not a value field, so
// its writes never remove the key; only the remove control does.

#include "app/views/config/override_fields.h"
#include "app/views/config/sniff_content.h"

#include "app/widgets/core_options/config_item.h"

#include <QPointer>

// The protocol row: the label, "Default" or the port count on one line, the
// remove control leading; a tap opens the page `page` builds.
class SniffItem final : public ConfigItem<QStringList>
{
public:
    using PageBuilder = std::function<QWidget *(QWidget *parent)>;

    SniffItem(ConfigItemFields<QStringList> fields, PageBuilder page, QWidget *parent = nullptr);

protected:
    [[nodiscard]] ListItem *buildItem(const AppLocalizations &texts) override;

private:
    PageBuilder _page;
};

class SniffField final : public OverrideField<Sniffer>
{
public:
    SniffField(SnifferStore store, SnifferOverrideKey key);

    QWidget *build(OverrideModel<Sniffer> model, QWidget *removeControl, ConfigText label) override;
    void show(const Sniffer &model) override;
    // The protocol's empty entry: no ports, no destination setting.
    [[nodiscard]] Sniffer reset(const Sniffer &model, const Sniffer &defaults) const override;
    [[nodiscard]] bool isValueField() const override { return false; }

private:
    SnifferStore _store;
    SnifferOverrideKey _key;
    QPointer<SniffItem> _row;
};
