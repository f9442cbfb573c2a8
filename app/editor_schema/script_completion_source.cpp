/*
 * Suggests completions for a script, judging by the text left of the caret and, for object keys,
 * by the lines above it. `complete` tries patterns anchored at the caret, from bracket keys and
 * string values through members to plain words, and the first that applies decides the result.
 * Labels come from fixed JavaScript lists, from the words in the request and from the config
 * schema. What is drawn from the schema (top-level keys, entry fields, known values) is computed
 * on first use and then kept in function statics.
 */
#include "app/editor_schema/script_completion_source.h"

#include "app/editor_schema/completion_match.h"
#include "app/editor_schema/editor_schema.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(text, QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression &bracketKeyPattern()
{
    // Matches an unclosed `name['part`. The part may be empty, so the pattern already applies
    // right after the opening quote.
    static const QRegularExpression re = pattern(uR"re(([\w$]+)\s*\[\s*['"]([\w-]*)$)re"_s);
    return re;
}

const QRegularExpression &stringValuePattern()
{
    // The key lands in group 1, 2 or 3 depending on whether it is bare, single-quoted or
    // double-quoted, and the typed value in group 4. `p.type === 'se` gives `type` and `se`; an
    // assignment with a single `=` does not match.
    static const QRegularExpression re =
        pattern(uR"re((?:([\w$]+)|'([\w-]+)'|"([\w-]+)")\s*(?::|===|==|!==|!=)\s*['"]([\w.-]*)$)re"_s);
    return re;
}

const QRegularExpression &memberPattern()
{
    // Group 2 holds the dot together with the partial name, group 3 the partial name alone. A
    // closing bracket can stand for the object, so members are also completed after `list[0]` or
    // `call()`.
    static const QRegularExpression re = pattern(uR"re(([\w$]+|[\])])\s*(\.\s*([\w$]*))$)re"_s);
    return re;
}

const QRegularExpression &wordPattern()
{
    static const QRegularExpression re = pattern(uR"re([\w$]+$)re"_s);
    return re;
}

const QRegularExpression &objectKeyStartPattern()
{
    // A word at the start of the line or after a brace or comma. Call arguments and plain
    // statements fit as well, so `isObjectLiteral` has to confirm the match.
    static const QRegularExpression re = pattern(uR"re((?:^|[{,])\s*([\w$]+)$)re"_s);
    return re;
}

const QRegularExpression &identifierPattern()
{
    // Without the Unicode option `\w` is ASCII only. Keys with a dash fail, and the callers then
    // quote them or leave them out.
    static const QRegularExpression re(uR"re(^[A-Za-z_$][\w$]*$)re"_s);
    return re;
}

const QRegularExpression &blockWordPattern()
{
    // Words that can stand directly before the brace of a block.
    static const QRegularExpression re(uR"re(\b(else|try|finally|do)$)re"_s);
    return re;
}

const QStringList &keywords()
{
    static const QStringList list{u"const"_s,   u"let"_s,       u"return"_s,  u"function"_s, u"if"_s,     u"else"_s,
                                  u"for"_s,     u"of"_s,        u"in"_s,      u"while"_s,    u"break"_s,  u"continue"_s,
                                  u"switch"_s,  u"case"_s,      u"default"_s, u"new"_s,      u"typeof"_s, u"instanceof"_s,
                                  u"true"_s,    u"false"_s,     u"null"_s,    u"undefined"_s, u"try"_s,   u"catch"_s,
                                  u"finally"_s, u"throw"_s,     u"delete"_s,  u"async"_s,    u"await"_s};
    return list;
}

const QStringList &globals()
{
    static const QStringList list{u"config"_s, u"console"_s,  u"JSON"_s,     u"Object"_s,
                                  u"Array"_s,  u"RegExp"_s,   u"Math"_s,     u"String"_s,
                                  u"Number"_s, u"Boolean"_s,  u"Date"_s,     u"Set"_s,
                                  u"Map"_s,    u"parseInt"_s, u"parseFloat"_s, u"encodeURIComponent"_s,
                                  u"decodeURIComponent"_s};
    return list;
}

