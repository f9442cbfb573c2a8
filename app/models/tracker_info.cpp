/*
 * Converts connection records to and from JSON and derives their display and search texts. One
 * visitor fixes which fields are searched and in what order, and both the field list and the
 * joined text are built through it, so the two cannot drift apart.
 */
#include "app/models/tracker_info.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Metadata);
REC_INSTANTIATE(TrackerInfo);

REC_JSON_WRITERS(Metadata)

Metadata Metadata::fromJson(const Json &json)
{
    return rec::readJson<Metadata>(json);
}

REC_JSON_WRITERS(TrackerInfo)

TrackerInfo TrackerInfo::fromJson(const Json &json)
{
    return rec::readJson<TrackerInfo>(json);
}

QString TrackerInfo::title() const
{
    return metadata.host.isEmpty() ? metadata.destinationIP : metadata.host;
}

QString TrackerInfo::progressText() const
{
    QString text = metadata.process;
    // No space is added: "curl" with uid 1000 gives "curl(1000)", and an empty process gives
    // "(1000)".
    if (metadata.uid != 0)
        text += u'(' + QString::number(metadata.uid) + u')';
    return text.trimmed();
}

template <class F>
void TrackerInfo::forEachSearchField(F &&visit) const
{
    const Metadata &m = metadata;
    for (const QString *field : {&m.network, &m.host, &m.destinationIP, &m.destinationPort, &m.sourceIP,
                                 &m.sourcePort, &m.process, &m.processPath, &m.remoteDestination, &m.destinationIPASN})
        visit(*field);
    for (const QString &label : m.destinationGeoIP)
        visit(label);
    for (const QString *field : {&m.specialProxy, &m.specialRules, &rule, &rulePayload})
        visit(*field);
    for (const QString &name : chains)
        visit(name);
}

SearchFields TrackerInfo::searchFields() const
{
    SearchFields fields;
    // 14 is the ten and four single fields visited; adjust it when that set changes.
    fields.reserve(14 + metadata.destinationGeoIP.size() + chains.size());
    forEachSearchField([&](const QString &field) { fields.append(field); });
    return fields;
}

QString TrackerInfo::searchText() const
{
    qsizetype length = 0;
    // A first pass sums the sizes, plus one per field, so the builder learns the length before any
    // text is added.
    forEachSearchField([&](const QString &field) { length += field.size() + 1; });
    SearchTextBuilder text(length);
    forEachSearchField([&](const QString &field) { text.add(field); });
    return text.take();
}
