/*
 * Shows the core's providers as titled sections of rows in a scaffold with one refresh action, and
 * keeps them in step with the cells. The first show starts a keyed watch: one callback hands the
 * current list to `apply`, which makes, updates or drops rows, and the other passes each row's
 * updating flag on by name. `apply` therefore has to fill `_items` before a flag can find its row.
 * `_items` and `_sections` hold guarded pointers, so a deleted widget reads as null. The refresh
 * action works on `_providers`, the list applied last.
 */
#include "app/views/proxies/providers_view.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/views/shared/providers/provider_commands.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <vector>

namespace providerspage {

// What the sections are made of: each title followed by its row names.
QList<QStringList> shapeOf(const ProvidersContent &content)
{
    QList<QStringList> shape;
    for (const ProvidersSectionContent &section : content.sections) {
        // The title leads the list, so a changed title counts as a new shape just as an added,
        // removed or reordered row does: a section "A" with rows p and q gives {A, p, q}.
        QStringList names{section.title};
        for (const ProviderRowContent &row : section.rows)
            names.append(row.name);
        shape.append(names);
    }
    return shape;
}

} // namespace providerspage

using namespace providerspage;

ProvidersView::ProvidersView(QWidget *parent, ProviderItemCommands commands)
    : Screen(parent)
    , _commands(std::move(commands))
{
    _column = new QWidget;
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(defaultProvidersView.sidePadding, 0, defaultProvidersView.sidePadding,
                               defaultProvidersView.bottomGap);
    column->setSpacing(0);
    // The stretch stays behind the sections, which `apply` inserts from index 0, and so keeps a
    // short list at the top.
    column->addStretch(1);
    _list = new ScrollView;
    _list->setWidget(_column);
    // The content of an empty provider list already carries the title and the tooltip, which the
    // scaffold needs before the first list is applied.
    _content = providersContent(currentAppLocalizations(), {});
    _frame = new CommonScaffold(this, _list, frameContent(_content));
}

// A sheet's content is made before it is placed in the window, so the cells
// are watched from the first show on: the list places the rows, and each
// row's updating flag is watched by a part of its own.
void ProvidersView::showEvent(QShowEvent *event)
{
    // A sheet can be shown more than once; the flag keeps a second show from adding a second
    // watch.
    if (!_watching) {
        _watching = true;
        watch().keyed<QString>(
            [this](cells::Ref &ref) {
                // The rows are made here, before their names are returned as the keys of the
                // per-row parts.
                apply(providersOf(ref));
                std::vector<QString> names;
                for (const ProvidersSectionContent &section : std::as_const(_content.sections))
                    for (const ProviderRowContent &row : section.rows)
                        names.push_back(row.name);
                return names;
            },
            [this](const QString &name, cells::Ref &ref) {
                // The row is looked up by name on each run rather than captured, because `apply`
                // may have deleted it since.
                if (ProviderItem *item = itemOf(name))
                    item->setUpdating(providerUpdating(ref, item->content().updatingKey));
            });
    }
    Screen::showEvent(event);
}

// The title and the one action; the update of all shows no busy state.
CommonScaffoldContent ProvidersView::frameContent(const ProvidersContent &content)
{
    CommonScaffoldContent frame;
    frame.title = content.title;
    IconButtonData update;
    update.glyph = AppGlyphs::refresh();
    update.tooltip = content.updateTooltip;
    // The press calls `updateAll`, which reads `_providers` at that moment, so the button needs no
    // new content when the list changes.
    update.onPressed = Callback<void()>([this] { updateAll(); });
    frame.barActions = {update};
    return frame;
}

ProviderItem *ProvidersView::itemOf(const QString &name) const
{
    // An unknown name gives an empty guarded pointer, which is returned as null.
    return _items.value(name);
}

QList<QWidget *> ProvidersView::sections() const
{
    QList<QWidget *> sections;
    for (const QPointer<QWidget> &section : _sections)
        if (section)
            sections.append(section);
    return sections;
}

