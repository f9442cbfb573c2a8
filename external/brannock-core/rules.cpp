/*
 * Parses rule lines and tests one rule against one connection. Parsing does the work that can
 * fail, once: it splits the line, checks the type against two tables and turns the payload into a
 * range, a compiled pattern or a port list where the type calls for it. Matching relies on those
 * fields, so it expects rules that came from the parser. Nothing here resolves names; a rule that
 * lacks the destination's address answers needsIp and leaves the lookup to the caller.
 */
#include "external/brannock-core/rules.h"

#include <QSet>

namespace brannock {

namespace {

// Types that matchRule has a branch for. A name added here without a branch would parse, then fall
// to the last line of matchRule and answer no.
const QSet<QString> &matchedTypes()
{
    static const QSet<QString> types{
        QStringLiteral("DOMAIN"),     QStringLiteral("DOMAIN-SUFFIX"), QStringLiteral("DOMAIN-KEYWORD"),
        QStringLiteral("DOMAIN-REGEX"), QStringLiteral("IP-CIDR"),     QStringLiteral("IP-CIDR6"),
        QStringLiteral("SRC-IP-CIDR"), QStringLiteral("DST-PORT"),     QStringLiteral("SRC-PORT"),
        QStringLiteral("IN-PORT"),    QStringLiteral("NETWORK"),       QStringLiteral("RULE-SET"),
        QStringLiteral("MATCH"),
    };
    return types;
}

// Types that are accepted, so that a line using one still parses, but whose rules are passed over
// in matching. A type in neither table is refused.
const QSet<QString> &unmatchedTypes()
{
    static const QSet<QString> types{
        QStringLiteral("GEOIP"),        QStringLiteral("GEOSITE"),        QStringLiteral("IP-ASN"),
        QStringLiteral("SRC-GEOIP"),    QStringLiteral("SRC-IP-ASN"),     QStringLiteral("IP-SUFFIX"),
        QStringLiteral("SRC-IP-SUFFIX"), QStringLiteral("PROCESS-NAME"),  QStringLiteral("PROCESS-PATH"),
        QStringLiteral("PROCESS-NAME-REGEX"), QStringLiteral("PROCESS-PATH-REGEX"),
        QStringLiteral("PROCESS-NAME-WILDCARD"), QStringLiteral("PROCESS-PATH-WILDCARD"),
        QStringLiteral("DOMAIN-WILDCARD"), QStringLiteral("UID"),         QStringLiteral("IN-TYPE"),
        QStringLiteral("IN-USER"),      QStringLiteral("IN-NAME"),        QStringLiteral("DSCP"),
        QStringLiteral("AND"),          QStringLiteral("OR"),             QStringLiteral("NOT"),
        QStringLiteral("SUB-RULE"),
    };
    return types;
}

bool isLogic(const QString &type)
{
    return type == u"AND" || type == u"OR" || type == u"NOT" || type == u"SUB-RULE";
}

// A single port becomes a range with equal ends: "80/443/8000-8100" gives (80, 80), (443, 443) and
// (8000, 8100). A reversed range such as "90-80", an end above 65535 or text that is not a number
// raises RuleError. Only slashes separate ports in a rule line, since parseRule has already cut it
// at the commas.
QList<QPair<int, int>> parsePorts(const QString &payload)
{
    QList<QPair<int, int>> out;
    for (const QString &part : payload.split(QRegularExpression(QStringLiteral("[/,]")), Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(u'-');
        bool okA = false;
        bool okB = true;
        const int a = range.value(0).toInt(&okA);
        const int b = range.size() > 1 ? range.value(1).toInt(&okB) : a;
        if (range.size() > 2 || !okA || !okB || a < 0 || b > 65535 || a > b)
            throw RuleError(("invalid port range " + part).toStdString());
        out << qMakePair(a, b);
    }
    if (out.isEmpty())
        throw RuleError("empty port list");
    return out;
}

bool portIn(quint16 port, const QList<QPair<int, int>> &ranges)
{
    for (const auto &[a, b] : ranges) {
        if (port >= a && port <= b)
            return true;
    }
    return false;
}

QHostAddress plain(const QHostAddress &ip)
{
    bool ok = false;
    const quint32 v4 = ip.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : ip;
}

} // namespace

std::optional<Cidr> parseCidr(const QString &text)
{
    const Cidr subnet = QHostAddress::parseSubnet(text.trimmed());
    if (subnet.first.isNull() || subnet.second < 0)
        return std::nullopt;
    return subnet;
}

bool inCidr(const QHostAddress &ip, const Cidr &cidr)
{
    return !ip.isNull() && plain(ip).isInSubnet(cidr.first, cidr.second);
}

// The comparison is case-sensitive, so both sides must come in lower case.
bool matchDomainPattern(const QString &pattern, const QString &host)
{
    if (host.isEmpty() || pattern.isEmpty())
        return false;
    if (pattern.startsWith(u"+.")) {
        const QString base = pattern.mid(2);
        // The dot put before the base keeps "+.example.com" from matching "badexample.com".
        return host == base || host.endsWith(u'.' + base);
    }
    if (pattern.startsWith(u"*.")) {
        const QString base = pattern.mid(2);
        if (!host.endsWith(u'.' + base))
            return false;
        // Only one label may stand in front. For "*.example.com" and the host "a.example.com", 13
        // - 11 - 1 leaves one character, "a", which has no dot; "a.b.example.com" leaves "a.b" and
        // is refused.
        return !host.left(host.size() - base.size() - 1).contains(u'.');
    }
    // The leading dot stays in the comparison, so subdomains of any depth match but the domain
    // itself does not.
    if (pattern.startsWith(u'.'))
        return host.endsWith(pattern);
    return host == pattern;
}

Rule parseRule(const QString &rawLine, bool withTarget)
{
    Rule rule;
    rule.line = rawLine.trimmed();
    const QString &line = rule.line;
    const qsizetype firstComma = line.indexOf(u',');
    rule.type = (firstComma < 0 ? line : line.left(firstComma)).trimmed().toUpper();
    const QString rest = firstComma < 0 ? QString() : line.mid(firstComma + 1);
    if (rule.type.isEmpty())
        throw RuleError("empty rule");
    if (!matchedTypes().contains(rule.type) && !unmatchedTypes().contains(rule.type))
        throw RuleError(("unsupported rule type " + rule.type).toStdString());

    QStringList parts;
    if (isLogic(rule.type) && rest.trimmed().startsWith(u'(')) {
        // The payload is a parenthesised list that holds commas of its own.
        int depth = 0;
        qsizetype end = -1;
        // Finds the bracket that closes the first one. In
        // "((DOMAIN,example.com),(NETWORK,udp)),Proxy" the depth runs 1, 2, 1, 2, 1, 0, and
        // everything up to that 0 is the payload.
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i] == u'(')
                ++depth;
            else if (rest[i] == u')' && --depth == 0) {
                end = i;
                break;
            }
        }
        if (end < 0)
            throw RuleError("unbalanced parentheses");
        parts << rest.left(end + 1).trimmed();
        // The tail starts with a comma, as in ",Proxy". Skipping empty parts drops the piece
        // before it, which would otherwise be taken for an empty target.
        const QString tail = rest.mid(end + 1);
        for (const QString &p : tail.split(u',', Qt::SkipEmptyParts))
            parts << p.trimmed();
    } else if (!rest.isEmpty()) {
        // Empty parts are kept here, so "DOMAIN,,Proxy" fails for want of a payload instead of
        // taking "Proxy" as one.
        for (const QString &p : rest.split(u','))
            parts << p.trimmed();
    }

    // MATCH has no payload, so its target comes first and the checks below do not apply.
    if (rule.type == u"MATCH") {
        if (withTarget) {
            if (parts.isEmpty() || parts[0].isEmpty())
                throw RuleError("MATCH needs a target");
            rule.target = parts[0];
        }
        return rule;
    }
    if (parts.isEmpty() || parts[0].isEmpty())
        throw RuleError(("a " + rule.type + " rule needs a payload").toStdString());
    rule.payload = parts[0];
    if (withTarget) {
        if (parts.size() < 2 || parts[1].isEmpty())
            throw RuleError(("a " + rule.type + " rule needs a target").toStdString());
        rule.target = parts[1];
    }
    for (qsizetype i = withTarget ? 2 : 1; i < parts.size(); ++i) {
        if (parts[i].compare(u"no-resolve", Qt::CaseInsensitive) == 0)
            rule.noResolve = true;
    }

    const QString &type = rule.type;
    // Checked now because matchRule dereferences the range without a test.
    if (type == u"IP-CIDR" || type == u"IP-CIDR6" || type == u"SRC-IP-CIDR") {
        rule.cidr = parseCidr(rule.payload);
        if (!rule.cidr)
            throw RuleError(("invalid CIDR " + rule.payload).toStdString());
    } else if (type == u"DOMAIN-REGEX") {
        rule.regex = QRegularExpression(rule.payload);
        if (!rule.regex.isValid())
            throw RuleError(("invalid regular expression: " + rule.regex.errorString()).toStdString());
    } else if (type == u"DST-PORT" || type == u"SRC-PORT" || type == u"IN-PORT") {
        rule.ports = parsePorts(rule.payload);
    } else if (type == u"NETWORK") {
        const QString n = rule.payload.toLower();
        if (n != u"tcp" && n != u"udp")
            throw RuleError(("unknown network " + rule.payload).toStdString());
    }
    // Payloads of these types are kept as text and not checked.
    rule.neverMatches = unmatchedTypes().contains(type);
    return rule;
}

