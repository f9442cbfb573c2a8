/*
 * Reads rule-set content, tests connections against it and writes it back as text. The content is
 * first cut into strings, which settles the format; each string is then classed by kind, which
 * settles the behavior if none was given, and filed in the one container that behavior uses.
 * Matching later picks its test by the same behavior string. A set that ends up with no entries is
 * refused, so a set returned by the reader holds at least one.
 */
#include "external/brannock-core/rule_sets.h"

#include "external/brannock-core/args.h"
#include "external/brannock-core/yaml_json.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace brannock {

namespace {

enum class Kind { domain, cidr, classical, invalid };

Kind kindOf(const QString &entry)
{
    if (parseCidr(entry))
        return Kind::cidr;
    if (entry.contains(u',')) {
        try {
            (void)parseRule(entry, false);
            return Kind::classical;
        } catch (const RuleError &) {
            return Kind::invalid;
        }
    }
    static const QRegularExpression domain(QStringLiteral("^[+*.]?[A-Za-z0-9*_.-]+$"));
    return domain.match(entry).hasMatch() ? Kind::domain : Kind::invalid;
}

// The format goes in as requested, possibly empty, and comes out as the one found.
QStringList entriesOf(const QByteArray &content, QString &format)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(content);
    if (decoder.hasError() || content.contains('\0'))
        throw RuleSetError(QStringLiteral("rule_set_invalid"),
                           QStringLiteral("The rule set is binary (an mrs file), which this core cannot read"));
    // With no format given, YAML is tried first, and content that fails to parse or has no
    // "payload" key falls through to text. Once the key is there the content counts as YAML, so a
    // payload that is not a list is an error even then.
    if (format.isEmpty() || format == u"yaml") {
        try {
            const Json doc = parseYaml(content);
            if (doc.is_object() && doc.contains("payload")) {
                format = QStringLiteral("yaml");
                QStringList out;
                const Json &payload = doc["payload"];
                if (!payload.is_array())
                    throw RuleSetError(QStringLiteral("rule_set_invalid"), QStringLiteral("payload must be a list"));
                for (const Json &item : payload) {
                    // Items that are not strings are skipped without an error.
                    if (item.is_string())
                        out << toText(item).trimmed();
                }
                return out;
            }
        } catch (const YamlError &) {
            if (format == u"yaml")
                throw RuleSetError(QStringLiteral("rule_set_invalid"), QStringLiteral("The YAML rule set is malformed"));
        }
        if (format == u"yaml")
            throw RuleSetError(QStringLiteral("rule_set_invalid"), QStringLiteral("The YAML rule set has no payload"));
    }
    format = QStringLiteral("text");
    QStringList out;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            out << line;
    }
    return out;
}

} // namespace

RuleSet readRuleSet(const QByteArray &content, const QString &behavior, const QString &format)
{
    if (format == u"mrs")
        throw RuleSetError(QStringLiteral("rule_set_invalid"), QStringLiteral("This core cannot read mrs rule sets"));
    RuleSet set;
    set.format = format;
    const QStringList entries = entriesOf(content, set.format);
    if (entries.isEmpty())
        throw RuleSetError(QStringLiteral("rule_set_empty"), QStringLiteral("The rule set has no entries"));

    set.behavior = behavior;
    if (set.behavior.isEmpty()) {
        bool domains = false;
        bool cidrs = false;
        bool classical = false;
        for (const QString &e : entries) {
            switch (kindOf(e)) {
            case Kind::domain:
                domains = true;
                break;
            case Kind::cidr:
                cidrs = true;
                break;
            case Kind::classical:
                classical = true;
                break;
            case Kind::invalid:
                throw RuleSetError(QStringLiteral("rule_set_invalid"), QStringLiteral("Unreadable entry: ") + e);
            }
        }
        if (classical && !domains && !cidrs)
            set.behavior = QStringLiteral("classical");
        else if (classical || (domains && cidrs))
            throw RuleSetError(QStringLiteral("rule_set_mixed"),
                               QStringLiteral("The rule set mixes domains, IP ranges or rule lines"));
        else
            set.behavior = cidrs ? QStringLiteral("ipcidr") : QStringLiteral("domain");
    }
    // Domains are stored in lower case because they are compared exactly with a lower-case host.
    // Parsing a classical line cannot fail here, as kindOf has already parsed the same text.
    for (const QString &e : entries) {
        const Kind kind = kindOf(e);
        if (set.behavior == u"domain" && kind == Kind::domain)
            set.domains << e.toLower();
        else if (set.behavior == u"ipcidr" && kind == Kind::cidr)
            set.cidrs << *parseCidr(e);
        else if (set.behavior == u"classical" && kind == Kind::classical)
            set.rules.push_back(parseRule(e, false));
        else if (set.behavior == u"classical" && (kind == Kind::domain || kind == Kind::cidr)) {
            // Plain entries in a classical set: read as the rule they stand for.
            set.rules.push_back(parseRule((kind == Kind::cidr ? QStringLiteral("IP-CIDR,") : QStringLiteral("DOMAIN,")) + e,
                                          false));
        }
    }
    // Reached when the given behavior fits none of the entries, for example "ipcidr" with a list
    // of names.
    if (set.count() == 0)
        throw RuleSetError(QStringLiteral("rule_set_empty"), QStringLiteral("The rule set has no usable entries"));
    return set;
}

MatchResult matchRuleSet(const RuleSet &set, const MatchContext &context, bool noResolve)
{
    if (set.behavior == u"domain") {
        for (const QString &pattern : set.domains) {
            if (matchDomainPattern(pattern, context.host))
                return MatchResult::yes;
        }
        return MatchResult::no;
    }
    if (set.behavior == u"ipcidr") {
        // Asking for the address makes sense only if there is a name to resolve and the rule
        // allows it.
        if (context.ip.isNull())
            return noResolve || context.host.isEmpty() ? MatchResult::no : MatchResult::needsIp;
        for (const Cidr &cidr : set.cidrs) {
            if (inCidr(context.ip, cidr))
                return MatchResult::yes;
        }
        return MatchResult::no;
    }
    bool needsIp = false;
    for (const Rule &rule : set.rules) {
        // The empty lookup makes a RULE-SET line inside a set answer no, so sets cannot refer to
        // each other in a circle.
        const MatchResult r = matchRule(rule, context, {});
        if (r == MatchResult::yes)
            return r;
        needsIp = needsIp || (r == MatchResult::needsIp && !noResolve);
    }
    return needsIp ? MatchResult::needsIp : MatchResult::no;
}

QString ruleSetText(const RuleSet &set)
{
    QStringList lines = set.domains;
    for (const Cidr &c : set.cidrs)
        lines << c.first.toString() + u'/' + QString::number(c.second);
    for (const Rule &r : set.rules)
        lines << r.line;
    return lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

} // namespace brannock
