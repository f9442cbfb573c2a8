/*
 * Splits pasted text into entries, pairs and reported issues. The three parsers share one path:
 * `forEachLine` hands over numbered lines, `stripLineMarkup` cleans each one, the parser cuts it
 * into entries and unquotes them, and a `Collector` sorts the outcome into new entries, a count of
 * known ones and issues. They differ in how a line is cut and what makes an entry acceptable. A
 * bad entry becomes an issue and parsing goes on with the next.
 */
#include "app/models/input_parsing.h"

#include "app/foundation/text/text_helpers.h"
#include "app/enum/rule_enums.h"

#include <QRegularExpression>

namespace input_parsing_detail {

// A YAML list dash in front and a comma at the end are what copying a list
// out of a configuration or a sentence leaves behind.
QString stripLineMarkup(const QString &line)
{
    QString text = line.trimmed();
    // The dash needs its blank, so "-abc" keeps it. One dash and one comma are removed at most: `-
    // "a.com",` becomes `"a.com"`, with the quotes left for `unquote`.
    if (text.startsWith(QLatin1String("- ")))
        text = text.mid(2).trimmed();
    if (text.endsWith(u','))
        text = text.chopped(1).trimmed();
    return text;
}

QString unquote(const QString &text)
{
    // A lone quote character would match itself as both ends, and the slice would then get a
    // negative length. Only one matching pair is removed; unequal quotes stay.
    if (text.size() >= 2) {
        const QChar first = text.front();
        if ((first == u'"' || first == u'\'') && text.back() == first)
            return text.sliced(1, text.size() - 2).trimmed();
    }
    return text;
}

bool isRuleType(const QString &text)
{
    static const QSet<QString> types = [] {
        QSet<QString> names;
        for (const RuleAction action : enumValues<RuleAction>())
            names.insert(coreValue(action));
        return names;
    }();
    return types.contains(text);
}

// A whole rule line: its commas separate the rule's own parts, not entries.
bool isRuleLine(const QString &text)
{
    const qsizetype comma = text.indexOf(u',');
    // The type is compared in upper case and without blanks around it, so "domain-suffix , a.com"
    // is a rule line too. More than 0 rules out a line without a comma or with nothing before it.
    return comma > 0 && isRuleType(text.left(comma).trimmed().toUpper());
}

// Keeps the first occurrence of each valid entry, counting those the caller
// already has as skipped.
template <class T>
class Collector
{
public:
    explicit Collector(const QSet<QString> &existing)
        : _existing(existing)
    {
    }

    void issue(int line, const QString &raw, InputIssueKind kind) { _result.issues.append({line, raw, kind}); }

    void accept(const QString &key, T entry)
    {
        // Tested before the caller's set, so an entry pasted three times that already exists adds
        // one to `skipped`, not three.
        if (_seen.contains(key))
            return;
        _seen.insert(key);
        if (_existing.contains(key))
            ++_result.skipped;
        else
            _result.entries.append(std::move(entry));
    }

    // Moves the result out, so it is the last call on a collector.
    [[nodiscard]] ParsedInput<T> take() { return std::move(_result); }

private:
    // A reference, not a copy: the caller's set must outlive the collector.
    const QSet<QString> &_existing;
    QSet<QString> _seen;
    ParsedInput<T> _result;
};

// Calls `visit` with each line and its 1-based number.
template <class Visit>
void forEachLine(const QString &text, Visit visit)
{
    static const QRegularExpression lineSeparator(QStringLiteral("\r?\n"));
    // Empty lines are kept and visited, so the numbers agree with the lines of the pasted text.
    const QStringList lines = text.split(lineSeparator);
    for (qsizetype i = 0; i < lines.size(); ++i)
        visit(int(i + 1), lines[i]);
}

struct KeyValue
{
    QString key;
    QString value;
};

std::optional<KeyValue> splitKeyValue(const QString &line)
{
    QString key;
    QString value;
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    // The first whitespace decides the cut, and "=" is looked for only when there is none. "Key =
    // value" gives "Key" and "= value", and the sign is dropped below; "Key: value" gives "Key:"
    // and "value", and the key loses its colon further down.
    const qsizetype space = line.indexOf(whitespace);
    if (space < 0) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return std::nullopt;
        key = line.left(equals);
        value = line.mid(equals + 1);
    } else {
        key = line.left(space);
        value = line.mid(space + 1).trimmed();
        // A colon counts as a separator only with a blank after it, so "Port :8080" keeps ":8080"
        // as its value.
        if (value.startsWith(u'=') || value.startsWith(QLatin1String(": ")))
            value = value.mid(1).trimmed();
    }
    if (key.endsWith(u':') || key.endsWith(u'='))
        key.chop(1);
    key = unquote(key.trimmed());
    value = unquote(value);
    // Tested after unquoting, so `Key: ""` counts as having no value as well.
    if (key.isEmpty() || value.isEmpty())
        return std::nullopt;
    return KeyValue{key, value};
}

} // namespace input_parsing_detail

