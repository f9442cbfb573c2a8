#pragma once

// The files of a rule provider in the provider cache: the source file
// `<home>/providers/rules/<fileName>` and the compiled file beside it.

#include "app/models/file_info.h"
#include "app/models/rule_provider.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace ClashProviderExt {

[[nodiscard]] QCoro::Task<QString> path(ClashProvider provider);
// The source path followed by ".mrs".
[[nodiscard]] QCoro::Task<QString> compiledPath(ClashProvider provider);
// The file the core reads: the compiled one when the provider `isCompiled`.
[[nodiscard]] QCoro::Task<QString> corePath(ClashProvider provider);
// The source file's text; nothing when it does not exist.
[[nodiscard]] QCoro::Task<std::optional<QString>> content(ClashProvider provider);
[[nodiscard]] QCoro::Task<std::optional<FileInfo>> fileInfo(ClashProvider provider);

} // namespace ClashProviderExt
