#pragma once

// Generated connections of the kind the core lists: numbered hosts over a
// few networks, processes and chains.

#include "app/models/tracker_info.h"

namespace benchconnections {

inline TrackerInfo connection(int i)
{
    const QString n = QString::number(i);
    return TrackerInfo{.id = n,
                       .metadata = {.uid = 501,
                                    .network = i % 3 ? QStringLiteral("tcp") : QStringLiteral("udp"),
                                    .sourceIP = QStringLiteral("10.0.0.2"),
                                    .sourcePort = QString::number(40000 + i % 20000),
                                    .destinationIP = QStringLiteral("93.184.%1.%2").arg(i % 256).arg(i % 200),
                                    .destinationPort = QStringLiteral("443"),
                                    .host = QStringLiteral("Host-%1.Example-%2.com").arg(n).arg(i % 10),
                                    .process = QStringLiteral("Process%1").arg(i % 40),
                                    .processPath = QStringLiteral("/usr/bin/process%1").arg(i % 40),
                                    .remoteDestination = QStringLiteral("93.184.216.34"),
                                    .destinationGeoIP = {QStringLiteral("US")},
                                    .destinationIPASN = QStringLiteral("AS15133")},
                       .chains = {QStringLiteral("Node %1").arg(i % 12), QStringLiteral("Auto")},
                       .rule = QStringLiteral("DOMAIN-SUFFIX"),
                       .rulePayload = QStringLiteral("example.com")};
}

} // namespace benchconnections