MatchResult matchRule(const Rule &rule, const MatchContext &c, const RuleSetLookup &ruleSets)
{
    if (rule.neverMatches)
        return MatchResult::no;
    const QString &t = rule.type;
    const auto yes = [](bool b) { return b ? MatchResult::yes : MatchResult::no; };
    if (t == u"MATCH")
        return MatchResult::yes;
    if (t == u"DOMAIN")
        return yes(!c.host.isEmpty() && c.host == rule.payload.toLower());
    if (t == u"DOMAIN-SUFFIX") {
        const QString s = rule.payload.toLower();
        return yes(!c.host.isEmpty() && (c.host == s || c.host.endsWith(u'.' + s)));
    }
    if (t == u"DOMAIN-KEYWORD")
        return yes(!c.host.isEmpty() && c.host.contains(rule.payload.toLower()));
    if (t == u"DOMAIN-REGEX")
        return yes(!c.host.isEmpty() && rule.regex.match(c.host).hasMatch());
    if (t == u"IP-CIDR" || t == u"IP-CIDR6") {
        // Without an address the result depends on a lookup, unless the rule forbids it or there
        // is no name to look up.
        if (c.ip.isNull())
            return rule.noResolve || c.host.isEmpty() ? MatchResult::no : MatchResult::needsIp;
        return yes(inCidr(c.ip, *rule.cidr));
    }
    // Does not ask for a lookup: a null source address is simply no match.
    if (t == u"SRC-IP-CIDR")
        return yes(inCidr(c.sourceIp, *rule.cidr));
    if (t == u"DST-PORT")
        return yes(portIn(c.port, rule.ports));
    if (t == u"SRC-PORT")
        return yes(portIn(c.sourcePort, rule.ports));
    if (t == u"IN-PORT")
        return yes(portIn(c.inboundPort, rule.ports));
    // The context carries no network, so a connection counts as TCP and a "udp" rule answers no.
    if (t == u"NETWORK")
        return yes(rule.payload.compare(u"tcp", Qt::CaseInsensitive) == 0);
    // The lookup's result is passed on as it is, needsIp included; with no lookup given, the rule
    // does not match.
    if (t == u"RULE-SET")
        return ruleSets ? ruleSets(rule.payload, c, rule.noResolve) : MatchResult::no;
    return MatchResult::no;
}

} // namespace brannock
