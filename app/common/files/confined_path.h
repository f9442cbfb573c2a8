#pragma once

// Keeping the files the app writes for its resources (rule providers,
// scripts) inside its data folder. A name or path that comes from outside
// (a download, an imported file, the core) and would leave the folder is
// refused with a MessageException that says so.

#include <QString>

// `name` when it names one entry of a folder: not empty, not "." or "..",
// without "/", "\" or NUL.
[[nodiscard]] QString confinedFileName(const QString &name);

// Raises unless `path` lies inside the folder `root`, with "." and ".."
// resolved and the links of the folders on the way that already exist
// followed. The file itself may be a link: the app's writes replace it.
void ensureInsideFolder(const QString &root, const QString &path);
