/*
 * Connects the generic resource page to icon sets: it supplies the content, answers taps and menu
 * choices, and runs the imports, downloads and edits. Plain handlers start coroutines through
 * cells::spawn, and those ask for input first, then go through IconSetsAction. Slow work runs in
 * loadingRun under the icon sets tag, the one the page's content watches for its busy state. A
 * page can be destroyed while a dialog is open, so coroutines that need it afterwards hold it in a
 * QPointer and test that after the wait.
 */
#include "app/views/config/icon_sets/icon_sets_view.h"

#include "app/actions/icon_sets_action.h"
#include "app/state/global_state.h"
#include "app/views/config/icon_sets/icon_set_preview_view.h"
#include "app/views/shared/resources/resource_page_impl.h"

using namespace Qt::StringLiterals;

// The one instantiation that the header's extern template declaration refers to; it needs the
// member definitions from resource_page_impl.h above.
template class ResourcePage<IconSetKind>;

namespace {

// The import of a file's text, as a task for the page's run.
QCoro::Task<IconSet> importIconSetText(std::shared_ptr<IconSetsAction> sets, QString fileName, QString text)
{
    // importContent is an ordinary call, and the coroutine around it makes it a task. The
    // parameters are taken by value so that the coroutine owns them for as long as it lives.
    co_return sets->importContent(fileName, text);
}

// Runs go under the page's busy flag, a failure shown in a dialog titled
// `title` ("Tip" without one).
LoadingRunOptions runOptions(IconSetsView &page, std::optional<QString> title)
{
    return {.title = std::move(title), .cells = &page.container()};
}

} // namespace

IconSetKind::Content IconSetKind::read(cells::Ref &ref)
{
    return iconsetspage::iconSetsContent(ref);
}

// Uses the content the page already holds instead of watching the cells again.
ResourceListContent IconSetKind::listContent(const Page &page, const AppLocalizations &texts)
{
    return iconsetspage::listContent(page.content(), texts);
}

// The positions are passed on unchanged, so the page and the action must agree on what `to` means.
void IconSetKind::reorder(Page &page, int from, int to)
{
    page.action(iconSetsActionProvider)->reorder(from, to);
}

void IconSetKind::tap(Page &page, const IconSet &set)
{
    openPreview(page, set.id);
}

// The keys are those addEntries put into the menu, compared by text; an unknown key does nothing.
void IconSetKind::add(Page &page, const QString &entry)
{
    if (entry == QLatin1String(iconsetspage::entry::importUrl))
        cells::spawn(importFromUrl(page), u"importing an icon set from a URL"_s);
    else if (entry == QLatin1String(iconsetspage::entry::importFile))
        cells::spawn(importFromFile(page), u"importing an icon set file"_s);
}

// `set` is a reference, but both coroutines take their own copy, because the list it came from may
// be replaced while they wait.
void IconSetKind::menu(Page &page, const IconSet &set, const QString &entry)
{
    if (entry == QLatin1String(iconsetspage::entry::sync))
        cells::spawn(sync(page, set), u"syncing an icon set"_s);
    else if (entry == QLatin1String(iconsetspage::entry::options))
        cells::spawn(editOptions(page, set), u"icon set options"_s);
}

// Puts the verb in front: "deleting" gives "deleting an icon set".
QString IconSetKind::taskName(const char *doing)
{
    return QString::fromLatin1(doing) + u" an icon set"_s;
}

// Needs no QPointer, since `page` is used only before the first wait. The lambda owns the action
// and the set, which keeps both alive during the download.
QCoro::Task<> IconSetKind::sync(Page &page, IconSet set)
{
    std::shared_ptr<IconSetsAction> sets = page.action(iconSetsActionProvider);
    auto running = globalState().loadingRun([sets, set] { return sets->sync(set); }, LoadingTag::iconSets,
                                            runOptions(page, set.name));
    const std::optional<IconSet> synced = co_await std::move(running);
    (void)synced;
}

