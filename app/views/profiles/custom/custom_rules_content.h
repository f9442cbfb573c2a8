#pragma once

// What the rules list of a custom profile shows, read only: its rules and
// the problem of each rule that has one.

#include "app/models/clash_config/rule.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct CustomRulesContent
{
    // None while the rules load.
    std::optional<QList<Rule>> rules;
    // Rule id to its problem text, for the rules with issues.
    QHash<qint64, QString> problems;

    bool operator==(const CustomRulesContent &) const = default;
};

// The issues are those the profile's issue cell found, which checks every
// rule once per change of the profile.
[[nodiscard]] CustomRulesContent customRulesContent(cells::Ref &ref, qint64 profileId);
