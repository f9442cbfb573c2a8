#pragma once

// A list of rules as editable text: a YAML list with one rule line per item.

#include "app/models/clash_config/rule.h"

#include <QList>
#include <QString>

#include <stdexcept>

// A line of the text whose rule type is not known. It carries the 1-based
// line number only; the caller words the failure for the user.
class RuleLineException : public std::runtime_error
{
public:
    explicit RuleLineException(qint64 line);

    [[nodiscard]] qint64 line() const { return _line; }

private:
    qint64 _line;
};

// One rule read from the text with its 1-based line number.
struct DecodedRule
{
    qint64 line = 0;
    Rule rule;

    friend bool operator==(const DecodedRule &, const DecodedRule &) = default;
};

// "- " and each rule's line, quoted where YAML would read it otherwise, one
// per line; empty for no rules.
[[nodiscard]] QString encodeRuleList(const QList<Rule> &rules);

// The rules of `text` in line order. A rule whose line equals the line of one
// of `existing` takes that rule's id (equal lines hand out their ids in
// order); other rules get new ids. Blank lines, comments and a "rules:"
// header line are skipped. Raises RuleLineException at the first line whose
// type is unknown, returning nothing.
[[nodiscard]] QList<DecodedRule> decodeRuleList(const QString &text, const QList<Rule> &existing);
