/*
 * Connects one protocol key to the override list through a row that shows the port count and opens
 * the protocol's page. The field creates the row in build, and show then refreshes it from each
 * model it is given. The row edits nothing itself, so its change callback is empty.
 */
#include "app/views/config/sniff_field.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/sniff_view.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/look/look_styles.h"

SniffItem::SniffItem(ConfigItemFields<QStringList> fields, PageBuilder page, QWidget *parent)
    : ConfigItem(std::move(fields), parent)
    , _page(std::move(page))
{
}

ListItem *SniffItem::buildItem(const AppLocalizations &texts)
{
    // One line, cut with an ellipsis.
    auto *subtitle = new RowText(sniffPortsText(*value(), texts), &BuildContextExtension::listSubtitleStyle, 1, true);
    // The page callback may run after the row is gone; the guarded pointer then yields null
    // instead of a dangling parent.
    QPointer<SniffItem> self(this);
    const PageBuilder page = _page;
    return ListItem::open(
        RowText::title(titleText(texts)), [self, page]() -> QWidget * { return page(self.data()); },
        {.onChanged = {}}, takeLeading(), subtitle);
}

SniffField::SniffField(SnifferStore store, SnifferOverrideKey key)
    : _store(std::move(store))
    , _key(key)
{
}

QWidget *SniffField::build(OverrideModel<Sniffer>, QWidget *removeControl, ConfigText label)
{
    // The page writes the entry itself, through the same store as the list.
    _row = new SniffItem({.title = std::move(label), .subtitle = {}, .onChanged = {}, .leading = removeControl},
                         [store = _store, key = _key](QWidget *parent) -> QWidget * {
                             // Store and key are captured by copy, so building the page does not
                             // depend on the field still existing.
                             return makeScreen<SniffView>(store, key, parent);
                         });
    return _row;
}

void SniffField::show(const Sniffer &model)
{
    // Null before build has run and again once the row is destroyed.
    if (_row)
        _row->setValue(QStringList(sniffOf(model, _key).ports));
}

Sniffer SniffField::reset(const Sniffer &model, const Sniffer &defaults) const
{
    // Takes only this key's entry from the defaults and leaves the rest of the model as it was.
    return withSniff(model, _key, sniffOf(defaults, _key));
}
