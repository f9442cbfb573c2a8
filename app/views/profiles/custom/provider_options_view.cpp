/*
 * Runs the options form of one provider over a working copy. Edits from the rows, the filters and
 * the sheets go through writer(); the watch part then picks up the changed options and refresh
 * brings the rows in line. Which rows exist is separate state: _shown is filled from the options
 * once, and after that changes only through addedOption and removeOption. The free coroutines hold
 * guarded pointers, because the view can be gone by the time a sheet closes.
 * showProxyProviderOptions is the entry point, which reads the stored options and opens the sheet
 * with a scope made from them.
 */
#include "app/views/profiles/custom/provider_options_view.h"

#include "app/views/shared/form/nested_form_sheet.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/l10n/l10n.h"
#include "app/actions/proxy_provider_options_action.h"
#include "app/providers/editor_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/custom/custom_form_actions.h"
#include "app/views/profiles/custom/members_section.h"
#include "app/views/profiles/custom/provider_rows.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"

#include <QVBoxLayout>

#include <any>

using provideroptions::OptionRowContent;
using provideroptions::OptionRowKind;
using provideroptions::ProviderOption;

namespace {

// Shares one list of entry keys with the option names from keyOf, so it must differ from all of
// them.
const QString kAddKey = QStringLiteral("add");

// A sub-page of the form's sheet closes itself with `result`; the sheet
// stays.
void closePage(QWidget *page, std::any result)
{
    ui::Navigator *navigator = ui::Navigator::of(page);
    // A navigator of sheet pages with something to pop loses just its top page. In the other cases
    // the fallback closes the page; `result` is still intact there, since the move above happens
    // only on the path that returns.
    if (navigator && navigator->isSheetPagesNavigator() && navigator->canPop()) {
        navigator->pop(std::move(result));
        return;
    }
    ui::safeNestedPop(page, std::move(result));
}

QString keyOf(ProviderOption option)
{
    // The key depends on the option alone, so a row keeps it when its value or its place in the
    // list changes.
    return enumName(option);
}

QList<form::SelectionSection<ProviderOption>> addSheetSections(const QList<ProviderOption> &shown)
{
    QList<form::SelectionSection<ProviderOption>> out;
    for (const provideroptions::AddSection &section : provideroptions::addSections(shown))
        out.append({.title = section.title, .items = section.options, .subtitleOf = {}});
    return out;
}

QCoro::Task<> runSave(QPointer<ProxyProviderOptionsView> self)
{
    // The pointer is null once the view is destroyed, and saving then does nothing.
    if (self)
        co_await self->save();
}

QCoro::Task<> runAddOptions(QPointer<ProxyProviderOptionsView> self)
{
    if (!self)
        co_return;
    cells::ProviderContainer *scope = &cells::containerOf(self.data());
    // A snapshot: the sections below are built from this list for as long as the sheet is open.
    // Picked options leave the sheet through removeSelected, not through a change to this list.
    const QList<ProviderOption> shown = self->shown();
    PagedSheetBuilder builder = [self, scope, shown](QWidget *parent, ScrollController *) -> QWidget * {
        using Sheet = form::SelectionSheet<ProviderOption>;
        Sheet::Params params{
            .title = currentAppLocalizations().addSettingEntry(),
            .sections = [shown](cells::Ref &) { return addSheetSections(shown); },
            .labelOf = [](const ProviderOption &option) { return provideroptions::labelOf(option); },
            .labelBuilder = {},
            .selectedOf = {},
            .onSelected =
                [self](const ProviderOption &option) {
                    // Each pick is applied right away, so several options can be added in one
                    // visit and the sheet's result has no use afterwards.
                    if (self)
                        self->addedOption(option);
                },
            .emptyText = std::nullopt,
            .status = {},
            // Each pick leaves the sheet; it closes after the last.
            .removeSelected = true,
            .container = scope,
        };
        return makeScreen<Sheet>(std::move(params), parent);
    };
    const std::optional<bool> done = co_await showInSheet<bool>(self.data(), std::move(builder));
    (void)done;
}

QCoro::Task<> runChooseIpVersion(QPointer<ProxyProviderOptionsView> self)
{
    if (!self)
        co_return;
    // The form's own container is handed to the sheet, so that selectedOf reads the working copy
    // under edit and marks its current version.
    cells::ProviderContainer *scope = &cells::containerOf(self.data());
    PagedSheetBuilder builder = [scope](QWidget *parent, ScrollController *) -> QWidget * {
        using Sheet = form::SelectionSheet<IpVersion>;
        // The page answers a pick by closing with it; it is known once made.
        auto page = std::make_shared<QPointer<QWidget>>();
        // onSelected has to be given to makeScreen before the page it closes exists. It therefore
        // captures a shared holder, which is filled once the page is made; the guarded pointer
        // inside turns null if the page is destroyed.
        Sheet::Params params{
            .title = currentAppLocalizations().ipVersion(),
            .sections =
                [](cells::Ref &) {
                    return QList<form::SelectionSection<IpVersion>>{
                        {.title = std::nullopt, .items = provideroptions::ipVersionItems(), .subtitleOf = {}}};
                },
            .labelOf = [](const IpVersion &version) { return provideroptions::ipVersionWord(version); },
            .labelBuilder = {},
            .selectedOf = [](cells::Ref &ref) -> std::optional<IpVersion> {
                return provideroptions::markedIpVersion(provideroptions::editedOptions(ref));
            },
            .onSelected =
                [page](const IpVersion &version) {
                    // The value is wrapped as an IpVersion, the type showInSheet is asked for
                    // below.
                    if (*page)
                        closePage(*page, std::any(version));
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = false,
            .container = scope,
        };
        QWidget *made = makeScreen<Sheet>(std::move(params), parent);
        *page = made;
        return made;
    };
    const std::optional<IpVersion> picked = co_await showInSheet<IpVersion>(self.data(), std::move(builder));
    // No value means that the sheet was closed without a pick, and the working copy stays as it
    // is. The view is checked again because it may have been destroyed during the wait.
    if (picked && self)
        self->setIpVersion(*picked);
}

} // namespace

ProxyProviderOptionsView::ProxyProviderOptionsView(QString name, qint64 profileId, QWidget *parent,
                                                   ScrollController *controller)
    : Screen(parent)
    , _name(std::move(name))
    , _profileId(profileId)
{
    // The view owns a controller only when it had to get one itself; one passed in is used but not
    // owned.
    if (!controller) {
        _ownController = sheetScrollController(parent);
        controller = _ownController.get();
    }
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 24), .spacing = 8});
    // The filters hand over a change as a function from options to options, which goes through the
    // same writer as the option rows.
    _filters = new ProxyProviderFiltersSliver(
        *this, [this](const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &change) {
            writer()->update(change);
        });
    column->add(_filters);
    _section = new AnimatedSection({}, currentAppLocalizations().options(), std::nullopt);
    column->add(_section);
    _scroll = new ScrollView(nullptr, controller);
    _scroll->setWidget(column);
    _scaffold = new CommonScaffold(
        this, new AppBarClearance(nullptr, _scroll),
        {.title = _name, .barActions = customFormActions([self = QPointer(this)] {
             cells::spawn(runSave(self), QStringLiteral("provider options save"));
         })});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // Gives the sheet the same save routine as the app bar button, so both ways of saving behave
    // alike.
    form::NestedFormSheetBase::bindSave(this, [self = QPointer(this)] { return runSave(self); });

    // Comes after the widgets are built, because refresh needs _section.
    watch().part([this](cells::Ref &ref) {
        _options = provideroptions::editedOptions(ref);
        // Done once only. Deriving _shown again after every edit would tie the rows to the values,
        // and a row could vanish while its field is being cleared.
        if (!_started) {
            // The rows of the options that are set, as the form opens.
            _started = true;
            _shown = provideroptions::shownIn(_options);
        }
        refresh();
    });
}

