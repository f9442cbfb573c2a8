/*
 * Reads DNS query records and derives their failure state, tags and search texts. resultTags feeds
 * tags, which feeds searchFields, so a tag added there becomes searchable too.
 */
#include "app/models/dns_query.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(DnsQuery);

REC_JSON_WRITERS(DnsQuery)

DnsQuery DnsQuery::fromJson(const Json &json)
{
    return rec::readJson<DnsQuery>(json);
}

bool DnsQuery::hasFailureRcode() const
{
    return !rcode.isEmpty() && rcode != QLatin1String("NOERROR");
}

bool DnsQuery::isFailed() const
{
    return !error.isEmpty() || hasFailureRcode();
}

QList<QString> DnsQuery::resultTags() const
{
    QList<QString> out;
    if (initiator)
        out.append(label(*initiator));
    if (cached)
        out.append(lookupMessage(QStringLiteral("cache")));
    if (hasFailureRcode())
        out.append(rcode);
    return out;
}

QList<QString> DnsQuery::tags() const
{
    return QList<QString>{type} + resultTags();
}

SearchFields DnsQuery::searchFields() const
{
    SearchFields fields{domain};
    for (const QString &tag : tags())
        fields.append(tag);
    // A failing rcode is already among the tags and so appears twice; adding it here lets
    // "NOERROR" be found as well.
    fields.append(rcode);
    fields.append(upstream);
    fields.append(error);
    for (const QString &answer : answers)
        fields.append(answer);
    return fields;
}
