// The export of the log list to a file the user chooses.

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/system/picker.h"
#include "app/common/tasks/background_tasks.h"
#include "app/providers/runtime.h"

QCoro::Task<bool> Logs::exportLogs()
{
    const FixedList<LogPtr> held = value();
    QList<Log> logs;
    for (const LogPtr &log : held.list())
        logs.append(*log);
    // Nothing of the cell is touched after the first wait: it may be gone.
    const QString text = co_await encodeLogsTask(std::move(logs));
    const QString path = co_await appPath().createTempFile();
    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        co_await safeWriteAsString(path, text);
        chosen = co_await picker().saveFileWithPath(logFileName(), path);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await safeDelete(path);
    if (failure)
        std::rethrow_exception(failure);
    co_return chosen.has_value();
}
