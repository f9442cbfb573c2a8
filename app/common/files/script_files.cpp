/*
 * Locates a script's file by its id, reads it, and replaces its text from an editor or a download.
 * Downloading ends in the same save as direct text, so both get the confinement check, the atomic
 * write and the new time.
 */
#include "app/common/files/script_files.h"

#include "app/common/files/app_path.h"
#include "app/common/files/confined_path.h"
#include "app/common/files/file_reading.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"

QCoro::Task<QString> ScriptExt::path(Script script)
{
    co_return co_await appPath().getScriptPath(script.id);
}

QCoro::Task<std::optional<QString>> ScriptExt::content(Script script)
{
    co_return co_await readTextFileTask(co_await path(script));
}

QCoro::Task<Script> ScriptExt::save(Script script, QString content)
{
    const QString file = co_await path(script);
    // Checked before the write, so a path that leads out of the home folder fails with nothing
    // written.
    ensureInsideFolder(co_await appPath().homeDirPath(), file);
    co_await writeAsStringAtomically(file, std::move(content));
    // Reached only after the write succeeded, so a failed save yields no script with a new time.
    co_return script.copyWith([](Script &s) { s.lastUpdateTime = QDateTime::currentDateTime(); });
}

QCoro::Task<Script> ScriptExt::update(Script script, const Request &service)
{
    if (!script.url)
        throw MessageException(QStringLiteral("The script \"%1\" has no URL to update from").arg(script.label));
    const HttpTextResponse response = co_await service.getTextResponseForUrl(*script.url);
    co_return co_await save(std::move(script), response.body);
}

QCoro::Task<std::optional<FileInfo>> ScriptExt::fileInfo(Script script)
{
    co_return getFileInfo(co_await path(script));
}
