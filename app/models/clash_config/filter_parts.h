#pragma once

// Filter patterns: the regular expressions with which proxy groups and
// filters pick proxies by name. They are stored as one text, the patterns
// joined with a backtick; no pattern is ever trimmed or escaped.

#include <QString>
#include <QStringList>

#include <optional>

// The patterns of a stored text (none counts as empty): split at every
// backtick, empty parts dropped, in order.
[[nodiscard]] QStringList filterParts(const std::optional<QString> &stored);
// The stored text of `patterns`: none for an empty list, else the patterns
// joined with a backtick.
[[nodiscard]] std::optional<QString> joinFilterParts(const QStringList &patterns);
