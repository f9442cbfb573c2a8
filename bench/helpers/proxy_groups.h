#pragma once

// Groups of proxies for the proxies benches: `groups` groups named
// "Group <g>" of `perGroup` proxies each, named with a flag as real
// subscriptions name them.

#include "app/models/group.h"

#include <QList>
#include <QString>

namespace benchhelpers {

inline QList<Group> proxyGroups(int groups, int perGroup)
{
    QList<Group> out;
    for (int g = 0; g < groups; ++g) {
        Group group{.testUrl = QStringLiteral("http://t.example"), .name = QStringLiteral("Group %1").arg(g)};
        for (int p = 0; p < perGroup; ++p)
            group.all.append(
                Proxy{.name = QStringLiteral("🇯🇵 Node %1-%2").arg(g).arg(p), .type = QStringLiteral("ss")});
        out.append(group);
    }
    return out;
}

} // namespace benchhelpers
