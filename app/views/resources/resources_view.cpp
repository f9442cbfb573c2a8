/*
 * Shows the page from three watches: the settings, the keys of running updates and the stored
 * lists. New lists first land in _latest; load() runs once, reads the file information and hands
 * the lists to applyLists(), which fills _lists and _entries and builds the rows. _entries,
 * _files, _updating and _items share one updating key per resource, and refreshItem() composes a
 * row from them. The user's commands spawn coroutines that call actions and leave this state to
 * the watches. Code that touches the page after an await first checks a QPointer, since the page
 * may be gone by then.
 */
#include "app/views/resources/resources_view.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_reading.h"
#include "app/common/files/rule_provider_files.h"
#include "app/common/files/script_files.h"
#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/app_state.h"
#include "app/widgets/scaffold/icon_button_content.h"
#include "app/actions/geo_resource_action.h"
#include "app/actions/resources_action.h"
#include "app/actions/settings_action.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"
#include "platform/ui/scope/scopes.h"

#include <QDir>
#include <QGuiApplication>
#include <QClipboard>
#include <QVBoxLayout>

#include <vector>

namespace {

// A section's column: the title and rows in one grouped block.
class SectionSlot final : public ui::View
{
public:
    SectionSlot()
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(0);
    }

    // Replaces the section; none hides it.
    void setSection(QWidget *section, const QString &title)
    {
        // The old section is hidden at once but deleted from the event loop, so a row whose
        // handler is still on the stack is not destroyed under it. The layout drops it when it
        // dies.
        if (_section) {
            _section->hide();
            _section->deleteLater();
        }
        _section = section;
        _title = section ? title : QString();
        if (section)
            _column->addWidget(section);
        setVisible(section != nullptr);
        updateGeometry();
    }
    [[nodiscard]] const QString &title() const { return _title; }

    // The slot forwards height-for-width itself, so that wrapping rows get the height they need at
    // the page's width. An empty slot asks for 0.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (!_section)
            return 0;
        return _section->hasHeightForWidth() ? _section->heightForWidth(width) : _section->sizeHint().height();
    }

private:
    QVBoxLayout *_column;
    QPointer<QWidget> _section;
    QString _title;
};

// A read whose failure gives nothing.
QCoro::Task<std::optional<FileInfo>> guarded(QCoro::Task<std::optional<FileInfo>> read)
{
    try {
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The path needs an await for the home directory, so the file is looked up only after that; an
// exception on the way is left to guarded().
QCoro::Task<std::optional<FileInfo>> geoFileInfo(GeoResource resource)
{
    const QString home = co_await appPath().homeDirPath();
    co_return getFileInfo(QDir(home).filePath(resources::geoFileName(resource)));
}

} // namespace

ResourcesView::ResourcesView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new ui::View;
    _sections = new QVBoxLayout(column);
    _sections->setContentsMargins(16, 0, 16, 20);
    _sections->setSpacing(0);
    // The four slots take layout indexes 0 to 3 and the stretch takes 4. buildSections() and
    // sectionTitles() cast the items at 0 to 3 to SectionSlot, so nothing may be inserted before
    // them.
    for (int i = 0; i < 4; ++i)
        _sections->addWidget(new SectionSlot);
    _sections->addStretch(1);

    _body = new ScrollView(nullptr, PageStorage::controllerFor(QStringLiteral("resources"), this));
    _body->setObjectName(QStringLiteral("resourcesBody"));
    _body->setWidget(column);
    auto *empty = new NullStatus({.illustration = NullStatusIllustration::data});
    // The page starts in the empty state; load() sets a new state once the first rows are in
    // place.
    _switcher = new NullStatusSwitcher(empty, _body, {.loading = false, .isEmpty = true});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = texts.resources()});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scaffold);

    // The bottom margin grows with the inset so that the last row can scroll clear of it: an inset
    // of 34 gives 54, none gives 20.
    onScope<ui::BottomInsetScope>([this](const double &inset) { _sections->setContentsMargins(16, 0, 16, int(inset) + 20); });

    watch().part([this](cells::Ref &ref) {
        const ResourcesSettings settings = resourcesSettings(ref);
        // _settingsRead lets the first value through even when it equals the default-constructed
        // _settings; after that an equal value does no work.
        if (_settingsRead && settings == _settings)
            return;
        _settings = settings;
        _settingsRead = true;
        applySettings();
    });
    watch().part([this](cells::Ref &ref) { applyUpdating(updatingKeys(ref)); });
    watch().part([this](cells::Ref &ref) {
        std::optional<ResourceLists> lists = resourceLists(ref);
        // Until the lists have values there is nothing to keep, and _latest stays empty, which
        // also holds back the load.
        if (!lists)
            return;
        // Stored before either path below, because both didSettleRoute() and the held update read
        // _latest.
        _latest = std::move(lists);
        if (!_lists) {
            // The first load reads them itself.
            if (_settled.routeSettled())
                didSettleRoute();
            return;
        }
        // Only the latest change lands, once the route stands still.
        _hold.updateWhenRouteSettled([this, lists = *_latest] { applyLists(lists); });
    });
}

