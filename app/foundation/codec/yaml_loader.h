#pragma once

// Plain YAML loading: a YAML document as maps with text keys (in document
// order), lists and resolved scalars, with merge keys applied. An alias
// stands for the latest node before it with its anchor; a repeated key keeps
// its first place and takes the later value.
//
// Plain scalars resolve as YAML's core schema says: null ("", "~", "null"),
// booleans ("true", "False", ...), integers (decimal, "0x" hexadecimal, "0o"
// octal, the last two unsigned) and reals (decimal, ".inf", ".nan"); every
// other scalar, and every quoted or block scalar, stays text. An integer too
// large for 64 bits reads as a real number, and a number beyond a double's
// range as infinity. A "<<" entry merges the map it holds (or each map of the
// list it holds) into its own map: explicit keys win, an earlier source wins
// over a later one.
//
// Documents come from outside (subscriptions, imports, edited text), so the
// loader refuses, with a `YamlException`, documents nested deeper than
// `yamlMaxDepth` and aliases that would copy more than `yamlAliasNodeBudget`
// nodes or `yamlAliasByteBudget` bytes of text in all, before either can
// exhaust the stack or the memory.

#include "app/foundation/base/message_exception.h"
#include "app/foundation/records/json.h"

#include <QByteArray>
#include <QString>

// Malformed YAML (anywhere in the text, also after the first document),
// bytes that are not UTF-8 or a NUL, or a document beyond the loader's
// limits. The message names the line and column.
class YamlException : public MessageException
{
public:
    using MessageException::MessageException;
};

inline constexpr int yamlMaxDepth = 256;
inline constexpr qint64 yamlAliasNodeBudget = 1'000'000;
inline constexpr qint64 yamlAliasByteBudget = 64 * 1024 * 1024;

// The first document of `text` as plain values; null when the text holds no
// document (empty, or only comments).
[[nodiscard]] Json loadPlainYaml(const QString &text);
[[nodiscard]] Json loadPlainYamlUtf8(const QByteArray &utf8);
