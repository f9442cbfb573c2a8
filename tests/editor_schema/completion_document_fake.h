#pragma once

// A document for driving completion sources without an editor: lines with a
// version counter and the range of each edit recorded.

#include "app/editor_schema/completion_types.h"

#include <QStringList>

#include <map>
#include <ostream>

namespace completiontest {

class LinesDocument final : public CompletionDocument
{
public:
    explicit LinesDocument(QStringList lines) : _lines(std::move(lines)) {}

    [[nodiscard]] int lineCount() const override { return int(_lines.size()); }
    [[nodiscard]] QString line(int index) const override { return _lines.at(index); }
    [[nodiscard]] qint64 version() const { return _version; }

    // Replaces `oldCount` lines from `start` with `replacement` as one edit.
    void edit(int start, int oldCount, const QStringList &replacement)
    {
        _lines.remove(start, oldCount);
        for (qsizetype i = 0; i < replacement.size(); ++i)
            _lines.insert(start + i, replacement.at(i));
        ++_version;
        _edits[_version] = CompletionChange{start, oldCount, int(replacement.size())};
    }

    // One edit since `older` is known exactly; several or none are not.
    [[nodiscard]] std::optional<CompletionChange> changedSince(qint64 older) const
    {
        if (older + 1 != _version || !_edits.contains(_version))
            return std::nullopt;
        return _edits.at(_version);
    }

    // A request with the caret at `column` of line `row` (the end when -1).
    [[nodiscard]] CompletionRequest at(int row, int column = -1, QStringList words = {}) const
    {
        CompletionRequest request;
        request.document = this;
        request.version = _version;
        request.changedSince = [this](qint64 older) { return changedSince(older); };
        request.caretLine = row;
        request.lineText = _lines.at(row);
        request.column = column < 0 ? int(request.lineText.size()) : column;
        request.words = std::move(words);
        return request;
    }

private:
    QStringList _lines;
    qint64 _version = 0;
    std::map<qint64, CompletionChange> _edits;
};

inline QStringList labelsOf(const std::optional<CompletionResult> &result)
{
    QStringList labels;
    if (result) {
        for (const CompletionSuggestion &suggestion : result->suggestions)
            labels.append(suggestion.label);
    }
    return labels;
}

} // namespace completiontest

inline void PrintTo(const CompletionSuggestion &suggestion, std::ostream *out)
{
    *out << suggestion.label.toStdString() << " [" << suggestion.detail.value_or(QString()).toStdString() << "] "
         << (suggestion.insertSnippet ? "\"" + suggestion.insertSnippet->toStdString() + "\"" : std::string("-"));
}

inline void PrintTo(const CompletionResult &result, std::ostream *out)
{
    *out << "prefix \"" << result.prefix.toStdString() << "\":";
    for (const CompletionSuggestion &suggestion : result.suggestions) {
        *out << "\n  ";
        PrintTo(suggestion, out);
    }
}
