#pragma once

// The file behind a provider of the core: what it holds, its text, and the
// check that keeps every read and write of it inside the core's home
// folder. The path comes from the configuration through the core, so a
// downloaded subscription must not make the app read or overwrite other
// files of the user.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

enum class ProviderFile { binary, text, ruleSet };

// The bytes that start a Zstandard frame, and so a compiled rule set.
inline constexpr unsigned char kRuleSetMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
// How much of a file the probe reads.
inline constexpr qsizetype kProviderProbeBytes = 512;

// Raises unless `path` lies inside `home`, with the links of its folders
// and, when the file is a link, the link's target resolved.
void ensureProviderPath(const QString &home, const QString &path);

// The kind of the file at `path`: no path or an empty one is binary, a
// missing file is text, a file starting with the rule-set magic is a rule
// set, one with a 0 byte within its first 512 bytes is binary, any other
// text. A failure while probing, and a path outside `home`, give binary.
// Blocking; see probeProviderFileTask.
[[nodiscard]] ProviderFile probeProviderFile(const QString &home, const std::optional<QString> &path);
// The same on a worker thread.
[[nodiscard]] QCoro::Task<ProviderFile> probeProviderFileTask(QString home, std::optional<QString> path);

// The text of `bytes` as strict UTF-8; nothing for malformed input
// (overlong forms, encoded surrogates, cut sequences).
[[nodiscard]] std::optional<QString> decodeProviderFile(const QByteArray &bytes);

// The text of the provider file at `path` for the editor: "" for a missing
// file; raises MessageException with the "not a text file" message for
// bytes that are not UTF-8, and the check's error for a path outside
// `home`. Other failures of the read pass on.
[[nodiscard]] QCoro::Task<QString> readProviderText(QString home, QString path);
