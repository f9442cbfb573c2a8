/*
 * Turns a rule record into the comma-separated line the core reads, and checks payloads that must
 * have a fixed form. rawValue() and payloadError() get their text through payload() and target(),
 * which pick the stored field by rule type. Both also ask takesNumberList(), so the types whose
 * commas are rewritten are the ones whose numbers are parsed. The record's methods leave the rule
 * itself unchanged; autoOrder() hands back a copy.
 */
#include "app/models/clash_config/rule.h"

#include "app/models/clash_config/rule_parser.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Rule);

namespace rule_detail {

// The types whose payload is a list of numbers and ranges ("80/443",
// "8000-9000").
bool takesNumberList(RuleAction action)
{
    switch (action) {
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

constexpr qsizetype maxRangeParts = 28;

// A whole decimal number, without sign.
std::optional<qint64> parseUnsigned(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong() alone would accept a leading sign, so every character must be an ASCII digit
    // first.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A number too large for 64 bits clears `ok` and gives none.
    return ok ? std::optional(value) : std::nullopt;
}

// Every number of a list of numbers and ranges ("80/443", "8000-9000",
// "[80-90]"; commas count as "/"), both ends of a range included; none when
// the text is not such a list.
std::optional<QList<qint64>> parseRanges(QStringView text)
{
    if (text == u"*")
        return std::nullopt;
    QString list = text.toString();
    list.replace(u',', u'/');
    const QStringList parts = list.split(u'/');
    // Empty items count here although the loop skips them: "80//443" has three parts.
    if (parts.size() > maxRangeParts)
        return std::nullopt;
    QList<qint64> numbers;
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        const QStringList pieces = part.split(u'-');
        // "1-2-3" is refused here. "-5" passes with two pieces, but its empty first piece then
        // fails in parseUnsigned().
        if (pieces.size() > 2)
            return std::nullopt;
        for (QString piece : pieces) {
            // Brackets are split apart with the range: "[80-90]" arrives as "[80" and "90]" and
            // yields 80 and 90.
            piece.removeIf([](QChar c) { return c == u'[' || c == u']' || c.isSpace(); });
            const auto number = parseUnsigned(piece);
            if (!number)
                return std::nullopt;
            numbers.append(*number);
        }
    }
    if (numbers.isEmpty())
        return std::nullopt;
    return numbers;
}

// DSCP is a six-bit field, so 63 is its largest value.
constexpr qint64 maxDscp = 63;

} // namespace rule_detail

using namespace rule_detail;

Json Rule::toJson() const
{
    Json json = rec::writeJson(*this);
    json.erase("profileId");
    return json;
}

Rule Rule::init()
{
    return Rule{.id = -1, .ruleAction = RuleAction::DOMAIN, .ruleTarget = QStringLiteral("DIRECT")};
}

std::optional<QString> Rule::payload() const
{
    switch (ruleAction) {
    case RuleAction::MATCH:
        return std::nullopt;
    case RuleAction::RULE_SET:
        return ruleProvider;
    default:
        return content;
    }
}

std::optional<QString> Rule::target() const
{
    return ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget;
}

QString Rule::rawValue() const
{
    QString line = ruleKeyword(ruleAction);
    // An empty payload goes together with its comma, so the target moves up: "DOMAIN,DIRECT".
    // ruleLineFault() detects such shifts by comparing items.
    if (const auto value = payload(); value && !value->isEmpty()) {
        line += u',';
        // The core splits the line at commas: a comma between numbers would
        // turn the next number into the target.
        line += takesNumberList(ruleAction) ? QString(*value).replace(u',', u'/') : *value;
    }
    if (const auto value = target(); value && !value->isEmpty()) {
        line += u',';
        line += *value;
    }
    // The fixed parameter order matters to decodeRuleList(), which matches existing ids by this
    // line.
    if (hasParams(ruleAction)) {
        if (src)
            line += QLatin1String(",src");
        if (noResolve)
            line += QLatin1String(",no-resolve");
    }
    return line;
}

std::optional<RulePayloadError> Rule::payloadError() const
{
    // A missing or blank payload is no error here, which also covers MATCH.
    const QString text = payload().value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (ruleAction == RuleAction::NETWORK) {
        const QString network = text.toLower();
        if (network == u"tcp" || network == u"udp")
            return std::nullopt;
        return RulePayloadError::network;
    }
    if (!takesNumberList(ruleAction))
        return std::nullopt;
    const auto numbers = parseRanges(text);
    if (!numbers)
        return RulePayloadError::numberRange;
    if (ruleAction == RuleAction::DSCP) {
        // Both ends of a range are in the list, so "10-70" fails at 70.
        for (const qint64 number : *numbers) {
            if (number > maxDscp)
                return RulePayloadError::dscpRange;
        }
    }
    return std::nullopt;
}

Rule Rule::autoOrder(const Indexing::Key &before) const
{
    if (order && !order->isEmpty())
        return *this;
    // Without `before` both bounds are open.
    const QString key = Indexing::generateKeyBetween(std::nullopt, before);
    return copyWith([&](Rule &r) { r.order = key; });
}

QStringList Rule::searchFields() const
{
    // The two spell the type differently, "DOMAIN_SUFFIX" and "DOMAIN-SUFFIX", so either form can
    // be found.
    return {enumName(ruleAction), rawValue()};
}
