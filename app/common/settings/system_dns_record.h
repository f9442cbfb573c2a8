#pragma once

#include "app/foundation/records/record.h"

#include <QStringList>

#include <optional>

// The network service whose DNS servers the app replaced, with the servers it
// had before (empty: it used the servers the network supplies).
struct SystemDnsRecord : Record<SystemDnsRecord>
{
    QString service;
    QList<QString> servers;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&SystemDnsRecord::service, "service"), field(&SystemDnsRecord::servers, "servers")};
    }
    static constexpr std::string_view typeName = "SystemDnsRecord";

    // "SystemDnsRecord(<service>, [<servers>])"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Only an object with a non-empty text "service" and an array "servers"
    // gives a record; items of "servers" that are not texts are dropped.
    [[nodiscard]] static std::optional<SystemDnsRecord> fromJson(const Json &json);
};
REC_EXTERN(SystemDnsRecord);