const QHash<QString, QStringList> &staticMethods()
{
    static const QHash<QString, QStringList> table{
        {u"console"_s, {u"log"_s, u"info"_s, u"warn"_s, u"error"_s}},
        {u"JSON"_s, {u"stringify"_s, u"parse"_s}},
        {u"Object"_s, {u"keys"_s, u"values"_s, u"entries"_s, u"assign"_s, u"fromEntries"_s}},
        {u"Array"_s, {u"isArray"_s, u"from"_s, u"of"_s}},
        {u"Math"_s, {u"max"_s, u"min"_s, u"floor"_s, u"ceil"_s, u"round"_s, u"random"_s, u"abs"_s}},
        {u"Number"_s, {u"isInteger"_s, u"isNaN"_s, u"parseInt"_s, u"parseFloat"_s}},
        {u"String"_s, {u"fromCharCode"_s}},
    };
    return table;
}

// A list and not a hash, so that suggestions are collected in a fixed order.
const QList<std::pair<QString, QStringList>> &instanceMethods()
{
    static const QList<std::pair<QString, QStringList>> table{
        {u"Array"_s,
         {u"filter"_s, u"map"_s, u"forEach"_s, u"find"_s, u"findIndex"_s, u"some"_s, u"every"_s, u"includes"_s,
          u"indexOf"_s, u"push"_s, u"unshift"_s, u"splice"_s, u"slice"_s, u"concat"_s, u"join"_s, u"sort"_s,
          u"reverse"_s, u"reduce"_s, u"flatMap"_s}},
        {u"String"_s,
         {u"replace"_s, u"replaceAll"_s, u"startsWith"_s, u"endsWith"_s, u"includes"_s, u"split"_s, u"trim"_s,
          u"toLowerCase"_s, u"toUpperCase"_s, u"match"_s, u"test"_s}},
    };
    return table;
}

QList<CompletionSuggestion> plainOf(const QStringList &labels)
{
    QList<CompletionSuggestion> suggestions;
    suggestions.reserve(labels.size());
    for (const QString &label : labels)
        suggestions.append({label, std::nullopt, std::nullopt});
    return suggestions;
}

// Only the name is escaped: `$0` has to remain a snippet placeholder, which puts the caret between
// the parentheses.
CompletionSuggestion method(const QString &name, const QString &owner)
{
    return {name, owner, escapeSnippet(name) + u"($0)"_s};
}

bool isIdentifier(const QString &key)
{
    return identifierPattern().match(key).hasMatch();
}

bool inComment(const QString &before)
{
    const qsizetype slashes = before.indexOf(u"//"_s);
    return slashes >= 0 && !scriptInString(QStringView(before).left(slashes));
}

QString trimmedEnd(QStringView text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text.toString();
}

// Whether the brace after `before` (on line `row`) opens an object literal
// rather than a block.
bool opensObject(const CompletionRequest &request, QStringView before, int row)
{
    // A brace with nothing before it on its line is judged by the nearest line above that is not
    // blank; if there is none, it counts as a block.
    QString text = trimmedEnd(before);
    for (int r = row - 1; text.isEmpty(); --r) {
        if (r < 0)
            return false;
        text = trimmedEnd(request.document->line(r));
    }
    // `)` closes a condition or parameter list and `=>` an arrow function's head, so a block
    // follows. Text such as `return` or `x =` passes as the start of an object.
    if (text.endsWith(u')') || text.endsWith(u"=>"))
        return false;
    return !blockWordPattern().match(text).hasMatch();
}