QStringList ResourcesView::sectionTitles() const
{
    QStringList titles;
    for (int i = 0; i < 4; ++i) {
        auto *slot = static_cast<SectionSlot *>(_sections->itemAt(i)->widget());
        // isVisibleTo() asks only about the ancestors up to this page, so the answer holds even
        // while the page itself is not on screen. A slot that has had no setSection() call yet is
        // not hidden, and its empty title keeps it out.
        if (slot->isVisibleTo(this) && !slot->title().isEmpty())
            titles.append(slot->title());
    }
    return titles;
}

void ResourcesView::didSettleRoute()
{
    // Called both when the route settles and when lists arrive, so whichever comes last starts the
    // load. _loadStarted makes it happen once, also for lists that change while the load is still
    // running.
    if (_loadStarted || !_latest)
        return;
    _loadStarted = true;
    cells::spawn(load(), QStringLiteral("resources first load"));
}

QCoro::Task<> ResourcesView::load()
{
    QPointer<ResourcesView> self(this);
    // A copy, because the watch may replace _latest while the reads are awaited.
    const ResourceLists lists = *_latest;
    std::vector<Entry> entries;
    // Icon sets are left out because they have no file, see hasFile().
    for (const GeoResource resource : resources::geoResources())
        entries.push_back({.kind = Kind::geo, .geo = resource});
    for (const ClashProvider &provider : lists.ruleProviders)
        entries.push_back({.kind = Kind::ruleProvider, .provider = provider});
    for (const Script &script : lists.scripts)
        entries.push_back({.kind = Kind::script, .script = script});
    // Every read starts now; they are joined below.
    std::vector<QCoro::Task<std::optional<FileInfo>>> reads;
    reads.reserve(entries.size());
    // reads[i] belongs to entries[i]; the loop below relies on both vectors having the same order
    // and length.
    for (const Entry &entry : entries)
        reads.push_back(guarded(fileInfoOf(entry)));
    QMap<QString, ResourceFileState> files;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Awaiting one after another costs about as long as the slowest read, since the others go
        // on meanwhile. A failed read arrives as nullopt and still gets an entry in files.
        const std::optional<FileInfo> info = co_await std::move(reads[i]);
        const Entry &entry = entries[i];
        const QString key = entry.kind == Kind::geo            ? updatingKey(entry.geo)
                            : entry.kind == Kind::ruleProvider ? entry.provider.updatingKey()
                                                               : entry.script.updatingKey();
        files.insert(key, {.info = info});
    }
    // The page may have been destroyed during the reads; from here on members are reached through
    // self.
    if (!self)
        co_return;
    // Must come before applyLists(), which starts a read for each file row whose key is missing
    // from _files. The other order would read everything twice.
    self->_files = files;
    // The lists as they are now: a change during the reads lands here, and
    // its new rows read their own files.
    self->applyLists(*self->_latest);
    self->_switcher->setState({.loading = false});
}

