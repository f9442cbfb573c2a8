/*
 * Forwards text and hashing to the variant held.
 */
#include "app/models/clash_config/custom_issue.h"

REC_INSTANTIATE(CustomProfileIssues);

QString CustomIssue::toString() const
{
    return std::visit([](const auto &issue) { return issue.toString(); }, _value);
}

size_t CustomIssue::hash(size_t seed) const
{
    // Mixing in the index separates kinds with equal fields, such as a reserved and a duplicate
    // "A".
    return std::visit([&](const auto &issue) { return qHash(issue, rec::combineHash(seed, _value.index())); }, _value);
}
