#include "app/actions/rule_checks.h"

#include "app/enum/rule_enums.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/models/clash_config/rule_text.h"

namespace {

// The number-list types, whose commas the line form writes as "/".
bool writesCommasAsSlashes(RuleAction type)
{
    switch (type) {
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
    case RuleAction::UID:
    case RuleAction::DSCP:
        return true;
    default:
        return false;
    }
}

// A line break would split the written line; a comma would start the
// target early except where the payload keeps commas.
bool contentWritable(RuleAction type, QStringView content)
{
    if (content.contains(u'\n') || content.contains(u'\r'))
        return false;
    return !content.contains(u',') || hasCommaPayload(type) || writesCommasAsSlashes(type);
}

// "Line N: " and the message of `key`.
QString lineIssueTip(qint64 line, const QString &key)
{
    return lookupMessage(QStringLiteral("lineIssueTip"), {line, lookupMessage(key)});
}

// The rule line of the list item on 1-based line `line` of `text`, without
// its dash and quotes.
QString itemOf(const QString &text, qint64 line)
{
    const QStringList lines = text.split(u'\n');
    if (line < 1 || line > lines.size())
        return {};
    QString item = lines.at(line - 1).trimmed();
    if (item.startsWith(u'-'))
        item = item.mid(1).trimmed();
    if (item.size() >= 2 && (item.front() == u'"' || item.front() == u'\'') && item.back() == item.front())
        item = item.mid(1, item.size() - 2);
    return item;
}

} // namespace

std::optional<QString> ruleSaveError(const Rule &rule)
{
    if (const std::optional<RulePayloadError> error = rule.payloadError())
        return getMessage(*error);
    const bool hasContent = rule.ruleAction != RuleAction::MATCH && rule.ruleAction != RuleAction::RULE_SET;
    if (hasContent && !contentWritable(rule.ruleAction, rule.content.value_or(QString())))
        return lookupMessage(QStringLiteral("ruleContentNotWritable"));
    if (rule.ruleAction != RuleAction::MATCH && rule.payload().value_or(QString()).isEmpty())
        return lookupMessage(rule.ruleAction == RuleAction::RULE_SET ? QStringLiteral("proxyProvidersNotEmpty")
                                                                     : QStringLiteral("contentNotEmpty"));
    if (rule.target().value_or(QString()).isEmpty())
        return lookupMessage(rule.ruleAction == RuleAction::SUB_RULE ? QStringLiteral("subRuleNotEmpty")
                                                                     : QStringLiteral("splitStrategyNotEmpty"));
    return std::nullopt;
}

QList<Rule> quickEditRules(const QString &text, const QList<Rule> &rules)
{
    QList<DecodedRule> decoded;
    try {
        decoded = decodeRuleList(text, rules);
    } catch (const RuleLineException &e) {
        const bool unreadable = e.fault() == RuleLineFault::missingType || e.fault() == RuleLineFault::unknownType;
        // "DOMAIN,,DIRECT" drops its empty item once written, but what the
        // user lacks there is the content: say so.
        if (e.fault() == RuleLineFault::emptyItem) {
            const Rule read = Rule::parse(itemOf(text, e.line()), 0);
            if (read.ruleAction != RuleAction::MATCH && read.payload().value_or(QString()).isEmpty())
                throw MessageException(lookupMessage(QStringLiteral("lineIssueTip"), {e.line(), *ruleSaveError(read)}));
        }
        throw MessageException(
            lineIssueTip(e.line(), unreadable ? QStringLiteral("ruleTextInvalid") : QStringLiteral("ruleTextNotWritable")));
    }
    QList<Rule> out;
    out.reserve(decoded.size());
    for (const DecodedRule &line : std::as_const(decoded)) {
        if (const std::optional<QString> error = ruleSaveError(line.rule))
            throw MessageException(lookupMessage(QStringLiteral("lineIssueTip"), {line.line, *error}));
        out.append(line.rule);
    }
    return out;
}
