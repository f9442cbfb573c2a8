/*
 * Reads YAML line by line and works out where the caret sits. mappingScope gathers the keys below
 * the caret, then walks up, adding keys of the same mapping and recording each parent key or list
 * item it passes. When a mapping starts on a list marker, listOwner takes over until it finds the
 * key holding the list. Both append to one step list, innermost first, which is reversed at the
 * end. Blank lines and comments yield no parsed line and are passed over.
 */
#include "app/editor_schema/yaml_document_lines.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QRegularExpression &yamlLinePattern()
{
    static const QRegularExpression pattern(u"^( *)(-(?: +|$))?(.*)$"_s);
    return pattern;
}

const QRegularExpression &keyPattern()
{
    // The colon must be followed by whitespace or the end of the line, so a URL is no key and
    // "a:b: c" has the key "a:b". A plain key may start with a dash only if a non-space follows.
    static const QRegularExpression pattern(
        uR"(^('[^']*'|"[^"]*"|[^\s#'"{\[\-][^#]*?|-[^\s#][^#]*?):(?:\s+(.*))?$)"_s);
    return pattern;
}

bool hasKeyOnly(const YamlLine &line)
{
    // A value that is only a comment has been reduced to empty by unquoteYaml, so "rules: # mine"
    // still counts as a key that opens a nested block.
    return line.key && (!line.value || line.value->isEmpty());
}

void addSibling(YamlMappingScope &scope, const YamlLine &line)
{
    // The first entry found wins, so a duplicate below the caret hides one above it.
    if (line.key && !scope.hasSibling(*line.key))
        scope.siblings.append({*line.key, line.value.value_or(QString())});
}

} // namespace

int yamlLeadingSpaces(const QString &text)
{
    int count = 0;
    while (count < text.size() && text.at(count) == u' ')
        ++count;
    return count;
}

bool yamlMarkerAt(const QString &text, int at)
{
    return at < text.size() && text.at(at) == u'-' && (at + 1 == text.size() || text.at(at + 1) == u' ');
}

std::optional<YamlLine> YamlLine::parse(const QString &line)
{
    const QRegularExpressionMatch match = yamlLinePattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    YamlLine parsed;
    parsed.indent = int(match.capturedLength(1));
    parsed.item = match.capturedLength(2) > 0;
    parsed.column = parsed.indent + int(match.capturedLength(2));
    parsed.text = match.captured(3);
    // A bare "-" is kept although it has no text, because the marker starts a list item.
    if (!parsed.item && (parsed.text.isEmpty() || parsed.text.startsWith(u'#')))
        return std::nullopt;
    const QRegularExpressionMatch keyed = keyPattern().match(parsed.text);
    if (keyed.hasMatch()) {
        parsed.key = unquoteYaml(keyed.captured(1));
        parsed.value = unquoteYaml(keyed.captured(2));
    }
    return parsed;
}

QString unquoteYaml(const QString &text)
{
    QString result = text.trimmed();
    if (result.startsWith(u'#'))
        return {};
    // The comment goes before the quotes are tested, so that 'a' # note ends in its closing quote
    // and becomes a.
    if (const qsizetype comment = result.indexOf(u" #"_s); comment >= 0) {
        result.truncate(comment);
        while (!result.isEmpty() && result.back().isSpace())
            result.chop(1);
    }
    // A lone quote is both first and last character; without this test it would be stripped to
    // nothing while being typed.
    if (result.size() < 2)
        return result;
    if ((result.startsWith(u'\'') && result.endsWith(u'\'')) || (result.startsWith(u'"') && result.endsWith(u'"')))
        return result.mid(1, result.size() - 2);
    return result;
}

bool YamlMappingScope::hasSibling(const QString &key) const
{
    return std::any_of(siblings.begin(), siblings.end(), [&](const auto &entry) { return entry.first == key; });
}

std::optional<QString> YamlMappingScope::sibling(const QString &key) const
{
    for (const auto &[name, value] : siblings) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

std::optional<YamlLine> YamlDocumentLines::lineWithin(int row, int column) const
{
    const QString text = _document->line(row);
    if (yamlLeadingSpaces(text) > column)
        return std::nullopt;
    return YamlLine::parse(text);
}

void YamlDocumentLines::collectFollowingSiblings(int row, int column, YamlMappingScope &scope) const
{
    const int count = lineCount();
    for (int r = row + 1; r < count; ++r) {
        const auto line = lineWithin(r, column);
        // Deeper lines belong to nested values, including a list written at the same indent as its
        // key, whose content starts further right.
        if (!line || line->column > column)
            continue;
        // A shallower line ends the mapping, and so does a marker whose content starts at the same
        // column, since that is the next item.
        if (line->column < column || line->item)
            return;
        addSibling(scope, *line);
    }
}

std::optional<YamlDocumentLines::Owner> YamlDocumentLines::listOwner(int row, int indent, QList<YamlStep> &steps) const
{
    for (int r = row; r >= 0; --r) {
        const QString text = _document->line(r);
        const int spaces = yamlLeadingSpaces(text);
        // Skips the contents of items and the other markers of this list. A key at the same indent
        // passes, as YAML lets a list align with its key.
        if (spaces > indent || (spaces == indent && yamlMarkerAt(text, spaces)))
            continue;
        const auto line = YamlLine::parse(text);
        if (!line)
            continue;
        if (!hasKeyOnly(*line))
            return std::nullopt;
        steps.append(YamlKeyStep{*line->key});
        if (!line->item)
            return Owner{r - 1, line->indent};
        // The owner is itself the first key of an item, as in "- rules:", so the search goes on
        // for the list around it.
        steps.append(YamlItemStep{});
        indent = line->indent;
    }
    return Owner{-1, 0};
}

std::optional<YamlMappingScope> YamlDocumentLines::mappingScope(int row, int column, int indent, bool isItem) const
{
    if (!_document || row < 0 || row >= lineCount())
        return std::nullopt;
    YamlMappingScope scope;
    QList<YamlStep> steps;
    collectFollowingSiblings(row, column, scope);

    bool collecting = true;
    int r = row - 1;
    int col = column;
    // Continues the walk from the owner of the list whose item starts a step.
    const auto fromOwnerOf = [&](int itemRow, int itemIndent) {
        // The item step goes in before the owner's key because steps run from the inside out.
        // Collecting stops here, since lines further up belong to outer mappings.
        steps.append(YamlItemStep{});
        const auto owner = listOwner(itemRow - 1, itemIndent, steps);
        if (!owner)
            return false;
        r = owner->row;
        col = owner->indent;
        collecting = false;
        return true;
    };
    // When the caret line carries the marker, the lines above belong to earlier items and offer no
    // siblings.
    if (isItem && !fromOwnerOf(row, indent))
        return std::nullopt;

    while (r >= 0) {
        // At the root no parent is left to find, but while collecting the walk goes on to the top
        // for more siblings.
        if (col == 0 && !collecting)
            break;
        const auto line = lineWithin(r, col);
        if (!line || line->column > col) {
            --r;
            continue;
        }
        if (line->column == col) {
            // Comes before the item test so that the key on the marker line counts as a sibling
            // too.
            if (collecting)
                addSibling(scope, *line);
            if (!line->item) {
                --r;
                continue;
            }
            if (!fromOwnerOf(r, line->indent))
                return std::nullopt;
            continue;
        }
        if (!hasKeyOnly(*line))
            return std::nullopt;
        steps.append(YamlKeyStep{*line->key});
        collecting = false;
        if (!line->item) {
            col = line->indent;
            --r;
            continue;
        }
        if (!fromOwnerOf(r, line->indent))
            return std::nullopt;
    }
    // With the caret on "    type: ss" below "  - name: a" below "proxies:", the steps are item,
    // proxies; reversed, the path is proxies, item, with name as a sibling.
    std::reverse(steps.begin(), steps.end());
    scope.path = steps;
    return scope;
}
