#pragma once

// Scoring and ordering of completion candidates against the typed text:
// a prefix beats a match at a segment start inside the key, which beats a
// loose match of the letters in order.

#include "app/editor_schema/completion_types.h"

#include <optional>

// The score of `key` for `typed`, none when it does not match.
[[nodiscard]] std::optional<int> completionScore(const QString &key, const QString &typed);

// Whether position `i` of `key` starts a segment: after "-", "_" or ".", or
// an upper-case letter after a lower-case one.
[[nodiscard]] bool startsSegment(const QString &key, qsizetype i);

// The first suggestion of each label, without a plain exact match, best
// score first (input order among equals), at most `kMaxSuggestions`.
[[nodiscard]] QList<CompletionSuggestion> rankSuggestions(const QString &typed,
                                                          const QList<CompletionSuggestion> &suggestions);

// None for an empty typed text; else the ranked suggestions with `typed` as
// the prefix (possibly none of them).
[[nodiscard]] std::optional<CompletionResult> completeFrom(const QString &typed,
                                                           const QList<CompletionSuggestion> &suggestions);

inline constexpr qsizetype kMaxSuggestions = 60;

// `text` in the snippet form: a backslash before every "$", "}" and "\".
[[nodiscard]] QString escapeSnippet(const QString &text);
