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

// The rule of an unwrapped line, without the parameters its type does not
// write.
Rule keptRule(const QString &line)
{
    Rule rule = Rule::parse(line, 0);
    if (!hasParams(rule.ruleAction)) {
        rule.src = false;
        rule.noResolve = false;
    }
    return rule;
}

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

// What the core reads of a rule line: the items between commas, each
// trimmed, the type upper-cased. Only what decides the rule is kept: the
// parameters a type takes (as a set), not the items the core ignores (past
// the target of other fixed-place types and of MATCH), and not empty items
// at the end of fixed-place items, which read as absent either way. Items
// of types whose payload holds commas are all kept: their place decides.
struct CoreItems
{
    QStringList items;
    bool src = false;
    bool noResolve = false;

    friend bool operator==(const CoreItems &, const CoreItems &) = default;
};

CoreItems coreItemsOf(const QString &line, RuleAction action)
{
    CoreItems read;
    for (const QStringView item : QStringView(line).split(u','))
        read.items.append(item.trimmed().toString());
    read.items.first() = ruleTypeText(line);
    if (hasCommaPayload(action))
        return read;
    const qsizetype places = action == RuleAction::MATCH ? 2 : 3;
    if (hasParams(action)) {
        for (qsizetype i = places; i < read.items.size(); ++i) {
            read.src = read.src || read.items[i].compare(u"src", Qt::CaseInsensitive) == 0;
            read.noResolve = read.noResolve || read.items[i].compare(u"no-resolve", Qt::CaseInsensitive) == 0;
        }
    }
    if (read.items.size() > places)
        read.items.resize(places);
    // An empty item before a parameter still holds the target's place.
    if (!read.src && !read.noResolve) {
        while (read.items.size() > 1 && read.items.back().isEmpty())
            read.items.removeLast();
    }
    return read;
}

Rule ruleAt(const QString &line, qint64 lineNumber, IdPools &pools)
{
    if (const std::optional<RuleLineFault> fault = ruleLineFault(line))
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

std::optional<RuleLineFault> ruleLineFault(const QString &line)
{
    const QString type = ruleTypeText(line);
    if (type.isEmpty())
        return RuleLineFault::missingType;
    const std::optional<RuleAction> action = ruleActionOfKeyword(type);
    if (!action)
        return RuleLineFault::unknownType;
    const Rule rule = keptRule(line);
    const CoreItems read = coreItemsOf(line, *action);
    if (coreItemsOf(rule.rawValue(), *action) != read)
        return read.items.contains(QString()) ? RuleLineFault::emptyItem : RuleLineFault::changesWhenWritten;
    if (!readsBackTheSame(rule))
        return RuleLineFault::changesWhenWritten;
    return std::nullopt;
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