// Defined here because the header only declares ScrollController, and the unique_ptr needs the
// full type to delete it.
ProxyProviderOptionsView::~ProxyProviderOptionsView() = default;

std::shared_ptr<ProxyProviderOptionsAction> ProxyProviderOptionsView::writer()
{
    return action(proxyProviderOptionsActionProvider);
}

ProviderOptionRow *ProxyProviderOptionsView::rowOf(ProviderOption option) const
{
    // An option that never had a row yields an empty pointer, and a destroyed row a cleared one,
    // so both come out as null.
    return _rows.value(int(option)).data();
}

FormRow *ProxyProviderOptionsView::addRow() const
{
    // Asks the form content instead of testing _addRow, since that widget can still exist after
    // the last option got its row.
    return provideroptions::optionsForm(_shown, _options).canAdd ? _addRow.data() : nullptr;
}

ProviderOptionRow *ProxyProviderOptionsView::makeRow(const OptionRowContent &content)
{
    // The handlers outlive `content`, so they capture this copy.
    const ProviderOption option = content.option;
    ProviderOptionRowIntents intents{
        .onRemove = [this, option] { removeOption(option); },
        .onText = {},
        .onToggle =
            [this, option] {
                // The new value is computed from the options that update passes in, not from
                // _options, so the edit does not rest on what the row last displayed.
                writer()->update([option](const ProxyProviderOptions &o) { return provideroptions::toggled(option, o); });
            },
        .onChoose = [this] { cells::spawn(chooseIpVersion(), QStringLiteral("ip version")); },
    };
    // Numbers arrive as raw text and are handled by withNumber. The other branch serves text rows,
    // but toggle and choice rows are given its handler as well.
    if (content.kind == OptionRowKind::number) {
        intents.onText = [this, option](const QString &text) {
            writer()->update(
                [option, text](const ProxyProviderOptions &o) { return provideroptions::withNumber(option, text, o); });
        };
    } else {
        intents.onText = [this, option](const QString &text) {
            writer()->update(
                [option, text](const ProxyProviderOptions &o) { return provideroptions::withText(option, text, o); });
        };
    }
    return new ProviderOptionRow(content, std::move(intents));
}