// Makes the given lists the shown ones. It compares them with the previous entries to decide which
// files to read again, and rebuilds the rows only when the lists differ.
void ResourcesView::applyLists(const ResourceLists &lists)
{
    const bool first = !_lists;
    const QMap<QString, Entry> old = _entries;
    QMap<QString, Entry> entries;
    for (const GeoResource resource : resources::geoResources())
        entries.insert(updatingKey(resource), {.kind = Kind::geo, .geo = resource});
    for (const IconSet &set : lists.iconSets)
        entries.insert(set.updatingKey(), {.kind = Kind::iconSet, .iconSet = set});
    for (const ClashProvider &provider : lists.ruleProviders)
        entries.insert(provider.updatingKey(), {.kind = Kind::ruleProvider, .provider = provider});
    for (const Script &script : lists.scripts)
        entries.insert(script.updatingKey(), {.kind = Kind::script, .script = script});
    // Compared before _lists is overwritten in the next step; afterwards the two would always be
    // equal.
    const bool sameRows = !first && _lists && lists == *_lists;
    _lists = lists;
    // Set before the loop, because readFile() looks the key up in _entries.
    _entries = entries;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry &entry = it.value();
        if (!hasFile(entry))
            continue;
        const auto before = old.constFind(it.key());
        // Geodata entries leave provider and script at their defaults, so they never count as
        // changed here; their files are read again when an update ends. A key that was not there
        // before is covered by the _files check instead.
        const bool changed = before != old.cend()
                             && !(before->provider == entry.provider && before->script == entry.script);
        if (!_files.contains(it.key()) || changed)
            readFile(it.key());
    }
    // Reads started above have already set their reading flag, so newly built rows show it from
    // the start. With equal lists the existing row widgets stay.
    if (!sameRows)
        buildSections();
    refreshScaffold();
}

// Creates every row anew from _lists and swaps the sections in their slots. The old row widgets go
// away with their old section.
void ResourcesView::buildSections()
{
    const AppLocalizations &texts = currentAppLocalizations();
    _items.clear();
    const auto make = [this](const QString &key) {
        auto *item = new ResourceItem;
        item->setObjectName(key);
        // The row's callback holds the key and not the entry, so runItem() acts on the resource as
        // it is when the user clicks.
        item->onAction = [this, key](ResourceItemAction action) { runItem(key, action); };
        // Inserted first, since refreshItem() finds the row through _items.
        _items.insert(key, item);
        refreshItem(key);
        return item;
    };
    QList<QWidget *> geo;
    for (const GeoResource resource : resources::geoResources())
        geo.append(make(updatingKey(resource)));
    QList<QWidget *> iconSets;
    for (const IconSet &set : _lists->iconSets)
        iconSets.append(make(set.updatingKey()));
    QList<QWidget *> providers;
    for (const ClashProvider &provider : _lists->ruleProviders)
        providers.append(make(provider.updatingKey()));
    QList<QWidget *> scripts;
    for (const Script &script : _lists->scripts)
        scripts.append(make(script.updatingKey()));
    // The order here is the order of the slots on the page, entry 0 going to slot 0.
    const std::pair<QList<QWidget *>, QString> sections[] = {{geo, texts.geoResources()},
                                                            {iconSets, texts.iconSets()},
                                                            {providers, texts.ruleProviders()},
                                                            {scripts, texts.script()}};
    for (int i = 0; i < 4; ++i) {
        auto *slot = static_cast<SectionSlot *>(_sections->itemAt(i)->widget());
        const auto &[rows, title] = sections[i];
        // A section without rows has no title either.
        slot->setSection(rows.isEmpty() ? nullptr : generateSectionV3(rows, title), title);
    }
}

QString ResourcesView::titleOf(const Entry &entry) const
{
    switch (entry.kind) {
    case Kind::geo:
        return resources::geoTitle(entry.geo);
    case Kind::iconSet:
        return entry.iconSet.name;
    case Kind::ruleProvider:
        return entry.provider.label;
    case Kind::script:
        return entry.script.label;
    }
    return {};
}

