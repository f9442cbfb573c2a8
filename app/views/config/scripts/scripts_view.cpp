#include "app/views/config/scripts/scripts_view.h"

#include "app/common/files/script_files.h"
#include "app/common/net/request.h"
#include "app/common/system/picker.h"
#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "app/editor/editor_page.h"
#include "app/actions/scripts_action.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/resource_list_view.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> pushScriptPage(QPointer<QWidget> context, QWidget *page)
{
    if (!context) {
        delete page;
        co_return;
    }
    auto pushing = BaseNavigator::push<bool>(context, page);
    const std::optional<bool> ignored = co_await std::move(pushing);
    (void)ignored;
}

// Closes the editor only while it is the current page of its navigator.
void closeScriptEditor(QWidget *page)
{
    if (!page)
        return;
    ui::Route *route = ui::Route::of(page);
    if (route && route->navigator() && route->isCurrent())
        route->navigator()->pop();
}

// The bytes as UTF-8; bytes that are not raise.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw MessageException(currentAppLocalizations().notUtf8Text());
    return text;
}

} // namespace

// One open editor: the script it edits (none: a new one), the text it
// loaded (for the pop question) and the page.
struct ScriptsView::EditorSession
{
    std::optional<Script> script;
    QString loaded;
    QPointer<QWidget> page;
};

ScriptsView::ScriptsView(QWidget *parent)
    : Screen(parent)
{
    _view = new ResourceListView(
        {.onAdd = [this](const QString &entry) { add(entry); },
         .onTap = [this](qint64 id) { tap(id); },
         .onMenu = [this](qint64 id, const QString &entry) { menu(id, entry); },
         .onReorder = [this](int from, int to) { action(scriptsActionProvider)->reorder(from, to); }},
        this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_view);
    watch().part([this](cells::Ref &ref) {
        watchLanguage(ref);
        _content = scriptspage::scriptsContent(ref);
        _view->setContent(scriptspage::listContent(_content, currentAppLocalizations()));
    });
}

std::optional<Script> ScriptsView::scriptOf(qint64 id) const
{
    for (const Script &script : _content.scripts) {
        if (script.id == id)
            return script;
    }
    return std::nullopt;
}

void ScriptsView::add(const QString &entry)
{
    if (entry == QLatin1String(scriptspage::entry::scratch))
        openEditor(std::nullopt);
    else if (entry == QLatin1String(scriptspage::entry::importUrl))
        cells::spawn(importFromUrl(), u"importing a script from a URL"_s);
    else if (entry == QLatin1String(scriptspage::entry::importFile))
        cells::spawn(importFromFile(), u"importing a script file"_s);
}

void ScriptsView::tap(qint64 id)
{
    if (const std::optional<Script> script = scriptOf(id))
        openEditor(*script);
}

void ScriptsView::menu(qint64 id, const QString &entry)
{
    const std::optional<Script> script = scriptOf(id);
    if (!script)
        return;
    if (entry == QLatin1String(scriptspage::entry::edit))
        openEditor(*script);
    else if (entry == QLatin1String(scriptspage::entry::url))
        cells::spawn(editUrl(*script), u"script URL"_s);
    else if (entry == QLatin1String(scriptspage::entry::sync))
        cells::spawn(sync(*script), u"syncing a script"_s);
    else if (entry == QLatin1String(scriptspage::entry::remove))
        cells::spawn(remove(*script), u"deleting a script"_s);
}

void ScriptsView::openEditor(std::optional<Script> script)
{
    auto session = std::make_shared<EditorSession>(EditorSession{.script = std::move(script)});
    QPointer<ScriptsView> self(this);
    EditorPageParams params;
    params.title = session->script ? session->script->label : QString();
    params.titleEditable = true;
    params.language = Language::javaScript;
    params.schema = EditorSchema::config;
    params.loader = [session]() -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> text;
        if (session->script) {
            auto reading = ScriptExt::content(*session->script);
            text = co_await std::move(reading);
        }
        session->loaded = text.value_or(scriptspage::startTemplate());
        co_return session->loaded;
    };
    params.onSave = [self, session](QWidget *, const QString &title,
                                    const QString &text) -> std::optional<QCoro::Task<>> {
        if (!self)
            return std::nullopt;
        return self->editorSave(session, title, text);
    };
    params.onPop = [self, session](QWidget *, const QString &title, const QString &text) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return true; }();
        return self->editorPop(session, title, text);
    };
    EditorPage *page = makeScreen<EditorPage>(std::move(params), window());
    session->page = page;
    cells::spawn(pushScriptPage(this, page), u"script editor"_s);
}

