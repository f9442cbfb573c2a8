/*
 * Gives the generic resource page its behaviour for scripts: what it reads, what its entries do,
 * and how a script is loaded, named and stored. Reading and naming rules are passed on to
 * scriptspage, writes to ScriptsAction. Both imports end in importText, and a changed URL ends in
 * sync. Steps that can fail run through globalState(), whose empty result ends an import, and the
 * imports and the URL edit check a QPointer after each wait before they use the page again.
 */
#include "app/views/config/scripts/scripts_view.h"

#include "app/actions/scripts_action.h"
#include "app/common/files/script_files.h"
#include "app/common/net/request.h"
#include "app/common/system/picker.h"
#include "app/foundation/base/message_exception.h"
#include "app/state/global_state.h"
#include "app/views/shared/resources/resource_page_impl.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

// Instantiated here, where the included resource_page_impl.h supplies the definitions this needs.
template class ResourcePage<ScriptKind>;

namespace {

// The bytes as UTF-8; bytes that are not raise.
QString strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error. A stateful decoder
    // would hold it back for a next call that never comes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy result and the conversion happens on assignment to QString. Declared
    // as auto, text would still be undecoded when hasError() is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw MessageException(currentAppLocalizations().notUtf8Text());
    return text;
}

// Writes and stores a new script from imported text; a failed write is
// shown in a dialog titled with the label it would have had.
QCoro::Task<> importText(ScriptsView &page, QString text, QString fileName, std::optional<QString> url)
{
    // The page is used before the wait only, and the run holds the action by shared pointer, so
    // the import can finish after the page has closed.
    std::shared_ptr<ScriptsAction> scripts = page.action(scriptsActionProvider);
    // Serves as the dialog's title; importScript is given the file name, not this label.
    const QString label = scriptspage::importLabel(page.records(), fileName, currentAppLocalizations());
    auto importing = globalState().safeRun(
        [scripts, text, fileName, url] { return scripts->importScript(text, fileName, url); },
        {.title = label, .silence = false});
    const std::optional<Script> stored = co_await std::move(importing);
    (void)stored;
}

} // namespace

ScriptKind::Content ScriptKind::read(cells::Ref &ref)
{
    return scriptspage::scriptsContent(ref);
}

ResourceListContent ScriptKind::listContent(const Page &page, const AppLocalizations &texts)
{
    return scriptspage::listContent(page.content(), texts);
}

void ScriptKind::reorder(Page &page, int from, int to)
{
    page.action(scriptsActionProvider)->reorder(from, to);
}

void ScriptKind::tap(Page &page, const Script &script)
{
    page.openEditor(script);
}

// Starts the two imports. Any other key, scratch among them, has no effect here.
void ScriptKind::add(Page &page, const QString &entry)
{
    if (entry == QLatin1String(scriptspage::entry::importUrl))
        cells::spawn(importFromUrl(page), u"importing a script from a URL"_s);
    else if (entry == QLatin1String(scriptspage::entry::importFile))
        cells::spawn(importFromFile(page), u"importing a script file"_s);
}

// Handles the two entries that exist for scripts with a URL; the edit and delete keys pass through
// without effect.
void ScriptKind::menu(Page &page, const Script &script, const QString &entry)
{
    if (entry == QLatin1String(scriptspage::entry::url))
        cells::spawn(editUrl(page, script), u"script URL"_s);
    else if (entry == QLatin1String(scriptspage::entry::sync))
        cells::spawn(sync(page, script), u"syncing a script"_s);
}

QString ScriptKind::taskName(const char *doing)
{
    // Builds a task's description: "syncing" becomes "syncing a script".
    return QString::fromLatin1(doing) + u" a script"_s;
}

QCoro::Task<> ScriptKind::importFromUrl(Page &page)
{
    QPointer<ScriptsView> self(&page);
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = showUrlDialog(texts.importUrl());
    const std::optional<QString> typed = co_await std::move(asking);
    // Dismissing the dialog and confirming a blank text both end the import without a message.
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return;
    const std::optional<QString> url = typed->trimmed();
    // The lambda owns a copy of the URL, so the download does not depend on this coroutine's
    // variables.
    auto download = [url = *url]() -> QCoro::Task<HttpTextResponse> {
        co_return co_await request().getTextResponseForUrl(url);
    };
    // The tag is the one scriptsContent watches, so the page shows itself as loading for the
    // length of the download.
    auto downloading = globalState().loadingRun(std::move(download), LoadingTag::scripts,
                                                {.title = texts.importUrl(), .cells = &self->container()});
    const std::optional<HttpTextResponse> response = co_await std::move(downloading);
    if (!self || !response)
        co_return;
    // The URL is passed on with the text, where a file import passes none.
    auto importing = importText(*self, response->body, scriptspage::urlFileName(*url), *url);
    co_await std::move(importing);
}