QCoro::Task<> IconSetKind::importFromUrl(Page &page)
{
    QPointer<IconSetsView> self(&page);
    auto asking = showNamedUrlDialog(currentAppLocalizations().importUrl());
    const std::optional<UrlEntry> entry = co_await std::move(asking);
    // Either the page is gone or the dialog gave no entry; in both cases nothing is imported.
    if (!self || !entry)
        co_return;
    std::shared_ptr<IconSetsAction> sets = self->action(iconSetsActionProvider);
    // No set exists yet to name in the title, so the failure dialog gets the default one.
    auto running = globalState().loadingRun(
        [sets, url = entry->url, name = entry->label] { return sets->importUrl(url, name); }, LoadingTag::iconSets,
        runOptions(*self, std::nullopt));
    const std::optional<IconSet> imported = co_await std::move(running);
    (void)imported;
}

QCoro::Task<> IconSetKind::importFromFile(Page &page)
{
    QPointer<IconSetsView> self(&page);
    auto picking = resourcepage::pickFile();
    const std::optional<std::pair<QString, QByteArray>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // Malformed sequences become replacement characters, not a refusal.
    const QString text = QString::fromUtf8(picked->second);
    std::shared_ptr<IconSetsAction> sets = self->action(iconSetsActionProvider);
    auto running = globalState().loadingRun(
        [sets, name = picked->first, text] { return importIconSetText(sets, name, text); }, LoadingTag::iconSets,
        runOptions(*self, std::nullopt));
    const std::optional<IconSet> imported = co_await std::move(running);
    (void)imported;
}

// Takes one of two paths. A remote set asks for name and URL, and remoteOptions decides between a
// rename and a download; a local set asks only for a name. The action is fetched before the dialog
// opens, while the page is certain to exist.
QCoro::Task<> IconSetKind::editOptions(Page &page, IconSet set)
{
    QPointer<IconSetsView> self(&page);
    const AppLocalizations &texts = currentAppLocalizations();
    std::shared_ptr<IconSetsAction> sets = page.action(iconSetsActionProvider);
    if (set.isRemote()) {
        auto asking = showNamedUrlDialog(texts.options(), set.name, set.url);
        const std::optional<UrlEntry> entry = co_await std::move(asking);
        if (!self || !entry)
            co_return;
        const auto change = iconsetspage::remoteOptions(set, entry->label, entry->url);
        // Only the name differs at most, so it is stored without a run or a busy state. For a set
        // "A" at u1, entering "B" and u1 ends here; entering u2 goes on to the download.
        if (const auto *rename = std::get_if<iconsetspage::Rename>(&change)) {
            sets->rename(set, rename->name);
            co_return;
        }
        // The changed copy goes to sync, and the stored set is left alone here.
        const IconSet changed = std::get<iconsetspage::Resync>(change).set;
        auto running = globalState().loadingRun([sets, changed] { return sets->sync(changed); },
                                                LoadingTag::iconSets, runOptions(*self, changed.name));
        const std::optional<IconSet> synced = co_await std::move(running);
        (void)synced;
        co_return;
    }
    // The validator looks up the texts each time it runs, rather than hold a reference while the
    // dialog is open.
    auto *dialog = new InputDialog(
        {.title = texts.options(),
         .value = set.name,
         .label = texts.name(),
         .validator = [](const QString &text) { return iconsetspage::validateName(text, currentAppLocalizations()); },
         .maxLength = iconsetspage::kNameLimit});
    auto showing = showCommonDialog<QString>(dialog, &page);
    const std::optional<QString> entered = co_await std::move(showing);
    // Tests for a blank name again, so that storing does not depend on the dialog's validator
    // alone.
    if (!self || !entered || entered->trimmed().isEmpty())
        co_return;
    sets->rename(set, entered->trimmed());
}

// Has nothing to wait for; it is a coroutine only because the declared result is a task.
QCoro::Task<std::optional<QString>> IconSetKind::deleteQuestion(Page &, IconSet set)
{
    co_return iconsetspage::deleteQuestion(set, currentAppLocalizations());
}

void IconSetKind::remove(Page &page, const IconSet &set)
{
    page.action(iconSetsActionProvider)->remove(set.id);
}

// Passes the id and not the set, so the preview reads the current list itself and follows later
// changes.
void IconSetKind::openPreview(Page &page, qint64 id)
{
    // Made under the page, so that it watches the same container.
    auto *preview = makeScreen<IconSetPreviewView>(id, &page);
    cells::spawn(resourcepage::pushPage(&page, preview), u"icon set preview"_s);
}
