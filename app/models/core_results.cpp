/*
 * Turns the core's JSON answers into typed records and lists of them. Each fromJson hands its JSON
 * to the shared record reader, while the keys and the required fields are declared in the record's
 * fields(). Hand-written code covers the rest: the capitalised subscription figures and the list
 * answers, which pass through answerList first.
 */
#include "app/models/core_results.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ChangeProxyResult);
REC_INSTANTIATE(ProxiesData);
REC_INSTANTIATE(Delay);
REC_INSTANTIATE(RouteSnapshot);
REC_INSTANTIATE(ExternalProvider);
REC_INSTANTIATE(CoreMemoryStats);
REC_INSTANTIATE(OutboundIpResult);
REC_INSTANTIATE(ServiceCheckItem);

REC_JSON_WRITERS(ChangeProxyResult)

ChangeProxyResult ChangeProxyResult::fromJson(const Json &json)
{
    return rec::readJson<ChangeProxyResult>(json);
}

REC_JSON_WRITERS(ProxiesData)

ProxiesData ProxiesData::fromJson(const Json &json)
{
    return rec::readJson<ProxiesData>(json);
}

REC_JSON_WRITERS(Delay)

Delay Delay::fromJson(const Json &json)
{
    return rec::readJson<Delay>(json);
}

REC_JSON_WRITERS(RouteSnapshot)

RouteSnapshot RouteSnapshot::fromJson(const Json &json)
{
    return rec::readJson<RouteSnapshot>(json);
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json &object)
{
    if (object.is_null())
        return std::nullopt;
    if (!object.is_object())
        rec::failType(object, "map");
    // A missing key and an explicit null both count as 0, so {"Upload": 5} gives an upload of 5
    // and 0 for the other three.
    const auto figure = [&](const char *key) -> qint64 {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return 0;
        try {
            return rec::readValue<qint64>(*it);
        } catch (const rec::DecodeError &e) {
            // Thrown again with the key added, since readValue is given only the bare value and
            // cannot say which figure was bad.
            throw rec::DecodeError(QStringLiteral("%1 (key \"%2\")").arg(e.message(), QLatin1String(key)));
        }
    };
    return SubscriptionInfo{
        .upload = figure("Upload"),
        .download = figure("Download"),
        .total = figure("Total"),
        .expire = figure("Expire"),
    };
}

std::optional<SubscriptionInfo> ExternalProvider::readSubscriptionInfo(const Json &object)
{
    // Gets the whole provider object rather than the field's value, so it has to look the key up
    // itself.
    const auto it = object.find("subscription-info");
    return it == object.end() ? std::nullopt : subscriptionInfoFormCore(*it);
}

REC_JSON_WRITERS(ExternalProvider)

ExternalProvider ExternalProvider::fromJson(const Json &json)
{
    return rec::readJson<ExternalProvider>(json);
}

QString ExternalProvider::updatingKey() const
{
    return QStringLiteral("provider_") + name;
}

namespace core_results_detail {

// The items of a list answer; null (no answer) gives none.
const Json &answerList(const Json &answer)
{
    // Static because a reference is returned, which must outlive the call. In the other case the
    // reference is to the caller's own answer.
    static const Json empty = Json::array();
    if (answer.is_null())
        return empty;
    if (!answer.is_array())
        rec::failType(answer, "list");
    return answer;
}

} // namespace core_results_detail

QList<ExternalProvider> externalProvidersFromJson(const Json &answer)
{
    QList<ExternalProvider> out;
    for (const Json &item : core_results_detail::answerList(answer)) {
        // Only the kind of item is tested here: an object that cannot be read is not skipped, and
        // its error ends the whole call.
        if (item.is_object())
            out.append(ExternalProvider::fromJson(item));
    }
    return out;
}

REC_JSON_WRITERS(CoreMemoryStats)

CoreMemoryStats CoreMemoryStats::fromJson(const Json &json)
{
    return rec::readJson<CoreMemoryStats>(json);
}

REC_JSON_WRITERS(OutboundIpResult)

OutboundIpResult OutboundIpResult::fromJson(const Json &json)
{
    return rec::readJson<OutboundIpResult>(json);
}

REC_JSON_WRITERS(ServiceCheckItem)

ServiceCheckItem ServiceCheckItem::fromJson(const Json &json)
{
    return rec::readJson<ServiceCheckItem>(json);
}

QList<ServiceCheckItem> serviceCheckItemsFromJson(const Json &answer)
{
    // Unlike externalProvidersFromJson, this filters nothing, so an item that is not an object
    // still reaches the strict reader.
    return rec::readValue<QList<ServiceCheckItem>>(core_results_detail::answerList(answer));
}
