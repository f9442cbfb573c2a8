#pragma once

// The plain content of one proxy card and the adapter that reads its live
// values from the cells of its own proxy and group, so that a delay result
// or a new selection changes the content of the cards that show it and no
// other.

#include "app/enum/core_enums.h"
#include "app/enum/settings_enums.h"
#include "app/models/clash_config/proxy.h"

#include <QString>

#include <optional>

namespace cells {
class Ref;
}

// What a card shows that comes from the group list: fixed for as long as the
// group is shown.
struct ProxyCardKey
{
    QString groupName;
    GroupType groupType = GroupType::Selector;
    Proxy proxy;
    ProxyCardType cardType = ProxyCardType::expand;
    // The group's own test URL; none: the application's.
    std::optional<QString> testUrl;

    // The group name, "." and the proxy name: the card's identity in a grid.
    [[nodiscard]] QString id() const { return groupName + QLatin1Char('.') + proxy.name; }
    friend bool operator==(const ProxyCardKey &, const ProxyCardKey &) = default;
};

// What changes while the card is shown.
struct ProxyCardLive
{
    // The group's selection in effect is this proxy.
    bool selected = false;
    // The user's stored pick of a URLTest or Fallback group is this proxy
    // (never for other types).
    bool pinned = false;
    // The second line of an `expand` card; empty for the other types.
    QString desc;
    // The last delay in ms; none when never tested.
    std::optional<qint64> delay;
    std::optional<DelayTestPhase> phase;

    friend bool operator==(const ProxyCardLive &, const ProxyCardLive &) = default;
};

struct ProxyCardContent
{
    ProxyCardKey key;
    ProxyCardLive live;

    friend bool operator==(const ProxyCardContent &, const ProxyCardContent &) = default;
};

// Watches only the cells this card needs: the group's selection, the stored
// pick for URLTest and Fallback, the description for `expand`, and the
// proxy's delay and test phase at the group's test URL.
[[nodiscard]] ProxyCardLive proxyCardLive(cells::Ref &ref, const ProxyCardKey &key);
