#pragma once

// A line-based reading of a YAML document being edited: single lines, and
// from the caret's line a walk by indentation to the key path of the mapping
// the caret is in and the keys that mapping already holds. It never parses
// the whole document and tolerates half-written text.

#include "app/editor_schema/completion_types.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// One non-empty, non-comment line.
struct YamlLine
{
    // Leading spaces (only the space character counts).
    int indent = 0;
    // The line starts, after its spaces, with "-" and one or more spaces or
    // the end of the line.
    bool item = false;
    // Where the content starts: indent plus the marker with its spaces.
    int column = 0;
    QString text;
    // The unquoted key of "key:" or "key: value".
    std::optional<QString> key;
    // The unquoted value ("" when nothing follows the colon); none without key.
    std::optional<QString> value;

    friend bool operator==(const YamlLine &, const YamlLine &) = default;

    [[nodiscard]] static std::optional<YamlLine> parse(const QString &line);
};

// The leading spaces of a line (only the space character counts).
[[nodiscard]] int yamlLeadingSpaces(const QString &text);
// A list marker at `at`: "-" at the end of the line or followed by a space.
[[nodiscard]] bool yamlMarkerAt(const QString &text, int at);

// Trims, drops a comment, and strips one pair of matching quotes. Escape
// sequences stay as written.
[[nodiscard]] QString unquoteYaml(const QString &text);

struct YamlKeyStep
{
    QString key;
    friend bool operator==(const YamlKeyStep &, const YamlKeyStep &) = default;
};

// An element of a list.
struct YamlItemStep
{
    friend bool operator==(const YamlItemStep &, const YamlItemStep &) = default;
};

using YamlStep = std::variant<YamlKeyStep, YamlItemStep>;

struct YamlMappingScope
{
    // From the document root down to the caret's mapping.
    QList<YamlStep> path;
    // The keys the same mapping holds on other lines, with their values, in
    // the order found (below the caret first).
    QList<std::pair<QString, QString>> siblings;

    [[nodiscard]] bool hasSibling(const QString &key) const;
    [[nodiscard]] std::optional<QString> sibling(const QString &key) const;

    friend bool operator==(const YamlMappingScope &, const YamlMappingScope &) = default;
};

// A view over the document's lines; it holds no copy of the text.
class YamlDocumentLines
{
public:
    YamlDocumentLines() = default;
    explicit YamlDocumentLines(const CompletionDocument *document) : _document(document) {}

    // The scope of the caret line `row`, whose content starts at `column`
    // after `indent` spaces and a list marker when `isItem`; none when the
    // caret sits under a key with a scalar value or a list without owner
    // below the root.
    [[nodiscard]] std::optional<YamlMappingScope> mappingScope(int row, int column, int indent, bool isItem) const;

private:
    struct Owner
    {
        int row;
        int indent;
    };

    [[nodiscard]] int lineCount() const { return _document ? _document->lineCount() : 0; }
    // The parsed line, or none when it is blank, a comment, or its leading
    // spaces exceed `column` (passed over without parsing).
    [[nodiscard]] std::optional<YamlLine> lineWithin(int row, int column) const;
    void collectFollowingSiblings(int row, int column, YamlMappingScope &scope) const;
    [[nodiscard]] std::optional<Owner> listOwner(int row, int indent, QList<YamlStep> &steps) const;

    const CompletionDocument *_document = nullptr;
};
