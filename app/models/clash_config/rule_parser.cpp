#include "app/models/clash_config/rule_parser.h"

#include "app/foundation/base/snowflake.h"
#include "app/models/clash_config/rule.h"

#include <QVarLengthArray>

#include <array>

namespace rule_parser_detail {

constexpr std::size_t actionCount = enumValues<RuleAction>().size();

const std::array<QString, actionCount> &keywords()
{
    static const std::array<QString, actionCount> table = [] {
        std::array<QString, actionCount> out;
        for (const RuleAction action : enumValues<RuleAction>())
            out.at(std::size_t(action)) = coreValue(action);
        return out;
    }();
    return table;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// `keyword` is upper case ASCII; `text` is ASCII of any case.
bool equalsAsciiUpper(QStringView keyword, QStringView text)
{
    if (keyword.size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != keyword[i].unicode())
            return false;
    }
    return true;
}

// The type of a trimmed type text, compared upper-cased. ASCII texts are
// compared in place; others go through full Unicode upper-casing first.
std::optional<RuleAction> actionOfTypeText(QStringView type)
{
    if (!isAscii(type))
        return ruleActionOfKeyword(type.toString().toUpper());
    const auto &table = keywords();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (equalsAsciiUpper(table[i], type))
            return RuleAction(i);
    }
    return std::nullopt;
}

std::optional<QString> presentText(QStringView part)
{
    if (part.isEmpty())
        return std::nullopt;
    return part.toString();
}

using Parts = QVarLengthArray<QStringView, 8>;

// Every item between commas, trimmed; an empty line gives one empty item.
Parts splitTrimmed(QStringView line)
{
    Parts parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = line.indexOf(u',', start);
        if (comma < 0) {
            parts.append(line.sliced(start).trimmed());
            return parts;
        }
        parts.append(line.sliced(start, comma - start).trimmed());
        start = comma + 1;
    }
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

CoreItems coreItemsOf(QStringView line, RuleAction action)
{
    CoreItems read;
    for (const QStringView item : line.split(u','))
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

} // namespace rule_parser_detail

using namespace rule_parser_detail;

QString ruleTypeText(QStringView line)
{
    const qsizetype comma = line.indexOf(u',');
    return (comma < 0 ? line : line.first(comma)).trimmed().toString().toUpper();
}

std::optional<RuleAction> ruleActionOfKeyword(QStringView keyword)
{
    const auto &table = keywords();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == keyword)
            return RuleAction(i);
    }
    return std::nullopt;
}

const QString &ruleKeyword(RuleAction action)
{
    return keywords().at(std::size_t(action));
}

Rule keptRule(QStringView line)
{
    Rule rule = Rule::parse(line, 0);
    if (!hasParams(rule.ruleAction)) {
        rule.src = false;
        rule.noResolve = false;
    }
    return rule;
}

std::optional<RuleLineFault> ruleLineFault(QStringView line)
{
    const QString type = ruleTypeText(line);
    if (type.isEmpty())
        return RuleLineFault::missingType;
    const std::optional<RuleAction> action = ruleActionOfKeyword(type);
    if (!action)
        return RuleLineFault::unknownType;
    const Rule rule = keptRule(line);
    const QString written = rule.rawValue();
    const CoreItems read = coreItemsOf(line, *action);
    if (coreItemsOf(written, *action) != read)
        return read.items.contains(QString()) ? RuleLineFault::emptyItem : RuleLineFault::changesWhenWritten;
    if (!(keptRule(written) == rule))
        return RuleLineFault::changesWhenWritten;
    return std::nullopt;
}

Rule Rule::parse(QStringView line, std::optional<qint64> id)
{
    Rule rule{.id = Snowflake::buildId(id)};
    const Parts parts = splitTrimmed(line);
    if (parts.front().isEmpty()) {
        rule.ruleTarget = QStringLiteral("DIRECT");
        return rule;
    }
    rule.ruleAction = actionOfTypeText(parts.front()).value_or(RuleAction::DOMAIN);

    const qsizetype remaining = parts.size() - 1;
    std::optional<QString> payload;
    std::optional<QString> target;
    if (rule.ruleAction == RuleAction::MATCH) {
        if (remaining >= 1)
            target = presentText(parts[1]);
    } else if (hasCommaPayload(rule.ruleAction)) {
        // Items were trimmed one by one, so blanks around the inner commas go.
        if (remaining >= 1)
            target = presentText(parts.back());
        if (remaining >= 2) {
            QString joined;
            for (qsizetype i = 1; i < parts.size() - 1; ++i) {
                if (i > 1)
                    joined += u',';
                joined += parts[i];
            }
            payload = presentText(joined);
        }
    } else {
        if (remaining >= 1)
            payload = presentText(parts[1]);
        if (remaining >= 2)
            target = presentText(parts[2]);
        for (qsizetype i = 3; i < parts.size(); ++i) {
            if (parts[i] == u"src")
                rule.src = true;
            else if (parts[i] == u"no-resolve")
                rule.noResolve = true;
        }
    }

    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = std::move(payload);
    else
        rule.content = std::move(payload);
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = std::move(target);
    else
        rule.ruleTarget = std::move(target);
    return rule;
}
