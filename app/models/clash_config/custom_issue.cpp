#include "app/models/clash_config/custom_issue.h"

auto CustomProfileIssues::fields()
{
    using namespace rec;
    return std::tuple{
        field(&CustomProfileIssues::proxyGroups, "proxyGroups"),
        field(&CustomProfileIssues::rules, "rules"),
        field(&CustomProfileIssues::dialers, "dialers"),
        field(&CustomProfileIssues::dns, "dns"),
        field(&CustomProfileIssues::ntp, "ntp"),
    };
}

REC_INSTANTIATE(CustomProfileIssues);

QString CustomIssue::toString() const
{
    return std::visit([](const auto &issue) { return issue.toString(); }, _value);
}

size_t CustomIssue::hash(size_t seed) const
{
    return std::visit([&](const auto &issue) { return qHash(issue, rec::combineHash(seed, _value.index())); }, _value);
}
