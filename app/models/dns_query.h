#pragma once

// One DNS query the core resolved. The keys are the field names.

#include "app/foundation/text/search_query.h"
#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

#include <memory>
#include <optional>

struct DnsQuery : Record<DnsQuery>
{
    QString domain;
    // The query type as text ("A", "AAAA", ...).
    QString type;
    // An initiator text the application does not know reads as none.
    std::optional<DnsQueryInitiator> initiator;
    QString upstream;
    bool cached = false;
    QList<QString> answers;
    // "NOERROR" on success.
    QString rcode;
    QString error;
    // Milliseconds.
    qint64 delay = 0;
    QDateTime time;

    static auto fields()
    {
        using namespace rec;
        using D = DnsQuery;
        return rec::FieldList{
            field(&D::domain, "domain").require(),
            field(&D::type, "type").require(),
            field(&D::initiator, "initiator").orDefault(),
            field(&D::upstream, "upstream"),
            field(&D::cached, "cached"),
            field(&D::answers, "answers"),
            field(&D::rcode, "rcode"),
            field(&D::error, "error"),
            field(&D::delay, "delay"),
            field(&D::time, "time").require(),
        };
    }
    static constexpr std::string_view typeName = "DnsQuery";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static DnsQuery fromJson(const Json &json);

    // A response code other than "NOERROR" (case matters); none is no failure.
    [[nodiscard]] bool hasFailureRcode() const;
    [[nodiscard]] bool isFailed() const;
    // The initiator's label, the cache label when cached, the failing rcode.
    [[nodiscard]] QList<QString> resultTags() const;
    // The type, then the result tags: the chips of the query and the texts
    // its keywords match.
    [[nodiscard]] QList<QString> tags() const;
    // What the DNS search looks at, in order.
    [[nodiscard]] SearchFields searchFields() const;
};
REC_EXTERN(DnsQuery);

// Queries are held by shared pointer: the live list keeps rows on screen by
// identity.
using DnsQueryPtr = std::shared_ptr<const DnsQuery>;
