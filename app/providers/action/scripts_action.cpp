/*
 * Stores scripts and refreshes them by download, re-applying the current profile when it uses the
 * script. updateScript marks the script as updating, fetches it, hands the result to putScript and
 * then removes the mark, whether or not one of these steps failed.
 */
#include "app/providers/action/scripts_action.h"

#include "app/common/files/script_files.h"
#include "app/models/profile.h"
#include "app/models/script.h"
#include "app/providers/action/run_control.h"
#include "app/providers/app_state.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"

#include <exception>

const cells::Provider<std::shared_ptr<ScriptsAction>> scriptsActionProvider{
    "scriptsActionProvider", [](cells::Ref &ref) { return std::make_shared<ScriptsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

// With a current profile in script mode and scriptId 7, storing script 7 asks for a re-apply;
// storing script 8 does not, nor does a profile of another extendType or none at all.
void ScriptsAction::putScript(const Script &script)
{
    // Stored before the re-apply is requested, so that the apply can find the new script.
    _container.notifier(scriptsProvider).put(script);
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (profile && profile->extendType == ExtendType::script && profile->scriptId == script.id)
        _container.read(runControlProvider)->applyProfileDebounce();
}

QCoro::Task<> ScriptsAction::updateScript(Script script)
{
    // Taken once, so that start and stop name the same key.
    const QString key = script.updatingKey();
    const qint64 token = _container.notifier(updatingKeysProvider).start(key);
    std::exception_ptr failure;
    try {
        // The download client fetches http and https addresses only.
        const Script updated = co_await ScriptExt::update(script);
        // Inside the try, so that a failure while storing also ends with the mark removed.
        putScript(updated);
    } catch (...) {
        // Held back instead of rethrown here, so that the one stop call below serves both
        // outcomes.
        failure = std::current_exception();
    }
    // Passes back the token that start gave for this run, and must come before the rethrow, which
    // would skip it.
    _container.notifier(updatingKeysProvider).stop(key, token);
    if (failure)
        std::rethrow_exception(failure);
}
