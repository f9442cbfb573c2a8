#pragma once

// The file of a script, `<home>/scripts/<id>.js`: its path, text, saving,
// the download of a script's URL and the file's size and time.

#include "app/common/net/request.h"
#include "app/models/file_info.h"
#include "app/models/script.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace ScriptExt {

[[nodiscard]] QCoro::Task<QString> path(Script script);
// The script's text; nothing when its file does not exist.
[[nodiscard]] QCoro::Task<std::optional<QString>> content(Script script);
// Replaces the script's text atomically (folders made when missing) and
// gives the script with `lastUpdateTime` now. Stores nothing: the caller
// stores the result. Raises when the file cannot be written.
[[nodiscard]] QCoro::Task<Script> save(Script script, QString content);
// Downloads the script's URL as text and saves it (an empty body gives the
// empty text). A script without a URL fails before any download; a failed
// download writes nothing. `service` must outlive the task.
[[nodiscard]] QCoro::Task<Script> update(Script script, const Request &service = request());
[[nodiscard]] QCoro::Task<std::optional<FileInfo>> fileInfo(Script script);

} // namespace ScriptExt