void ProxyProviderOptionsView::refresh()
{
    const provideroptions::OptionsFormContent content = provideroptions::optionsForm(_shown, _options);
    QList<AnimatedEntry> entries;
    for (const OptionRowContent &row : content.rows) {
        // operator[] adds an empty pointer for an option seen for the first time, and the
        // assignment below fills that slot through the reference.
        QPointer<ProviderOptionRow> &made = _rows[int(row.option)];
        if (!made)
            made = makeRow(row);
        else
            made->setContent(row);
        entries.append({keyOf(row.option), made.data()});
    }
    if (content.canAdd) {
        // Made on first need and then reused; while every option has a row it is just left out of
        // the entries.
        if (!_addRow) {
            auto *add = new FormRow({.title = currentAppLocalizations().addSettingEntry()});
            // The button and the row around it start the same action, so a press on either opens
            // the add sheet.
            add->setLeading(new EntryButton(true, [this] { cells::spawn(addOptions(), QStringLiteral("add setting")); }));
            add->setOnPressed([this] { cells::spawn(addOptions(), QStringLiteral("add setting")); });
            _addRow = add;
        }
        entries.append({kAddKey, _addRow.data()});
    }
    _section->setChildren(std::move(entries));
}

void ProxyProviderOptionsView::removeOption(ProviderOption option)
{
    // The value and the row are two separate states, so both are changed here. _shown is not
    // watched, which is why refresh is called directly; the watch part would not run if the
    // working copy stayed the same.
    writer()->removeOption(option);
    _shown.removeAll(option);
    refresh();
}

void ProxyProviderOptionsView::addedOption(ProviderOption option)
{
    writer()->addOption(option);
    // Keeps _shown free of duplicates, which the count behind canAdd relies on, and in option
    // order.
    if (!_shown.contains(option))
        _shown = provideroptions::inOrder(_shown + QList<ProviderOption>{option});
    refresh();
}

void ProxyProviderOptionsView::setIpVersion(IpVersion version)
{
    // No refresh is needed: the set of rows stays the same and the new value comes back through
    // the watch part.
    writer()->setIpVersion(version);
}

QCoro::Task<> ProxyProviderOptionsView::addOptions()
{
    // The work is done in a free function with a guarded pointer, so that the coroutine does not
    // hold a bare `this` while the sheet is open.
    return runAddOptions(QPointer(this));
}

QCoro::Task<> ProxyProviderOptionsView::chooseIpVersion()
{
    return runChooseIpVersion(QPointer(this));
}

QCoro::Task<> ProxyProviderOptionsView::save()
{
    // No check runs first: every value the form takes is one the core reads.
    writer()->save(_profileId, _name);
    // Comes after the write, because the working copy belongs to the scope of the sheet being
    // closed.
    ui::safeNestedPop(this);
    co_return;
}

QCoro::Task<> showProxyProviderOptions(QWidget *context, qint64 profileId, QString name)
{
    // Read once, not watched: the form starts from the options as they are now, and later changes
    // to the profile do not flow into it.
    const std::optional<Profile> profile = cells::containerOf(context).read(profileProvider(profileId));
    const ProxyProviderOptions options = provideroptions::storedOptions(profile, name);
    std::function<ProxyProviderOptions(cells::Ref &)> valueOf = [](cells::Ref &ref) {
        return provideroptions::editedOptions(ref);
    };
    PagedSheetBuilder page = [name, profileId](QWidget *parent, ScrollController *controller) -> QWidget * {
        return makeScreen<ProxyProviderOptionsView>(name, profileId, parent, controller);
    };
    // The stored options go into the overrides of the sheet's scope, so edits stay in that scope
    // until save writes them to the profile.
    QList<cells::Override> scope = proxyProviderOptionsScope(options);
    co_await form::showNestedFormSheet<ProxyProviderOptions>(context, std::move(valueOf), std::move(page),
                                                             std::move(scope), profileId);
}