QCoro::Task<bool> ScriptsView::editorPop(std::shared_ptr<EditorSession> session, QString title, QString text)
{
    QPointer<ScriptsView> self(this);
    const QString label = session->script ? session->script->label : QString();
    if (text == session->loaded && title == label)
        co_return true;
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = dialogs().showMessage(MessageDialog{.text = texts.saveChanges(), .title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer)
        co_return false;
    if (!*answer || !self)
        co_return true;
    cells::spawn(self->editorSave(session, title, text), u"saving a script"_s);
    co_return false;
}

QCoro::Task<std::optional<QString>> ScriptsView::nameDialog(std::optional<Script> script)
{
    QPointer<ScriptsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new InputDialog({.title = texts.save(),
                                    .hint = texts.pleaseEnterScriptName(),
                                    .validator =
                                        [self, script](const QString &text) -> std::optional<QString> {
                                            if (!self)
                                                return std::nullopt;
                                            return scriptspage::validateName(text, self->_content.scripts, script,
                                                                currentAppLocalizations());
                                        },
                                    .maxLength = scriptspage::kNameLimit});
    auto showing = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> entered = co_await std::move(showing);
    if (!entered || entered->trimmed().isEmpty())
        co_return std::nullopt;
    co_return entered->trimmed();
}

QCoro::Task<> ScriptsView::editorSave(std::shared_ptr<EditorSession> session, QString title, QString text)
{
    QPointer<ScriptsView> self(this);
    QString name = title.trimmed().left(scriptspage::kNameLimit);
    if (name.isEmpty()) {
        auto asking = nameDialog(session->script);
        const std::optional<QString> entered = co_await std::move(asking);
        if (!self || !entered)
            co_return;
        name = *entered;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    // Checked again: another script may have taken the name meanwhile.
    if (ScriptsExt::hasLabel(self->_content.scripts, name, session->script)) {
        auto telling = dialogs().showMessage(
            MessageDialog{.text = texts.existsTip(texts.name()), .title = texts.tip(), .cancelable = false});
        const std::optional<bool> told = co_await std::move(telling);
        (void)told;
        co_return;
    }
    const Script script = session->script ? session->script->copyWith([&](Script &s) { s.label = name; })
                                          : Script::create(name);
    std::shared_ptr<ScriptsAction> scripts = self->action(scriptsActionProvider);
    // A failed write is told in a dialog titled with the label; the editor
    // keeps its text.
    auto saving = globalState().safeRun([scripts, script, text] { return scripts->save(script, text); },
                                        {.title = name, .silence = false});
    const std::optional<Script> stored = co_await std::move(saving);
    if (!stored || !self)
        co_return;
    session->script = *stored;
    session->loaded = text;
    closeScriptEditor(session->page);
}

QCoro::Task<> ScriptsView::importFromUrl()
{
    QPointer<ScriptsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking = dialogs().showUrlInput(texts.importUrl());
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return;
    const std::optional<QString> url = typed->trimmed();
    auto download = [url = *url]() -> QCoro::Task<HttpTextResponse> {
        co_return co_await request().getTextResponseForUrl(url);
    };
    auto downloading = globalState().loadingRun(std::move(download), LoadingTag::scripts,
                                                {.title = texts.importUrl(), .cells = &container()});
    const std::optional<HttpTextResponse> response = co_await std::move(downloading);
    if (!self || !response)
        co_return;
    auto importing = self->importText(response->body, scriptspage::urlFileName(*url), *url);
    co_await std::move(importing);
}

QCoro::Task<> ScriptsView::importFromFile()
{
    QPointer<ScriptsView> self(this);
    auto pick = []() -> QCoro::Task<std::optional<PickedFile>> { co_return co_await picker().pickerFile(); };
    auto picking = globalState().safeRun(pick);
    const std::optional<std::optional<PickedFile>> picked = co_await std::move(picking);
    if (!self || !picked || !*picked)
        co_return;
    const PickedFile file = **picked;
    auto read = [file]() -> QCoro::Task<QString> {
        const QByteArray bytes = co_await file.readBytes();
        co_return strictUtf8(bytes);
    };
    auto reading = globalState().safeRun(read);
    const std::optional<QString> text = co_await std::move(reading);
    if (!self || !text)
        co_return;
    auto importing = self->importText(*text, file.name, std::nullopt);
    co_await std::move(importing);
}

QCoro::Task<> ScriptsView::importText(QString text, QString fileName, std::optional<QString> url)
{
    std::shared_ptr<ScriptsAction> scripts = action(scriptsActionProvider);
    const QString label = scriptspage::importLabel(_content.scripts, fileName, currentAppLocalizations());
    auto importing = globalState().safeRun(
        [scripts, text, fileName, url] { return scripts->importScript(text, fileName, url); },
        {.title = label, .silence = false});
    const std::optional<Script> stored = co_await std::move(importing);
    (void)stored;
}

QCoro::Task<> ScriptsView::sync(Script script)
{
    std::shared_ptr<ScriptsAction> scripts = action(scriptsActionProvider);
    auto running = globalState().safeRun([scripts, script] { return scripts->updateScript(script); },
                                         {.title = script.label});
    const bool done = co_await std::move(running);
    (void)done;
}

QCoro::Task<> ScriptsView::editUrl(Script script)
{
    QPointer<ScriptsView> self(this);
    auto asking = dialogs().showUrlInput(currentAppLocalizations().url(), script.url.value_or(QString()));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!self || !typed)
        co_return;
    const QString url = typed->trimmed();
    if (url.isEmpty() || url == script.url.value_or(QString()))
        co_return;
    // Stored with the new URL only once its download and write succeed.
    auto syncing = self->sync(script.copyWith([&](Script &s) { s.url = url; }));
    co_await std::move(syncing);
}

QCoro::Task<> ScriptsView::remove(Script script)
{
    QPointer<ScriptsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    auto asking =
        dialogs().showMessage(MessageDialog{.text = scriptspage::deleteQuestion(texts), .title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!self || answer != true)
        co_return;
    self->action(scriptsActionProvider)->remove(script);
}
