#pragma once

// Parsers of pasted batch input: lists of entries (whole rule lines among
// them), lists of URLs and share links, and key-value lines. They accept the
// usual copy-and-paste leftovers (YAML list dashes, trailing commas, quotes,
// ASCII and full-width commas), drop duplicates, count entries that already
// exist and report each bad line by number. They never fail on user text.

#include "app/foundation/records/enum_table.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

enum class InputIssueKind { invalidUrl, missingValue, keyTooLong, valueTooLong, invalidValue };

constexpr auto enumTable(InputIssueKind)
{
    using K = InputIssueKind;
    return EnumTable<K, 5>{"InputIssueKind",
                           {{{K::invalidUrl, "invalidUrl"},
                             {K::missingValue, "missingValue"},
                             {K::keyTooLong, "keyTooLong"},
                             {K::valueTooLong, "valueTooLong"},
                             {K::invalidValue, "invalidValue"}}}};
}

struct InputIssue
{
    int line = 0; // 1-based
    QString raw;  // the offending entry, key, value or line, cleaned up
    InputIssueKind kind = InputIssueKind::invalidValue;

    // "InputIssue(line: 1, raw: abcd, kind: valueTooLong)"
    [[nodiscard]] QString toString() const;

    friend bool operator==(const InputIssue &, const InputIssue &) = default;
};

template <class T>
struct ParsedInput
{
    QList<T> entries; // new entries in input order, each once
    int skipped = 0;  // distinct valid entries already in the caller's set
    QList<InputIssue> issues;

    [[nodiscard]] bool isValid() const { return issues.isEmpty(); }
};

using EntryTest = std::function<bool(const QString &entry)>;

struct ListInputOptions
{
    QSet<QString> existing;
    EntryTest isValid;             // none: every entry is acceptable
    std::optional<int> maxLength; // in UTF-16 code units
};

// Longest key and value that a key-value line may carry.
inline constexpr int kMaxInputKeyLength = 512;
inline constexpr int kMaxInputValueLength = 2048;

// Entries separated by line breaks and commas. A line that starts with a rule
// type and a comma ("DOMAIN-SUFFIX,a.com,Proxy") is one entry.
[[nodiscard]] ParsedInput<QString> parseListInput(const QString &text, const ListInputOptions &options = {});

// Entries separated by line breaks and whitespace; a line that is one share
// link stays whole even with spaces in its fragment. `isValid` decides what
// is acceptable; the rest are `invalidUrl`.
[[nodiscard]] ParsedInput<QString> parseUrlInput(const QString &text, const QSet<QString> &existing,
                                                 const EntryTest &isValid);

// One key and value per line: "Key: value", "Key = value", "Key=value" or
// "Key value". The first value of a key wins.
[[nodiscard]] ParsedInput<QPair<QString, QString>> parseMapInput(const QString &text,
                                                                 const QSet<QString> &existing = {});
