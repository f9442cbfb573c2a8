/*
 * Stores scripts, downloads them again and removes them, with the rows in the scripts cell and
 * each text in its own file. Downloads, edits and imports meet in `putScript`, which writes the
 * row and, where the current profile runs that script, asks for a debounced apply. A file is
 * written before its row, so a failed write leaves the rows untouched. Removal goes the other way,
 * row first and file behind it.
 */
#include "app/actions/scripts_action.h"

#include "app/common/files/file_ops.h"
#include "app/common/files/script_files.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/text/text_helpers.h"
#include "app/models/profile.h"
#include "app/models/script.h"
#include "app/actions/run_control.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"

#include "platform/cells/task.h"

#include <exception>

namespace {

// Takes the script by value: `remove` does not wait for this coroutine, so its own argument may be
// gone before the file is.
QCoro::Task<> deleteScriptFile(Script script)
{
    try {
        const QString path = co_await ScriptExt::path(script);
        co_await safeDelete(path);
    } catch (...) {
        // A file left behind is swept with the other orphans at start-up.
    }
}

} // namespace

const cells::Provider<std::shared_ptr<ScriptsAction>> scriptsActionProvider{
    "scriptsActionProvider", [](cells::Ref &ref) { return std::make_shared<ScriptsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void ScriptsAction::putScript(const Script &script)
{
    // The row is written before the apply is requested, so the apply finds the new version.
    _container.notifier(scriptsProvider).put(script);
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (profile && profile->extendType == ExtendType::script && profile->scriptId == script.id)
        _container.read(runControlProvider)->applyProfileDebounce();
}

QCoro::Task<> ScriptsAction::updateScript(Script script)
{
    const QString key = script.updatingKey();
    // The token from `start` goes back to `stop` with the key.
    const qint64 token = _container.notifier(updatingKeysProvider).start(key);
    std::exception_ptr failure;
    try {
        // The download client fetches http and https addresses only.
        const Script updated = co_await ScriptExt::update(script);
        putScript(updated);
    } catch (...) {
        // Held until the key is unmarked, then raised again for the caller.
        failure = std::current_exception();
    }
    _container.notifier(updatingKeysProvider).stop(key, token);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<Script> ScriptsAction::save(Script script, QString text)
{
    const Script saved = co_await ScriptExt::save(script, text);
    putScript(saved);
    co_return saved;
}

QCoro::Task<Script> ScriptsAction::importScript(QString text, QString fileName, std::optional<QString> url)
{
    // Waits for the loaded list, as the label must be free among all stored scripts.
    const QList<Script> stored = co_await _container.future(scriptsProvider);
    const QString label = ScriptsExt::uniqueLabel(stored, StringExtension::fileStem(fileName),
                                                  lookupMessage(QStringLiteral("script")));
    const Script created = Script::create(label, std::move(url));
    auto saving = save(created, text);
    co_return co_await std::move(saving);
}

void ScriptsAction::remove(const Script &script)
{
    _container.notifier(scriptsProvider).del(script.id);
    cells::spawn(deleteScriptFile(script), QStringLiteral("deleting a script file"));
}

void ScriptsAction::reorder(int from, int to)
{
    _container.notifier(scriptsProvider).order(from, to);
}
