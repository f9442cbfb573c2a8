#pragma once

// Reading the files the resource screens show: their text, and their size
// and modification time.

#include "app/models/file_info.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The file's bytes decoded as UTF-8, read on a worker thread; nothing when
// no file exists at `path`. Raises FormatException for bytes that are not
// UTF-8 and FileSystemException when the file cannot be read.
[[nodiscard]] QCoro::Task<std::optional<QString>> readTextFileTask(QString path);
// The file's bytes, read on a worker thread; nothing when no file exists at
// `path`. Raises FileSystemException when the file cannot be read.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> readBytesFileTask(QString path);

// The size and modification time of the file at `path` (links followed);
// nothing when there is no such file. The time is left out when it cannot
// be read or falls before 1971 (local time): such a time is no real one.
[[nodiscard]] std::optional<FileInfo> getFileInfo(const QString &path);
