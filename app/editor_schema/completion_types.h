#pragma once

// What the code view and a completion source exchange: the document around the
// caret as the view sees it, and the suggestions a source answers with.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One suggestion. Without a snippet, choosing it inserts the label. A snippet
// marks the final caret with "$0" and escapes "$", "}" and "\" with a
// backslash; each line break in it is followed by the caret line's leading
// whitespace and each tab becomes one indentation step.
struct CompletionSuggestion
{
    QString label;
    std::optional<QString> detail;
    std::optional<QString> insertSnippet;

    friend bool operator==(const CompletionSuggestion &, const CompletionSuggestion &) = default;
};

// The text before the caret that the chosen suggestion replaces, and the
// suggestions in the order shown.
struct CompletionResult
{
    QString prefix;
    QList<CompletionSuggestion> suggestions;

    friend bool operator==(const CompletionResult &, const CompletionResult &) = default;
};

// The lines changed since an older version: from `start`, `oldCount` lines
// then became `newCount` lines.
struct CompletionChange
{
    int start = 0;
    int oldCount = 0;
    int newCount = 0;

    friend bool operator==(const CompletionChange &, const CompletionChange &) = default;
};

// The editor's lines, read in place: a line's text (without its line break) by
// index in constant time.
class CompletionDocument
{
public:
    virtual ~CompletionDocument() = default;
    [[nodiscard]] virtual int lineCount() const = 0;
    [[nodiscard]] virtual QString line(int index) const = 0;
};

struct CompletionRequest
{
    const CompletionDocument *document = nullptr;
    // Grows with every edit.
    qint64 version = 0;
    // The range changed since an older version, or none when the editor
    // cannot tell.
    std::function<std::optional<CompletionChange>(qint64 olderVersion)> changedSince;
    int caretLine = 0;
    QString lineText;
    // In UTF-16 units within `lineText`.
    int column = 0;
    // The document's distinct words (empty while they are not collected).
    QStringList words;
};

// Suggestions for the text around the caret. A source answers synchronously
// and keeps only caches keyed by the document's version.
class EditorCompletionSource
{
public:
    virtual ~EditorCompletionSource() = default;
    [[nodiscard]] virtual std::optional<CompletionResult> complete(const CompletionRequest &request) = 0;
};