// Looks back from `column` of the caret line for the brace that is still
// open there.
bool isObjectLiteral(const CompletionRequest &request, int column)
{
    int depth = 0;
    // Limits how many lines one request may read upwards; a brace opened further up is not found
    // and the answer is false.
    const int lowest = std::max(0, request.caretLine - ScriptCompletionSource::kObjectScanLines);
    for (int row = request.caretLine; row >= lowest; --row) {
        const QString line = row == request.caretLine ? request.lineText.left(column) : request.document->line(row);
        for (qsizetype i = line.size() - 1; i >= 0; --i) {
            const QChar c = line.at(i);
            // Going leftwards, each `}` cancels the next `{`. In `{a: {b: 1}, c` the inner pair
            // cancels out and the outer brace is the one judged.
            if (c == u'}') {
                ++depth;
            } else if (c == u'{') {
                if (depth == 0)
                    return opensObject(request, QStringView(line).left(i), row);
                --depth;
            }
        }
    }
    return false;
}

std::optional<CompletionResult> memberCompletion(const QString &object, const QString &memberPart,
                                                 const QString &partial)
{
    // A bare dot gives no suggestions; at least one character of the name must be typed.
    if (partial.isEmpty())
        return std::nullopt;
    // Keys that are no identifiers need brackets, so `config.pro` can become
    // `config['proxy-groups']`. The inserted text brings its own dot or brackets, which is why the
    // result carries `memberPart`, dot included, and not just `partial`.
    if (object == u"config") {
        QList<CompletionSuggestion> suggestions;
        for (const QString &key : ScriptCompletionSource::configKeys()) {
            const QString insert = isIdentifier(key) ? u"."_s + key : u"['"_s + key + u"']"_s;
            suggestions.append({key, std::nullopt, escapeSnippet(insert)});
        }
        return CompletionResult{memberPart, rankSuggestions(partial, suggestions)};
    }
    QList<CompletionSuggestion> suggestions;
    if (const auto statics = staticMethods().constFind(object); statics != staticMethods().cend()) {
        for (const QString &name : *statics)
            suggestions.append(method(name, object));
        return completeFrom(partial, suggestions);
    }
    // The type of any other object is unknown, so array and string methods, `length` and the entry
    // fields are offered together, with the owning type as a hint on the methods.
    for (const auto &[kind, names] : instanceMethods()) {
        for (const QString &name : names)
            suggestions.append(method(name, kind));
    }
    suggestions.append({u"length"_s, std::nullopt, std::nullopt});
    for (const auto &[key, node] : ScriptCompletionSource::entryFields().entries()) {
        // A key with a dash cannot be written after a dot.
        if (isIdentifier(key))
            suggestions.append({key, std::nullopt, std::nullopt});
    }
    return completeFrom(partial, suggestions);
}

// Walks the schema depth first and gathers, under each key name, the values listed for it
// anywhere, in the order first met and without repeats. `seen` keeps a node from being walked
// twice, which also ends the recursion when schema nodes refer back to themselves.
void collectValues(const YamlNode &node, QSet<const YamlSchema *> &seen, QHash<QString, QStringList> &values)
{
    if (!node || seen.contains(node.get()))
        return;
    seen.insert(node.get());
    const YamlFields fields = node->fieldsFor(std::nullopt);
    for (const auto &[key, child] : fields.entries()) {
        // Values are read by the parent before the descent, so a node shared by two keys gives its
        // values to both although it is walked once.
        if (child && !child->values.isEmpty()) {
            QStringList &known = values[key];
            for (const QString &value : child->values) {
                if (!known.contains(value))
                    known.append(value);
            }
        }
        collectValues(child, seen, values);
    }
    collectValues(node->item, seen, values);
}

} // namespace

// Tracks the open quote from the start of `text`, which must lie outside a string; a null `quote`
// means outside. Other quote characters within a string are plain text, so `"it's` still counts as
// open at the end.
bool scriptInString(QStringView text)
{
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote.isNull()) {
            if (c == u'\'' || c == u'"' || c == u'`')
                quote = c;
        } else if (c == u'\\') {
            // Steps over the escaped character, so `\'` does not close the string.
            ++i;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    return !quote.isNull();
}

