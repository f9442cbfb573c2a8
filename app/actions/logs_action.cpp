/*
 * Runs the export of the log list through the global guard and confirms it with a message only
 * when a file was saved.
 */
#include "app/actions/logs_action.h"

#include "app/foundation/text/message_lookup.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/runtime.h"
#include "app/state/global_state.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<LogsAction>> logsActionProvider{
    "logsActionProvider", [](cells::Ref &ref) { return std::make_shared<LogsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

QCoro::Task<> LogsAction::exportLogs()
{
    // Held in the coroutine's frame, so the object outlives the wait for the dialog.
    const std::shared_ptr<LogsAction> self = shared_from_this();
    const QString title = lookupMessage(QStringLiteral("exportLogs"));
    Logs &feed = self->_container.notifier(logsProvider);
    const std::optional<bool> saved =
        co_await globalState().safeRun([&feed]() { return feed.exportLogs(); }, {.title = title});
    // Only a present `true` goes on: an empty result and a `false` both end here without a
    // message.
    if (!saved.value_or(false))
        co_return;
    MessageDialog done;
    done.title = lookupMessage(QStringLiteral("tip"));
    done.text = lookupMessage(QStringLiteral("exportSuccess"));
    (void)co_await dialogs().showMessage(done);
}
