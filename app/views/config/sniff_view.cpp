/*
 * Shows and edits the ports and the destination choice of one protocol entry. Data comes in
 * through the watched store: each new content is kept in the page and pushed into both rows. Edits
 * go the other way, from a row's callback to a setter and then as a change function to the
 * overrides action. The setters leave the page's own content alone, so a row's new value comes
 * back through the watch.
 */
#include "app/views/config/sniff_view.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/core_options/config_validators.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

SniffView::SniffView(SnifferStore store, SnifferOverrideKey key, QWidget *parent)
    : Screen(parent)
    , _store(std::move(store))
    , _key(key)
{
    // The subtitle reads the shown ports, so a language change rebuilds it
    // in the new language.
    _ports = new ConfigListEditItem(
        {.title = [](const AppLocalizations &t) { return t.ports(); },
         .subtitle = [this](const AppLocalizations &t) { return sniffPortsText(_content.ports, t); },
         .onChanged = [this](const QStringList &ports) { setPorts(ports); },
         .leading = nullptr},
        {.maxLength = 11,
         .itemValidator = [](const QString &item, const AppLocalizations &t) { return validatePortRange(item, t); }});
    // The label callback receives only the choice, so it looks up the current language by itself.
    _destination = new ConfigOptionsItem<SniffDestination>(
        {.title = [](const AppLocalizations &t) { return t.overrideDestination(); },
         .subtitle = {},
         .onChanged = [this](const SniffDestination &choice) { setDestination(choice); },
         .leading = nullptr},
        sniffDestinations(),
        [](const SniffDestination &choice) { return sniffDestinationLabel(choice, currentAppLocalizations()); });

    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    column->add(generateSectionV3({_ports, _destination}));
    auto *body = new ScrollView;
    body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, field(_key), new AppBarClearance(nullptr, body)));

    // Registered last because the callback sets values on both rows, which must exist by then.
    watch().part([this](cells::Ref &ref) { setContent(sniffContent(ref, _store, _key)); });
}

void SniffView::setContent(const SniffContent &content)
{
    // Stored before the rows are set, because the ports subtitle is computed from this member and
    // not from the row's value.
    _content = content;
    _ports->setValue(_content.ports);
    _destination->setValue(_content.destination);
}

void SniffView::setPorts(const QStringList &ports)
{
    updateEntry([ports](const SnifferConfig &entry) {
        return entry.copyWith([&](SnifferConfig &e) { e.ports = ports; });
    });
}

void SniffView::setDestination(SniffDestination destination)
{
    updateEntry([destination](const SnifferConfig &entry) {
        // Choosing inherit clears the optional, while disabled stores an explicit false.
        return entry.copyWith([&](SnifferConfig &e) { e.overrideDest = sniffDestinationValue(destination); });
    });
}

// Applies a change to one entry of the stored section; both setters go through here.
void SniffView::updateEntry(const std::function<SnifferConfig(const SnifferConfig &)> &change)
{
    const SnifferOverrideKey key = _key;
    const auto step = [key, &change](const SnifferOverridePair &pair) {
        // The change starts from the entry in the pair handed to the step, not from what the page
        // last showed, so a field the setter does not touch keeps its stored value. The keys pass
        // through unchanged: emptying the ports does not drop the protocol from the overrides.
        return SnifferOverridePair{.keys = pair.keys,
                                   .model = withSniff(pair.model, key, change(sniffOf(pair.model, key)))};
    };
    action(overridesActionProvider)->update<SnifferOverrideKey, Sniffer>(_store, step);
}