const QStringList &ScriptCompletionSource::configKeys()
{
    // The config schema must have a root, here and in `entryFields`.
    static const QStringList keys = schemaRoot(EditorSchema::config)->fieldsFor(std::nullopt).keys();
    return keys;
}

// Pools the entry fields of four sections, because a script variable does not show which section
// its entry came from.
const YamlFields &ScriptCompletionSource::entryFields()
{
    static const YamlFields fields = [] {
        const YamlFields root = schemaRoot(EditorSchema::config)->fieldsFor(std::nullopt);
        const auto itemOf = [&](const QString &key) {
            const YamlNode node = root.value(key);
            // A section that the schema lacks, or that has no entry schema, adds nothing.
            return node ? node->item : YamlNode();
        };
        YamlFields out;
        for (const QString &key : {u"proxies"_s, u"proxy-groups"_s, u"proxy-providers"_s, u"rule-providers"_s}) {
            if (const YamlNode entry = itemOf(key)) {
                const YamlFields fields = entry->fieldsFor(std::nullopt);
                for (const auto &[field, node] : fields.entries())
                    out.insert(field, node);
            }
        }
        return out;
    }();
    return fields;
}

const QHash<QString, QStringList> &ScriptCompletionSource::valuesByKey()
{
    static const QHash<QString, QStringList> values = [] {
        QHash<QString, QStringList> out;
        QSet<const YamlSchema *> seen;
        collectValues(schemaRoot(EditorSchema::config), seen, out);
        return out;
    }();
    return values;
}

std::optional<CompletionResult> ScriptCompletionSource::complete(const CompletionRequest &request)
{
    if (!request.document)
        return std::nullopt;
    const QString before = request.lineText.left(request.column);
    if (inComment(before))
        return std::nullopt;

    // This check and the next must come before `scriptInString`, since in both cases the caret
    // stands inside a string that is still open.
    if (const auto bracket = bracketKeyPattern().match(before); bracket.hasMatch()) {
        const QStringList keys = bracket.captured(1) == u"config" ? configKeys() : entryFields().keys();
        return completeFrom(bracket.captured(2), plainOf(keys));
    }
    if (const auto valued = stringValuePattern().match(before); valued.hasMatch()) {
        QString key = valued.captured(1);
        if (key.isEmpty())
            key = valued.captured(2);
        if (key.isEmpty())
            key = valued.captured(3);
        const auto values = valuesByKey().constFind(key);
        // A key without known values ends the search here; other suggestions would make no sense
        // inside its string.
        if (values == valuesByKey().cend())
            return std::nullopt;
        return completeFrom(valued.captured(4), plainOf(*values));
    }
    if (scriptInString(before))
        return std::nullopt;
    if (const auto member = memberPattern().match(before); member.hasMatch())
        return memberCompletion(member.captured(1), member.captured(2), member.captured(3));

    const auto word = wordPattern().match(before);
    // `\w` also matches digits, so without this check typing `12` would bring up suggestions.
    if (!word.hasMatch() || word.captured(0).at(0).isDigit())
        return std::nullopt;
    const QString typed = word.captured(0);
    // The scan for the brace ends at the word's first character, leaving out the word being typed.
    if (objectKeyStartPattern().match(before).hasMatch() && isObjectLiteral(request, int(word.capturedStart(0)))) {
        QList<CompletionSuggestion> suggestions;
        for (const auto &[key, node] : entryFields().entries()) {
            // The key is inserted with its colon and a space, and in quotes where it is no
            // identifier: `some-key` becomes `'some-key': `.
            const QString insert = (isIdentifier(key) ? key : u"'"_s + key + u"'"_s) + u": "_s;
            QString hint = node ? node->hint() : QString();
            suggestions.append({key, hint.isEmpty() ? std::nullopt : std::optional<QString>(hint), escapeSnippet(insert)});
        }
        return completeFrom(typed, suggestions);
    }
    return completeFrom(typed, plainOf(keywords() + globals() + request.words));
}
