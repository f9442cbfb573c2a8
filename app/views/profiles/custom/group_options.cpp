/*
 * Holds what is fixed per group option: its field, order, applicability, section, label and
 * starting value. withField is the single mapping from option to field; holdsValue and clear both
 * go through it, so they cannot disagree on which field an option means. reset gives the field a
 * value and clear removes it, so holdsValue is true after the one and false after the other.
 */
#include "app/views/profiles/custom/group_options.h"

#include "app/l10n/l10n.h"
#include "app/models/defaults.h"

namespace {

// Shared by reset and emptyFallbackOf, so a freshly added row shows the same policy as an unset
// field did.
const QString compatible = QStringLiteral("COMPATIBLE");

// Runs `visit` on the option's field of `group`.
template <class G, class F>
decltype(auto) withField(GroupOption option, G &group, F &&visit)
{
    // G is deduced with its constness, so one switch serves both reading and changing. `visit`
    // must accept each field type and return the same type for all of them, because decltype(auto)
    // allows a single return type; hence the generic lambdas below.
    switch (option) {
    case GroupOption::emptyFallback:
        return visit(group.emptyFallback);
    case GroupOption::url:
        return visit(group.url);
    case GroupOption::interval:
        return visit(group.interval);
    case GroupOption::timeout:
        return visit(group.timeout);
    case GroupOption::maxFailedTimes:
        return visit(group.maxFailedTimes);
    case GroupOption::lazy:
        return visit(group.lazy);
    case GroupOption::expectedStatus:
        return visit(group.expectedStatus);
    case GroupOption::tolerance:
        return visit(group.tolerance);
    case GroupOption::defaultSelected:
        return visit(group.defaultSelected);
    case GroupOption::strategy:
        return visit(group.strategy);
    case GroupOption::hashKey:
        return visit(group.hashKey);
    case GroupOption::hidden:
        return visit(group.hidden);
    case GroupOption::disableUDP:
        return visit(group.disableUDP);
    }
    // Only for a value outside the enum; any field would do, as it just has to return the same
    // type.
    return visit(group.disableUDP);
}

} // namespace

const QList<GroupOption> &allGroupOptions()
{
    // This order sets the order of the rows and of the add sheet. An option left out here would
    // get no row and could not be added, since both are found by walking this list.
    static const QList<GroupOption> all{
        GroupOption::emptyFallback,  GroupOption::url,       GroupOption::interval,        GroupOption::timeout,
        GroupOption::maxFailedTimes, GroupOption::lazy,      GroupOption::expectedStatus,  GroupOption::tolerance,
        GroupOption::defaultSelected, GroupOption::strategy, GroupOption::hashKey,         GroupOption::hidden,
        GroupOption::disableUDP,
    };
    return all;
}

bool appliesTo(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy)
{
    switch (option) {
    case GroupOption::tolerance:
        return type == GroupType::URLTest;
    case GroupOption::defaultSelected:
        return type == GroupType::Selector;
    case GroupOption::strategy:
        return type == GroupType::LoadBalance;
    case GroupOption::hashKey:
        // An unset strategy differs from roundRobin, so the hash key applies then too, in line
        // with strategyOf reading unset as consistent hashing.
        return type == GroupType::LoadBalance && strategy != LoadBalanceStrategy::roundRobin;
    default:
        return true;
    }
}

GroupOptionSection sectionOf(GroupOption option)
{
    switch (option) {
    case GroupOption::url:
    case GroupOption::interval:
    case GroupOption::timeout:
    case GroupOption::maxFailedTimes:
    case GroupOption::lazy:
    case GroupOption::expectedStatus:
    case GroupOption::tolerance:
        return GroupOptionSection::healthCheck;
    // Covers emptyFallback, defaultSelected, strategy, hashKey, hidden and disableUDP; a new
    // option also ends up here unless it is listed above.
    default:
        return GroupOptionSection::other;
    }
}

QString sectionText(const AppLocalizations &texts, GroupOptionSection section)
{
    return section == GroupOptionSection::healthCheck ? texts.healthCheck() : texts.other();
}

QString labelOf(GroupOption option, const AppLocalizations &texts)
{
    switch (option) {
    case GroupOption::emptyFallback:
        return texts.emptyFallback();
    case GroupOption::url:
        return texts.testUrl();
    case GroupOption::interval:
        return texts.testInterval();
    case GroupOption::timeout:
        return texts.timeout();
    case GroupOption::maxFailedTimes:
        return texts.maxFailedTimes();
    case GroupOption::lazy:
        return texts.testWhenUsed();
    case GroupOption::expectedStatus:
        return texts.expectedStatus();
    case GroupOption::tolerance:
        return texts.tolerance();
    case GroupOption::defaultSelected:
        return texts.defaultSelected();
    case GroupOption::strategy:
        return texts.strategy();
    case GroupOption::hashKey:
        return texts.hashByInUser();
    case GroupOption::hidden:
        return texts.hideFromList();
    case GroupOption::disableUDP:
        return texts.disableUDP();
    }
    return {};
}

// Asks whether the optional is set, so "", 0 and false all count as values.
bool holdsValue(GroupOption option, const ProxyGroup &group)
{
    return withField(option, group, [](const auto &field) { return field.has_value(); });
}

ProxyGroup clear(GroupOption option, const ProxyGroup &group)
{
    ProxyGroup out = group;
    // Works on the copy: it is not const, so withField hands out fields that can be reset.
    withField(option, out, [](auto &field) { field.reset(); });
    return out;
}

ProxyGroup reset(GroupOption option, const ProxyGroup &group)
{
    ProxyGroup out = group;
    // Each case leaves the field set, even where the value is empty, so the option counts as shown
    // in shownIn.
    switch (option) {
    case GroupOption::emptyFallback:
        out.emptyFallback = compatible;
        break;
    case GroupOption::url:
        out.url = defaultTestUrl();
        break;
    case GroupOption::interval:
        // In seconds, as unitOf labels it, so five minutes; the timeout below is in milliseconds,
        // so 5000 is five seconds.
        out.interval = 300;
        break;
    case GroupOption::timeout:
        out.timeout = 5000;
        break;
    case GroupOption::maxFailedTimes:
        out.maxFailedTimes = 5;
        break;
    case GroupOption::lazy:
        out.lazy = true;
        break;
    case GroupOption::expectedStatus:
        // Set but empty, not absent: the row stays, with a blank field. The same holds for
        // defaultSelected and hashKey.
        out.expectedStatus = QString();
        break;
    case GroupOption::tolerance:
        out.tolerance = 0;
        break;
    case GroupOption::defaultSelected:
        out.defaultSelected = QString();
        break;
    case GroupOption::strategy:
        out.strategy = LoadBalanceStrategy::consistentHashing;
        break;
    case GroupOption::hashKey:
        out.hashKey = QString();
        break;
    case GroupOption::hidden:
        out.hidden = false;
        break;
    case GroupOption::disableUDP:
        out.disableUDP = false;
        break;
    }
    return out;
}

// Unset and empty both read as COMPATIBLE, and the presence test comes first so that an unset
// optional is not dereferenced.
QString emptyFallbackOf(const ProxyGroup &group)
{
    return group.emptyFallback && !group.emptyFallback->isEmpty() ? *group.emptyFallback : compatible;
}
