#pragma once

// Rule sets: the content of rule providers and of the app's rule-set files.
// Domain sets, IP-range sets and classical sets (rule lines without targets),
// written as YAML ("payload:") or as text, one entry a line.

#include "external/brannock-core/rules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace brannock {

// A rule set that cannot be used; `code` is "rule_set_empty",
// "rule_set_mixed" or "rule_set_invalid".
class RuleSetError : public std::runtime_error
{
public:
    RuleSetError(QString code, const QString &message)
        : std::runtime_error(message.toStdString())
        , _code(std::move(code))
    {
    }
    [[nodiscard]] const QString &code() const { return _code; }

private:
    QString _code;
};

struct RuleSet
{
    QString behavior; // "domain", "ipcidr", "classical"
    QString format;   // "yaml", "text"
    QStringList domains;
    QList<Cidr> cidrs;
    std::vector<Rule> rules;

    [[nodiscard]] int count() const { return int(domains.size() + cidrs.size() + rules.size()); }
};

// Reads a rule set. An empty `behavior` or `format` is told from the content;
// with a given behavior, entries that do not fit it are skipped.
[[nodiscard]] RuleSet readRuleSet(const QByteArray &content, const QString &behavior = {},
                                  const QString &format = {});

[[nodiscard]] MatchResult matchRuleSet(const RuleSet &set, const MatchContext &context, bool noResolve);

// The entries as text, one a line.
[[nodiscard]] QString ruleSetText(const RuleSet &set);

} // namespace brannock
