#pragma once

// Rule lines of a configuration ("DOMAIN-SUFFIX,example.com,Proxy") and the
// test of one rule against a connection.

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace brannock {

class RuleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using Cidr = QPair<QHostAddress, int>;

struct Rule
{
    QString line;    // the line as written
    QString type;    // upper case, as in the line
    QString payload;
    QString target;  // empty for the lines of a classical rule set
    bool noResolve = false;
    std::optional<Cidr> cidr;
    QRegularExpression regex;
    QList<QPair<int, int>> ports;
    // Recognised types this core never matches (process, geodata, logic...).
    bool neverMatches = false;
};

// Parses one line; `withTarget` is false for the lines of a classical rule set.
// Raises RuleError.
[[nodiscard]] Rule parseRule(const QString &line, bool withTarget = true);

// What a connection offers to the rules.
struct MatchContext
{
    QString host;      // lower case; empty when the connection names an address
    QHostAddress ip;   // null until known
    quint16 port = 0;
    QHostAddress sourceIp;
    quint16 sourcePort = 0;
    quint16 inboundPort = 0;
};

enum class MatchResult { no, yes, needsIp };

// Looks a connection up in a named rule set (RULE-SET rules).
using RuleSetLookup = std::function<MatchResult(const QString &name, const MatchContext &, bool noResolve)>;

[[nodiscard]] MatchResult matchRule(const Rule &rule, const MatchContext &context, const RuleSetLookup &ruleSets);

// Domain patterns of rule sets and `hosts`: "example.com" exact, "+.example.com"
// the domain and every subdomain, ".example.com" and "*.example.com" subdomains.
[[nodiscard]] bool matchDomainPattern(const QString &pattern, const QString &host);

[[nodiscard]] std::optional<Cidr> parseCidr(const QString &text);
[[nodiscard]] bool inCidr(const QHostAddress &ip, const Cidr &cidr);

} // namespace brannock
