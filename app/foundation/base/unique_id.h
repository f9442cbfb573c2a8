#pragma once

#include <QString>

#include <memory>

class QFile;

// A random version-4 UUID text, 36 characters, lower-case hexadecimal
// (general-purpose randomness: keys of notices, not secrets).
[[nodiscard]] QString uuidV4();

// A short unique text: the current time in microseconds since the Unix
// epoch followed by 8 random letters a to z.
[[nodiscard]] QString uniqueId();

// Creates and opens for writing a new file named `stem` + `uniqueId()` +
// `suffix` in the existing folder `dir`, readable by the owner only. The
// file is created exclusively: an existing path, a symbolic link included,
// is never opened or followed; a taken name is retried with a fresh id.
// Raises MessageException when no file can be created.
[[nodiscard]] std::unique_ptr<QFile> createUniqueFile(const QString &dir, const QString &stem = {},
                                                      const QString &suffix = {});

// Creates a new owner-only folder named `stem` + `uniqueId()` inside `parent`
// the same way and returns its path. Raises MessageException on failure.
[[nodiscard]] QString createUniqueDirectory(const QString &parent, const QString &stem = {});
