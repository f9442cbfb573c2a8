#pragma once

// One connection the core tracks, with its addresses, process and DNS
// details. The keys are the field names, as the core writes them.

#include "app/foundation/text/search_query.h"
#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

#include <memory>
#include <optional>

struct Metadata : Record<Metadata>
{
    // 0 when the core reports none.
    qint64 uid = 0;
    QString network;
    QString sourceIP;
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    // Empty when the connection went to a bare address.
    QString host;
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QList<QString> sourceGeoIP;
    QList<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    static auto fields()
    {
        using namespace rec;
        using M = Metadata;
        return rec::FieldList{
            field(&M::uid, "uid"),
            field(&M::network, "network"),
            field(&M::sourceIP, "sourceIP"),
            field(&M::sourcePort, "sourcePort"),
            field(&M::destinationIP, "destinationIP"),
            field(&M::destinationPort, "destinationPort"),
            field(&M::host, "host"),
            field(&M::dnsMode, "dnsMode"),
            field(&M::process, "process"),
            field(&M::processPath, "processPath"),
            field(&M::remoteDestination, "remoteDestination"),
            field(&M::sourceGeoIP, "sourceGeoIP"),
            field(&M::destinationGeoIP, "destinationGeoIP"),
            field(&M::destinationIPASN, "destinationIPASN"),
            field(&M::sourceIPASN, "sourceIPASN"),
            field(&M::specialRules, "specialRules"),
            field(&M::specialProxy, "specialProxy"),
        };
    }
    static constexpr std::string_view typeName = "Metadata";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Metadata fromJson(const Json &json);
};
REC_EXTERN(Metadata);

struct TrackerInfo : Record<TrackerInfo>
{
    QString id;
    qint64 upload = 0;
    qint64 download = 0;
    QDateTime start;
    Metadata metadata;
    // The outbound chain as the core lists it (proxy and group names).
    QList<QString> chains;
    QString rule;
    QString rulePayload;
    // Bytes per second, when known.
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

    static auto fields()
    {
        using namespace rec;
        using T = TrackerInfo;
        return rec::FieldList{
            field(&T::id, "id").require(),
            field(&T::upload, "upload"),
            field(&T::download, "download"),
            field(&T::start, "start").require(),
            field(&T::metadata, "metadata").require(),
            field(&T::chains, "chains").require(),
            field(&T::rule, "rule").require(),
            field(&T::rulePayload, "rulePayload").require(),
            field(&T::downloadSpeed, "downloadSpeed"),
            field(&T::uploadSpeed, "uploadSpeed"),
        };
    }
    static constexpr std::string_view typeName = "TrackerInfo";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static TrackerInfo fromJson(const Json &json);

    // The host, or the destination address when there is none.
    [[nodiscard]] QString title() const;
    // The process name and "(uid)" when the uid is not 0, trimmed.
    [[nodiscard]] QString progressText() const;
    // What the connection search looks at, in order.
    [[nodiscard]] SearchFields searchFields() const;
    // The search text of those fields (SearchQuery::textOf), made without
    // a list of them.
    [[nodiscard]] QString searchText() const;

private:
    // Calls `visit` with each of the search fields, in order.
    template <class F>
    void forEachSearchField(F &&visit) const;
};
REC_EXTERN(TrackerInfo);

// Connections are held by shared pointer: the live list keeps rows on screen
// and caches their search texts by identity.
using TrackerInfoPtr = std::shared_ptr<const TrackerInfo>;