using namespace input_parsing_detail;

QString InputIssue::toString() const
{
    return QStringLiteral("InputIssue(line: ") + QString::number(line) + QStringLiteral(", raw: ") + raw +
           QStringLiteral(", kind: ") + enumName(kind) + u')';
}

ParsedInput<QString> parseListInput(const QString &text, const ListInputOptions &options)
{
    static const QRegularExpression listSeparator(QStringLiteral("[,\uFF0C]"));
    Collector<QString> collector(options.existing);
    forEachLine(text, [&](int number, const QString &line) {
        const QString stripped = stripLineMarkup(line);
        const QString unquoted = unquote(stripped);
        // The rule test looks at the unquoted line, so a rule quoted as a whole is recognised. The
        // split takes the line with its quotes, because in `"a.com", "b.com"` the outer two belong
        // to different entries; each piece is unquoted on its own.
        const QStringList entries =
            isRuleLine(unquoted) ? QStringList{unquoted} : stripped.split(listSeparator);
        for (const QString &piece : entries) {
            const QString entry = unquote(piece.trimmed());
            if (entry.isEmpty())
                continue;
            // One entry raises one issue at most: an entry that is too long never reaches
            // `isValid`.
            if (options.maxLength && entry.size() > *options.maxLength)
                collector.issue(number, entry, InputIssueKind::valueTooLong);
            else if (options.isValid && !options.isValid(entry))
                collector.issue(number, entry, InputIssueKind::invalidValue);
            else
                collector.accept(entry, entry);
        }
    });
    return collector.take();
}

ParsedInput<QString> parseUrlInput(const QString &text, const QSet<QString> &existing, const EntryTest &isValid)
{
    static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"));
    Collector<QString> collector(existing);
    forEachLine(text, [&](int number, const QString &line) {
        const QString stripped = stripLineMarkup(line);
        const QStringList entries =
            StringExtension::isShareLink(stripped) ? QStringList{stripped} : stripped.split(whitespaceRun);
        for (const QString &piece : entries) {
            const QString entry = unquote(piece);
            if (entry.isEmpty())
                continue;
            // Unlike the optional test of `parseListInput`, this one must hold a function; calling
            // an empty `std::function` throws.
            if (!isValid(entry))
                collector.issue(number, entry, InputIssueKind::invalidUrl);
            else
                collector.accept(entry, entry);
        }
    });
    return collector.take();
}

ParsedInput<QPair<QString, QString>> parseMapInput(const QString &text, const QSet<QString> &existing)
{
    Collector<QPair<QString, QString>> collector(existing);
    forEachLine(text, [&](int number, const QString &line) {
        const QString stripped = stripLineMarkup(line);
        if (stripped.isEmpty())
            return;
        const auto pair = splitKeyValue(stripped);
        if (!pair) {
            collector.issue(number, stripped, InputIssueKind::missingValue);
            return;
        }
        // Key and value are checked separately, so one line can report both as too long.
        bool fits = true;
        if (pair->key.size() > kMaxInputKeyLength) {
            collector.issue(number, pair->key, InputIssueKind::keyTooLong);
            fits = false;
        }
        if (pair->value.size() > kMaxInputValueLength) {
            collector.issue(number, pair->value, InputIssueKind::valueTooLong);
            fits = false;
        }
        // Only the key decides about repeats and known entries. A line that failed a check does
        // not claim its key, so a later good line with that key is still taken.
        if (fits)
            collector.accept(pair->key, {pair->key, pair->value});
    });
    return collector.take();
}