// The address that copyLink() puts on the clipboard. An empty icon set or provider address becomes
// nullopt, so that copying does nothing instead of clearing the clipboard.
std::optional<QString> ResourcesView::linkOf(const Entry &entry) const
{
    switch (entry.kind) {
    case Kind::geo:
        return resources::geoLink(entry.geo, _settings.geoXUrl);
    case Kind::iconSet:
        return entry.iconSet.url.isEmpty() ? std::nullopt : std::optional(entry.iconSet.url);
    case Kind::ruleProvider:
        return entry.provider.url.isEmpty() ? std::nullopt : std::optional(entry.provider.url);
    case Kind::script:
        return entry.script.url;
    }
    return std::nullopt;
}

void ResourcesView::refreshItem(const QString &key)
{
    ResourceItem *item = _items.value(key);
    const auto entry = _entries.constFind(key);
    // Settings and updates can arrive before the first load, when no rows exist; such calls end
    // here, and buildSections() refreshes each row when it makes it.
    if (!item || entry == _entries.cend())
        return;
    const bool updating = _updating.contains(key);
    const ResourceFileState file = _files.value(key);
    switch (entry->kind) {
    case Kind::geo:
        item->setContent(resources::geoRow(entry->geo, _settings.geoXUrl, file, updating));
        break;
    case Kind::iconSet:
        item->setContent(resources::iconSetRow(entry->iconSet, updating));
        break;
    case Kind::ruleProvider:
        item->setContent(resources::ruleProviderRow(entry->provider, file, updating));
        break;
    case Kind::script:
        item->setContent(resources::scriptRow(entry->script, file, updating));
        break;
    }
}

void ResourcesView::applySettings()
{
    // Only the geodata rows are composed from the settings, so the other rows are left alone.
    for (const GeoResource resource : resources::geoResources())
        refreshItem(updatingKey(resource));
    // refreshScaffold() compares only the loading flag, but the menu's check marks depend on
    // autoUpdate. Without this reset, turning auto-update on while nothing is updating would leave
    // the old check mark.
    _appliedUpdatingAny.reset();
    refreshScaffold();
}

void ResourcesView::applyUpdating(const QSet<QString> &keys)
{
    // The new keys are stored before the loop because refreshItem() reads _updating; the old ones
    // are needed to tell which rows changed. With {a, b} before and {b, c} now, rows a and c are
    // refreshed and b is skipped.
    const QSet<QString> before = std::exchange(_updating, keys);
    for (auto it = _items.cbegin(); it != _items.cend(); ++it) {
        const QString &key = it.key();
        const bool was = before.contains(key);
        const bool now = keys.contains(key);
        if (was == now)
            continue;
        // The end of an update: the file may be new.
        if (was && !now && hasFile(_entries.value(key)))
            readFile(key);
        refreshItem(key);
    }
    refreshScaffold();
}

void ResourcesView::refreshScaffold()
{
    // Before the first load the lists last delivered stand in for the shown ones, and before those
    // an empty value, so the bar can be filled at any time.
    const ResourceLists lists = _lists.value_or(_latest.value_or(ResourceLists{}));
    _updatingAny = resources::anyUpdating(lists, _updating);
    // An empty optional equals neither true nor false, so the first call and the one after a reset
    // always go on.
    if (_appliedUpdatingAny == _updatingAny)
        return;
    _appliedUpdatingAny = _updatingAny;
    const AppLocalizations &texts = currentAppLocalizations();
    IconButtonData update;
    update.glyph = AppGlyphs::refresh();
    update.tooltip = texts.update();
    update.isLoading = _updatingAny;
    update.onPressed = Callback<void()>([this] { updateAll(); });
    // The value is fixed into the menu when it is built, hence the rebuild after a change of
    // settings.
    const bool on = _settings.autoUpdate;
    QList<CommonPopupMenuItem> menu{
        {.label = texts.autoUpdate(),
         .children = {{.label = texts.turnOn(), .onPressed = [this] { setAutoUpdate(true); }, .checked = on},
                      {.label = texts.turnOff(), .onPressed = [this] { setAutoUpdate(false); }, .checked = !on}}},
        {.label = texts.resourceUpdateInterval(), .onPressed = [this] { editInterval(); }},
    };
    _scaffold->setContent({.title = texts.resources(), .barActions = {update}, .menuItems = menu});
}

