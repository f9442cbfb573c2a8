#pragma once

// Generated connections of the kind the core lists: numbered hosts over a
// few networks, processes and chains.

#include "app/models/tracker_info.h"

#include <QDateTime>
#include <QList>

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

// The core's answer at the `poll`th poll: `count` connections started a
// second apart, a tenth of them carrying traffic, each poll a new tenth.
inline QList<TrackerInfo> answer(int count, int poll)
{
    const QDateTime start(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
    QList<TrackerInfo> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        TrackerInfo info = connection(i);
        info.start = start.addSecs(i);
        const bool busy = (i + poll) % 10 == 0;
        info.upload = qint64(i) * 64 + (busy ? qint64(poll) * 4096 : 0);
        info.download = qint64(i) * 512 + (busy ? qint64(poll) * 65536 : 0);
        out.append(info);
    }
    return out;
}

} // namespace benchconnections