void ProvidersView::apply(const QList<ExternalProvider> &providers)
{
    // `_applied` lets the first call through even when the list is empty, as it would otherwise
    // equal the initial `_providers`.
    if (_applied && providers == _providers)
        return;
    _applied = true;
    _providers = providers;
    const AppLocalizations &texts = currentAppLocalizations();
    ProvidersContent content = providersContent(texts, providers);
    if (content.title != _content.title || content.updateTooltip != _content.updateTooltip)
        _frame->setContent(frameContent(content));
    QHash<QString, ExternalProvider> byName;
    for (const ExternalProvider &provider : providers)
        byName.insert(provider.name, provider);

    // Rows that stay keep their probe; only a new shape builds new sections.
    QHash<QString, QPointer<ProviderItem>> items;
    for (const ProvidersSectionContent &section : content.sections) {
        for (const ProviderRowContent &row : section.rows) {
            const ExternalProvider &provider = byName[row.name];
            // Rows are matched by name, so a provider that moved or got new data keeps its widget
            // and is only handed the new values. A new row starts under `_column` and gets its
            // section below.
            ProviderItem *item = _items.value(row.name);
            if (item)
                item->setProvider(provider, row);
            else
                item = new ProviderItem(provider, row, _commands, _column);
            items.insert(row.name, item);
        }
    }
    const QList<QStringList> shape = shapeOf(content);
    _content = std::move(content);
    // With the same titles and names in the same order, the rows have taken their new values
    // already and the sections can stay.
    if (shape == _shape && items.size() == _items.size()) {
        _items = std::move(items);
        return;
    }
    _shape = shape;
    auto *column = static_cast<QVBoxLayout *>(_column->layout());
    QList<QPointer<QWidget>> old = std::move(_sections);
    _sections.clear();
    int index = 0;
    for (const ProvidersSectionContent &section : _content.sections) {
        QList<QWidget *> rows;
        for (const ProviderRowContent &row : section.rows)
            rows.append(items.value(row.name));
        QWidget *widget = generateSectionV3(rows, section.title);
        // The old sections are still in the layout here; inserting at 0, 1 and so on puts the new
        // ones ahead of them and of the stretch.
        column->insertWidget(index++, widget);
        _sections.append(widget);
    }
    for (const QPointer<ProviderItem> &item : std::as_const(_items))
        if (item && !items.contains(item->name()))
            delete item.data();
    // Old sections go last, after the kept rows were handed to new ones: deleting a widget deletes
    // its children too.
    for (const QPointer<QWidget> &section : old)
        delete section.data();
    // Replaced only now, since the loop above compares the old rows with the new map to find those
    // that are gone.
    _items = std::move(items);
    _list->relayout();
}

void ProvidersView::updateAll()
{
    // The task gets its own copy of the list, so a later `apply` does not change what this run
    // updates.
    cells::spawn(runUpdateAll(action(proxiesActionProvider), _providers),
                 QStringLiteral("update of all providers"));
}

// Static and with its arguments by value: they live in the coroutine's frame, so the update does
// not depend on the view staying alive.
QCoro::Task<> ProvidersView::runUpdateAll(std::shared_ptr<ProxiesAction> action, QList<ExternalProvider> providers)
{
    auto updating = updateAllProviders(std::move(action), std::move(providers));
    co_await std::move(updating);
}

void ProvidersView::placeList()
{
    QMargins margins = _column->layout()->contentsMargins();
    const int top = qRound(ui::contentTopPadding(_list));
    // A resize that leaves the padding as it was ends here, without another relayout.
    if (margins.top() == top)
        return;
    margins.setTop(top);
    _column->layout()->setContentsMargins(margins);
    _list->relayout();
}

void ProvidersView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The scaffold takes the new size before `placeList` asks for the top padding of the list
    // inside it.
    _frame->setGeometry(rect());
    placeList();
}

QCoro::Task<> showProvidersSheet(QWidget *context)
{
    auto showing = showExtend<bool>(context, [](QWidget *parent) { return makeScreen<ProvidersView>(parent); });
    co_await std::move(showing);
}