// Picks the read for the entry's kind without awaiting it, so the caller decides when to join. The
// entry is taken by value.
QCoro::Task<std::optional<FileInfo>> ResourcesView::fileInfoOf(Entry entry) const
{
    switch (entry.kind) {
    case Kind::geo:
        return geoFileInfo(entry.geo);
    case Kind::ruleProvider:
        return ClashProviderExt::fileInfo(entry.provider);
    case Kind::script:
        return ScriptExt::fileInfo(entry.script);
    case Kind::iconSet:
        break;
    }
    // Icon sets get a task that yields nothing. The lambda captures nothing, so it does no harm
    // that the closure is gone before the task is awaited.
    return []() -> QCoro::Task<std::optional<FileInfo>> { co_return std::nullopt; }();
}

void ResourcesView::readFile(const QString &key)
{
    const auto entry = _entries.constFind(key);
    if (entry == _entries.cend() || !hasFile(*entry))
        return;
    // Numbers the reads of each key. If read 1 is still running when an update ends, read 2 raises
    // the count to 2, and read 1 then finds 2 instead of 1 and drops its result. Counts are not
    // reset, so an old number cannot become valid again.
    const quint64 read = ++_reads[key];
    // Only the flag changes; the previous information stays in place until the new one arrives.
    _files[key].reading = true;
    refreshItem(key);
    QPointer<ResourcesView> self(this);
    // Everything the coroutine needs is passed as a parameter and so lives in its frame. Captures
    // would die with this local closure when readFile() returns, while the read is still waiting.
    auto task = [](QPointer<ResourcesView> self, QString key, quint64 read,
                   QCoro::Task<std::optional<FileInfo>> reading) -> QCoro::Task<> {
        const std::optional<FileInfo> info = co_await guarded(std::move(reading));
        // A later read of the row replaces this one.
        if (!self || self->_reads.value(key) != read)
            co_return;
        self->_files[key] = {.info = info, .reading = false};
        self->refreshItem(key);
    };
    cells::spawn(task(self, key, read, fileInfoOf(*entry)), QStringLiteral("resource file information"));
}

void ResourcesView::updateAll()
{
    cells::spawn(runUpdateAll(), QStringLiteral("update all resources"));
}

QCoro::Task<> ResourcesView::runUpdateAll()
{
    QPointer<ResourcesView> self(this);
    // The shared pointer stays in the coroutine frame and keeps the action alive until the update
    // ends, even if the page closes first.
    const std::shared_ptr<ResourcesAction> resourcesAction = action(resourcesActionProvider);
    const QList<UpdatingMessage> failures = co_await resourcesAction->updateAll();
    if (self)
        showFailures(failures);
}

void ResourcesView::setAutoUpdate(bool enabled)
{
    // _settings is not touched here; the menu follows when the settings watch delivers the new
    // value.
    action(settingsActionProvider)->setGeoAutoUpdate(enabled);
}

void ResourcesView::editInterval()
{
    cells::spawn(askInterval(), QStringLiteral("auto-update interval"));
}

QCoro::Task<> ResourcesView::askInterval()
{
    QPointer<ResourcesView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new InputDialog(
        {.title = texts.resourceUpdateInterval(),
         .value = QString::number(_settings.interval),
         .suffixText = texts.hours(),
         .validator = [](const QString &text) { return resources::checkInterval(text, currentAppLocalizations()); }});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, this);
    if (!self || !entered)
        co_return;
    // The text is parsed again after the dialog closes, and nothing is stored if that gives no
    // number.
    if (const std::optional<qint64> hours = resources::parseInterval(*entered))
        self->action(settingsActionProvider)->setGeoUpdateInterval(*hours);
}

