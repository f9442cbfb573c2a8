#include "app/models/tracker_info.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(Metadata);
REC_INSTANTIATE(TrackerInfo);

Json Metadata::toJson() const
{
    return rec::writeJson(*this);
}

Metadata Metadata::fromJson(const Json &json)
{
    return rec::readJson<Metadata>(json);
}

Json TrackerInfo::toJson() const
{
    return rec::writeJson(*this);
}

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
    if (metadata.uid != 0)
        text += u'(' + QString::number(metadata.uid) + u')';
    return text.trimmed();
}

SearchFields TrackerInfo::searchFields() const
{
    const Metadata &m = metadata;
    SearchFields fields{m.network,    m.host,    m.destinationIP, m.destinationPort,   m.sourceIP,
                        m.sourcePort, m.process, m.processPath,   m.remoteDestination, m.destinationIPASN};
    fields.reserve(fields.size() + m.destinationGeoIP.size() + 4 + chains.size());
    for (const QString &label : m.destinationGeoIP)
        fields.append(label);
    fields.append(m.specialProxy);
    fields.append(m.specialRules);
    fields.append(rule);
    fields.append(rulePayload);
    for (const QString &name : chains)
        fields.append(name);
    return fields;
}
