#include "app/models/clash_config/rule_text.h"

#include "app/foundation/base/snowflake.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/enum/rule_enums.h"
#include "app/models/clash_config/rule_parser.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace rule_text_detail {

// A line that YAML would not read back as the same plain text.
bool needsQuotes(const QString &line)
{
    return line.contains(QLatin1String(": ")) || line.contains(QLatin1String(" #")) || line.endsWith(u':');
}

QString ruleScalar(const QString &line)
{
    if (!needsQuotes(line))
        return line;
    QString quoted = line;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

// The text of a one-line YAML document when it is a scalar; none for any
// other document and for text that is not YAML.
std::optional<QString> loadScalar(const QString &text)
{
    try {
        // Only quoted texts come here, and a quoted scalar stays text.
        const Json value = loadPlainYaml(text);
        if (value.is_string())
            return QString::fromStdString(value.get<std::string>());
    } catch (const YamlException &) {
        // Not YAML (an unclosed quote, say): the caller keeps the text as it is.
    }
    return std::nullopt;
}

// The rule line of one trimmed list item: the "-" marker, quotes and a
// trailing comment removed.
QString ruleText(QStringView line)
{
    QStringView rest = line;
    if (rest.startsWith(u'-'))
        rest = rest.sliced(1).trimmed();
    if (rest.startsWith(u'\'') || rest.startsWith(u'"')) {
        const QString text = rest.toString();
        return loadScalar(text).value_or(text);
    }
    const qsizetype comment = rest.indexOf(QLatin1String(" #"));
    if (comment >= 0)
        rest = rest.first(comment).trimmed();
    return rest.toString();
}

// "rules:" on a line of its own, in any case, with optional blanks before an
// ASCII or a full-width colon.
bool isRulesHeader(QStringView line)
{
    const QStringView word = u"rules";
    if (!line.startsWith(word, Qt::CaseInsensitive) || line.size() <= word.size())
        return false;
    const QStringView rest = line.sliced(word.size());
    if (rest.back() != u':' && rest.back() != u'\uFF1A')
        return false;
    const QStringView gap = rest.chopped(1);
    return std::all_of(gap.begin(), gap.end(), [](QChar c) { return c.isSpace(); });
}

// The ids of the existing rules under their rule lines, in the given order.
class IdPools
{
public:
    explicit IdPools(const QList<Rule> &existing)
    {
        for (const Rule &rule : existing)
            _pools[rule.rawValue()].append(rule.id);
    }

    // The next unused id of the rules whose line is `line`.
    std::optional<qint64> take(const QString &line)
    {
        const auto it = _pools.find(line);
        if (it == _pools.end() || it->isEmpty())
            return std::nullopt;
        return it->takeFirst();
    }

private:
    QHash<QString, QList<qint64>> _pools;
};

QString encodedLine(const Rule &rule)
{
    return QLatin1String("- ") + ruleScalar(rule.rawValue());
}

// Whether the list's own text of `rule` decodes to `rule` again: a written
// line drops empty items and may hold what the item syntax cannot carry.
bool readsBackTheSame(const Rule &rule)
{
    const QString line = encodedLine(rule);
    if (line.contains(u'\n'))
        return false;
    const QString text = ruleText(QStringView(line).trimmed());
    return ruleActionOfKeyword(ruleTypeText(text)) && keptRule(text) == rule;
}

// Why the list refuses the item `line` (unquoted): the line's own fault, or
// an item of the list that would not read back as its rule.
std::optional<RuleLineFault> itemFault(const QString &line)
{
    if (const std::optional<RuleLineFault> fault = ruleLineFault(line))
        return fault;
    if (!readsBackTheSame(keptRule(line)))
        return RuleLineFault::changesWhenWritten;
    return std::nullopt;
}

Rule ruleAt(const QString &line, qint64 lineNumber, IdPools &pools)
{
    if (const std::optional<RuleLineFault> fault = itemFault(line))
        throw RuleLineException(lineNumber, *fault);
    Rule rule = keptRule(line);
    // Keyed by the written line, so case, blanks and dropped parameters do
    // not cost a rule its id.
    const auto kept = pools.take(rule.rawValue());
    rule.id = kept ? *kept : Snowflake::shared().id();
    return rule;
}

const char *faultText(RuleLineFault fault)
{
    switch (fault) {
    case RuleLineFault::missingType:
        return "rule line without a type on line ";
    case RuleLineFault::unknownType:
        return "unknown rule type on line ";
    case RuleLineFault::emptyItem:
        return "empty item that the written rule would drop on line ";
    case RuleLineFault::changesWhenWritten:
        break;
    }
    return "rule that changes when written on line ";
}

} // namespace rule_text_detail

using namespace rule_text_detail;

RuleLineException::RuleLineException(qint64 line, RuleLineFault fault)
    : std::runtime_error(faultText(fault) + std::to_string(line))
    , _line(line)
    , _fault(fault)
{
}

QString encodeRuleList(const QList<Rule> &rules)
{
    QString text;
    for (const Rule &rule : rules) {
        text += encodedLine(rule);
        text += u'\n';
    }
    return text;
}

QList<DecodedRule> decodeRuleList(const QString &text, const QList<Rule> &existing)
{
    IdPools pools(existing);
    QList<DecodedRule> decoded;
    qint64 lineNumber = 0;
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        ++lineNumber;
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || isRulesHeader(line))
            continue;
        decoded.append(DecodedRule{.line = lineNumber, .rule = ruleAt(ruleText(line), lineNumber, pools)});
    }
    return decoded;
}