void ResourcesView::runItem(const QString &key, ResourceItemAction itemAction)
{
    const auto entry = _entries.constFind(key);
    // A key whose resource has been removed since the row was built is ignored.
    if (entry == _entries.cend())
        return;
    switch (itemAction) {
    case ResourceItemAction::sync:
        cells::spawn(sync(key), QStringLiteral("resource sync"));
        return;
    case ResourceItemAction::edit:
        // Only geodata rows with an address can be edited; for other rows the action does nothing.
        if (entry->kind == Kind::geo && resources::geoLink(entry->geo, _settings.geoXUrl))
            cells::spawn(editGeoUrl(entry->geo), QStringLiteral("geodata address"));
        return;
    case ResourceItemAction::copyLink:
        copyLink(key);
        return;
    }
}

QCoro::Task<> ResourcesView::sync(QString key)
{
    // Works on a copy, since the lists may change while the update runs. The closures below also
    // hold their own copy and the action, so the update itself does not use the page.
    const Entry entry = _entries.value(key);
    const QString title = titleOf(entry);
    std::function<QCoro::Task<>()> update;
    switch (entry.kind) {
    case Kind::geo:
        update = [geo = action(geoResourceActionProvider), resource = entry.geo] {
            return geo->updateGeoResource(resource);
        };
        break;
    case Kind::iconSet:
        update = [resources = action(resourcesActionProvider), set = entry.iconSet] {
            return resources->updateIconSet(set);
        };
        break;
    case Kind::ruleProvider:
        update = [resources = action(resourcesActionProvider), provider = entry.provider] {
            return resources->updateRuleProvider(provider);
        };
        break;
    case Kind::script:
        update = [resources = action(resourcesActionProvider), script = entry.script] {
            return resources->updateScript(script);
        };
        break;
    }
    auto running = globalState().safeRun(std::move(update), {.title = title, .silence = false});
    (void)co_await std::move(running);
}

void ResourcesView::copyLink(const QString &key)
{
    // Relies on the check in runItem(): for an unknown key value() would return a default Entry,
    // which counts as geodata.
    const std::optional<QString> link = linkOf(_entries.value(key));
    if (!link)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(*link);
    ResourceItem *item = _items.value(key);
    // The address is copied either way; the notice appears only while the row is on screen.
    if (item && item->isVisible())
        dialogs().showNotifier(currentAppLocalizations().copySuccess(), MessageLevel::success);
}

QCoro::Task<> ResourcesView::editGeoUrl(GeoResource resource)
{
    QPointer<ResourcesView> self(this);
    const QString key = updatingKey(resource);
    const QString name = resources::geoFileName(resource);
    const QString current = resources::geoLink(resource, _settings.geoXUrl).value_or(QString());
    auto *dialog = new InputDialog(
        {.title = name,
         .value = current,
         .resetValue = defaultGeoXUrl().value(resource),
         .validator = [](const QString &text) { return resources::checkGeoUrl(text, currentAppLocalizations()); },
         .maxLength = resources::kGeoUrlMaxLength,
         // A new address replaces the old one as the user types.
         .selectAll = true});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, this);
    // A cancelled dialog or an unchanged address writes nothing.
    if (!self || !entered || *entered == current)
        co_return;
    // Looked up by key after the dialog, because the rows may have been rebuilt while it was open
    // and an earlier pointer would be stale.
    ResourceItem *item = self->_items.value(key);
    if (!item || !item->isVisible())
        co_return;
    // The message is carried out of the handler because C++ does not allow co_await inside a catch
    // block; the dialog follows after it.
    std::optional<QString> refused;
    try {
        self->action(geoResourceActionProvider)->updateGeoResourceUrl(resource, *entered);
    } catch (const InvalidArgumentError &error) {
        refused = error.message();
    }
    if (!refused)
        co_return;
    MessageDialog message{.text = *refused, .title = name, .cancelable = false};
    auto showing = showMessageDialog(std::move(message));
    (void)co_await std::move(showing);
}
