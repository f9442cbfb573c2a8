#pragma once

// Keeping the files the app writes for its resources (rule providers,
// scripts) inside its data folder. A name or path that comes from outside
// (a download, an imported file, the core) and would leave the folder is
// refused with a MessageException that says so.

#include <QString>

// `name` when it names one entry of a folder: not empty, not "." or "..",
// without "/", "\" or NUL.
[[nodiscard]] QString confinedFileName(const QString &name);

// Raises unless `path` (relative to `root` when not absolute) lies inside
// the folder `root` as the system resolves it: links on the way followed
// before any ".." is taken, as the system takes "out/../x" with `out` a
// link; a ".." below a folder that does not exist yet is refused. The file
// itself may be a link: the app's writes replace it.
void ensureInsideFolder(const QString &root, const QString &path);
// The same with the file's own link followed too, to where a read through
// it (or a write that does not replace it) lands; a link that leads to
// nothing yet is judged by where its target would be.
void ensureTargetInsideFolder(const QString &root, const QString &path);
