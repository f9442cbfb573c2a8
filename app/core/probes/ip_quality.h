#pragma once

// How reputable an address looks: up to six IP-reputation services asked in
// four staggered waves, the first definite answer winning. Wave 1 asks
// identMe, ipApiCom and ipQuery; waves 2, 3 and 4 ask ipLocate, ipApiIs and
// proxyCheck. A wave starts 1 s after the one before, or at once when every
// request started so far has come back without a definite answer. An
// answer that only assumed a residential line is kept as the fallback.

#include "app/common/net/http_client.h"
#include "app/common/tasks/timer_source.h"
#include "app/models/lookup_endpoints.h"
#include "app/models/outbound_ip.h"
#include "app/foundation/records/json.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <stdexcept>
#include <utility>

// Every source failed; the pairs are sorted by the sources' declared order.
class IpQualityLookupException : public std::runtime_error, public CompactDescribable
{
public:
    using Failure = std::pair<IpQualitySource, IpQualitySourceStatus>;

    explicit IpQualityLookupException(QList<Failure> failures);

    [[nodiscard]] const QList<Failure> &failures() const { return _failures; }
    // "identMe: ipMismatch, ipApiCom: timeout, ..."
    [[nodiscard]] QString pairsText() const;
    [[nodiscard]] QString compactText() const override;

private:
    QList<Failure> _failures;
};

struct IpQualityTiming
{
    std::chrono::milliseconds requestLimit{8000};
    std::chrono::milliseconds waveGap{1000};
};

// Asks about `address` with `client` (every status is taken, bodies read as
// text and parsed with the bounded JSON reader). Cancelling `cancelToken`
// aborts the requests in flight, which then count as failed. The waves and
// the request limit run on `timers`.
[[nodiscard]] QCoro::Task<IpQuality> lookupIpQuality(const HttpClient &client, QString address,
                                                     QPointer<CancelToken> cancelToken, IpQualityHosts hosts = {},
                                                     TimerSource &timers = appTimerSource(),
                                                     IpQualityTiming timing = {});

namespace ipquality {

// One service's reading of an answer. `inferred`: the service named no
// type, and a residential line was assumed.
struct SourceAnswer
{
    bool inferred = false;
    IpQuality quality;
};

// Why a service gave no answer, raised by `parseAnswer`.
class SourceFailure : public std::runtime_error
{
public:
    explicit SourceFailure(IpQualitySourceStatus status);
    [[nodiscard]] IpQualitySourceStatus status() const { return _status; }

private:
    IpQualitySourceStatus _status;
};

// The address asked of `source`: its host from `hosts` and its fixed path,
// the address percent-encoded as one path segment or query value.
[[nodiscard]] QUrl requestUrl(IpQualitySource source, const IpQualityHosts &hosts, const QString &address);

// Reads a service's JSON object about `address`. Raises SourceFailure with
// the service's own status (`ipMismatch`, `rateLimited`, `failed`), or with
// `noType` when the answer names no type where one is needed.
[[nodiscard]] SourceAnswer parseAnswer(IpQualitySource source, const Json &object, const QString &address);

} // namespace ipquality