QCoro::Task<> ScriptKind::importFromFile(Page &page)
{
    QPointer<ScriptsView> self(&page);
    auto pick = []() -> QCoro::Task<std::optional<PickedFile>> { co_return co_await picker().pickerFile(); };
    auto picking = globalState().safeRun(pick);
    // Two layers of optional: the outer one is empty when the run failed, the inner one when no
    // file was picked.
    const std::optional<std::optional<PickedFile>> picked = co_await std::move(picking);
    if (!self || !picked || !*picked)
        co_return;
    const PickedFile file = **picked;
    // Decoding happens inside the run together with reading, so the exception for text that is not
    // UTF-8 is handled there like a failed read.
    auto read = [file]() -> QCoro::Task<QString> {
        const QByteArray bytes = co_await file.readBytes();
        co_return strictUtf8(bytes);
    };
    auto reading = globalState().safeRun(read);
    const std::optional<QString> text = co_await std::move(reading);
    if (!self || !text)
        co_return;
    auto importing = importText(*self, *text, file.name, std::nullopt);
    co_await std::move(importing);
}

// Takes the script by value because the coroutine outlives the caller's reference. The page is not
// touched after the wait, so no QPointer is needed.
QCoro::Task<> ScriptKind::sync(Page &page, Script script)
{
    std::shared_ptr<ScriptsAction> scripts = page.action(scriptsActionProvider);
    auto running = globalState().safeRun([scripts, script] { return scripts->updateScript(script); },
                                         {.title = script.label});
    const bool done = co_await std::move(running);
    (void)done;
}

QCoro::Task<> ScriptKind::editUrl(Page &page, Script script)
{
    QPointer<ScriptsView> self(&page);
    auto asking = showUrlDialog(currentAppLocalizations().url(), script.url.value_or(QString()));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed)
        co_return;
    const QString url = typed->trimmed();
    // An unchanged URL starts no download; a script without one compares as the empty text.
    if (url.isEmpty() || url == script.url.value_or(QString()))
        co_return;
    // Stored with the new URL only once its download and write succeed.
    auto syncing = sync(*self, script.copyWith([&](Script &s) { s.url = url; }));
    co_await std::move(syncing);
}

QCoro::Task<std::optional<QString>> ScriptKind::deleteQuestion(Page &, Script)
{
    co_return scriptspage::deleteQuestion(currentAppLocalizations());
}

void ScriptKind::remove(Page &page, const Script &script)
{
    page.action(scriptsActionProvider)->remove(script);
}

void ScriptKind::editorParams(EditorPageParams &params)
{
    params.language = Language::javaScript;
    params.schema = EditorSchema::config;
}

// The start template stands in both for a new script and for a stored one whose content gives no
// text.
QCoro::Task<QString> ScriptKind::load(std::optional<Script> script)
{
    std::optional<QString> text;
    if (script) {
        auto reading = ScriptExt::content(*script);
        text = co_await std::move(reading);
    }
    co_return text.value_or(scriptspage::startTemplate());
}

InputDialogOptions ScriptKind::nameDialog(const AppLocalizations &texts)
{
    return {.hint = texts.pleaseEnterScriptName()};
}

std::optional<QString> ScriptKind::validateName(const QString &text, const QList<Script> &scripts,
                                                const std::optional<Script> &except, const AppLocalizations &texts)
{
    return scriptspage::validateName(text, scripts, except, texts);
}

bool ScriptKind::nameTaken(const QList<Script> &scripts, const QString &name, const std::optional<Script> &except)
{
    // Compares the name as given, whereas validateName trims it first, so callers should pass
    // trimmed text.
    return ScriptsExt::hasLabel(scripts, name, except);
}

Script ScriptKind::named(const std::optional<Script> &script, const QString &name)
{
    // An existing script is copied with the label alone changed, keeping its other fields; without
    // one a new script is created.
    return script ? script->copyWith([&](Script &s) { s.label = name; }) : Script::create(name);
}

// The previous script is not needed for saving and stays unnamed. An empty result tells the page
// that nothing was stored, and with silence off the failure is shown under the script's label.
QCoro::Task<std::optional<Script>> ScriptKind::store(Page &page, Script script, std::optional<Script>, QString text)
{
    std::shared_ptr<ScriptsAction> scripts = page.action(scriptsActionProvider);
    auto saving = globalState().safeRun([scripts, script, text] { return scripts->save(script, text); },
                                        {.title = script.label, .silence = false});
    co_return co_await std::move(saving);
}
