/*
 * Turns one connection record into plain values for others to draw: the content of a list row and
 * the sections of a detail view. Small helpers format the endpoint, rule, chain, origin and
 * speeds, and both builders draw on them. An empty text means there is nothing to show, and the
 * builders test for it to leave out the rule line, the origin line or a detail field. The row
 * builder that takes a time works out the time text and passes it to the one that takes finished
 * text, so a caller with ready texts can skip that step. Nothing is kept between calls.
 */
#include "app/widgets/lists/tracker_info_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/foundation/text/number_helpers.h"
#include "app/l10n/l10n.h"
#include "app/foundation/records/enum_table.h"

#include <QStringList>

#include <algorithm>

namespace trackerinfo {

QString endpointText(const QString &address, const QString &port)
{
    if (address.isEmpty())
        return {};
    if (!port.isEmpty())
        return address + QLatin1Char(':') + port;
    return address;
}

QString ruleText(const TrackerInfo &info)
{
    // "DOMAIN" with payload "example.com" gives "DOMAIN(example.com)". The result is empty only
    // when rule and payload both are, and that is the case in which the row drops its rule line.
    if (info.rulePayload.isEmpty())
        return info.rule;
    return info.rule + QLatin1Char('(') + info.rulePayload + QLatin1Char(')');
}

QList<QString> chainFromLast(const TrackerInfo &info)
{
    // The reversal works on a copy, so the record keeps its own order.
    QList<QString> chain = info.chains;
    std::reverse(chain.begin(), chain.end());
    return chain;
}

QString originText(const TrackerInfo &info)
{
    QStringList parts;
    const QString process = info.progressText();
    if (!process.isEmpty())
        parts.append(process);
    const QString source = endpointText(info.metadata.sourceIP, info.metadata.sourcePort);
    if (!source.isEmpty())
        parts.append(source);
    return parts.join(QStringLiteral("  ·  "));
}

QString speedText(const TrackerInfo &info)
{
    // A speed that is not set counts as 0, so both arrows are there on every live row and the text
    // keeps its shape.
    const auto perSecond = [](std::optional<qint64> speed) {
        return NumExt::traffic(double(speed.value_or(0))).show() + QStringLiteral("/s");
    };
    return QStringLiteral("↑ ") + perSecond(info.uploadSpeed) + QStringLiteral("   ↓ ") + perSecond(info.downloadSpeed);
}

} // namespace trackerinfo

QString trackerTimeText(const TrackerInfo &info, bool live, const QDateTime &now)
{
    // `now` is not read on this path, so a caller with only finished records may pass an empty
    // QDateTime, as TrackerInfoList does.
    if (!live)
        return DateTimeExtension::showFull(info.start);
    // No-break spaces: a record time stamp draws the words before its last
    // blank as a faint date, and "5m ago" has none.
    return DateTimeExtension::getLastUpdateTimeDesc(info.start, true, now).replace(QLatin1Char(' '), QChar(0x00A0));
}

// `info` must not be null: it is dereferenced here for the time text, before the row is built.
RecordContent trackerRecordContent(const TrackerInfoPtr &info, bool live, const QDateTime &now,
                                   const TrackerRowActions &actions)
{
    return trackerRecordContent(info, trackerTimeText(*info, live, now), live, actions);
}

RecordContent trackerRecordContent(const TrackerInfoPtr &info, const QString &timeText, bool live,
                                   const TrackerRowActions &actions)
{
    RecordContent content;
    content.key = info->id;
    content.timestamp = timeText;
    if (!info->metadata.network.isEmpty())
        content.labels.append({.text = info->metadata.network.toUpper()});
    if (live)
        content.trailingText = trackerinfo::speedText(*info);

    const Metadata &meta = info->metadata;
    // This line is added even when its text is empty, unlike the rule line, so the body's first
    // line is the address whatever the record holds.
    RecordBodyLine address{.text = trackerinfo::endpointText(info->title(), meta.destinationPort),
                           .kind = RecordTextKind::bodyStrong};
    if (!meta.host.isEmpty() && !meta.destinationIP.isEmpty())
        address.tail = QStringLiteral("  ") + meta.destinationIP;
    content.body.append(address);
    const QString rule = trackerinfo::ruleText(*info);
    if (!rule.isEmpty())
        content.body.append({.text = rule, .kind = RecordTextKind::detail});
    for (const QString &name : trackerinfo::chainFromLast(*info)) {
        RecordChipContent chip{.text = name};
        // The tap captures its own copies of the callback and the name, since the content outlives
        // both `actions` and the loop variable. Without a search callback the chip gets no tap.
        if (actions.onSearch)
            chip.onTap = [onSearch = actions.onSearch, name] { onSearch(name); };
        content.chips.append(chip);
    }
    content.chain = true;
    // The chain goes on from the rule text; without one it starts the line.
    content.chainLead = !rule.isEmpty();
    const QString origin = trackerinfo::originText(*info);
    if (!origin.isEmpty())
        content.footer.append({.text = origin, .kind = RecordTextKind::faint});
    // Runs each time the content is built, and the list painters build it for every measure, paint
    // and hit test. The builder should therefore be cheap and give the same target for the same
    // record.
    if (actions.trailing)
        content.trailing = actions.trailing(info);
    if (actions.onOpen)
        content.onTap = [onOpen = actions.onOpen, info] { onOpen(info); };
    return content;
}

TrackerDetailContent trackerDetailContent(const TrackerInfo &info, const AppLocalizations &texts)
{
    const Metadata &meta = info.metadata;
    // Drops the fields with an empty value but returns the section even if none is left. The
    // result thus has three sections in a fixed order, and the detail view can rely on the last
    // being the proxies one.
    const auto section = [](QString title, std::initializer_list<TrackerDetailField> fields) {
        TrackerDetailSection out{.title = std::move(title)};
        for (const TrackerDetailField &field : fields) {
            if (!field.value.isEmpty())
                out.fields.append(field);
        }
        return out;
    };
    TrackerDetailContent content;
    // The order here is the order on screen. An unset DNS mode becomes an empty string and so is
    // dropped by `section` like other missing values; the optional is dereferenced only when it is
    // set.
    content.sections = {
        section(texts.basicInfo(),
                {
                    {texts.creationTime(), DateTimeExtension::showFull(info.start)},
                    {texts.networkType(), meta.network},
                    {texts.process(), info.progressText()},
                    {texts.rule(), trackerinfo::ruleText(info)},
                    {texts.upload(), NumExt::traffic(double(info.upload)).show()},
                    {texts.download(), NumExt::traffic(double(info.download)).show()},
                }),
        section(texts.address(),
                {
                    {texts.host(), meta.host},
                    {texts.source(), trackerinfo::endpointText(meta.sourceIP, meta.sourcePort)},
                    {texts.destination(), trackerinfo::endpointText(meta.destinationIP, meta.destinationPort)},
                    {texts.destinationGeoIP(), QStringList(meta.destinationGeoIP).join(QLatin1Char(' '))},
                    {texts.destinationIPASN(), meta.destinationIPASN},
                    {texts.remoteDestination(), meta.remoteDestination},
                }),
        section(texts.proxies(),
                {
                    {texts.specialProxy(), meta.specialProxy},
                    {texts.specialRules(), meta.specialRules},
                    {texts.dnsMode(), meta.dnsMode ? enumName(*meta.dnsMode) : QString()},
                }),
    };
    content.chainLabel = texts.proxyChains();
    content.chain = trackerinfo::chainFromLast(info);
    return content;
}
