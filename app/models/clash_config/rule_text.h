#pragma once

// A list of rules as editable text: a YAML list with one rule line per item.

#include "app/models/clash_config/rule.h"
#include "app/models/clash_config/rule_parser.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A refused line of the text. It carries the 1-based line number and the
// fault only; the caller words the failure for the user.
class RuleLineException : public std::runtime_error
{
public:
    explicit RuleLineException(qint64 line, RuleLineFault fault);

    [[nodiscard]] qint64 line() const { return _line; }
    [[nodiscard]] RuleLineFault fault() const { return _fault; }

private:
    qint64 _line;
    RuleLineFault _fault;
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
// header line are skipped. Parameters that a type does not write are not
// kept, so every decoded rule is encoded to a text that decodes to the same
// rule again. Raises RuleLineException at the first line that ruleLineFault()
// refuses, or whose rule the list's own item would not carry (a line break),
// with its fault, returning nothing.
[[nodiscard]] QList<DecodedRule> decodeRuleList(const QString &text, const QList<Rule> &existing);
