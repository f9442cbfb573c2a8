/*
 * Asks several public services about one address and gives back a single description of it, its
 * type above all. Sources are grouped into waves: the next wave starts when the time gap is over
 * or when all requests so far have come back without a definite answer. Each request runs as its
 * own coroutine, reads its JSON through the parser for its source and reports an answer or a
 * status to the shared lookup. The first definite answer settles the result and cancels the
 * others; one whose type was assumed is kept in case nothing better comes.
 */
#include "app/core/probes/ip_quality.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/core/completion.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>

IpQualityLookupException::IpQualityLookupException(QList<Failure> failures)
    : std::runtime_error("ip quality lookup failed")
    , _failures(std::move(failures))
{
    // Requests fail in whatever order the network gives, so sorting by source makes the text the
    // same for the same set of failures.
    std::stable_sort(_failures.begin(), _failures.end(),
                     [](const Failure &a, const Failure &b) { return a.first < b.first; });
}

QString IpQualityLookupException::pairsText() const
{
    QStringList pairs;
    for (const auto &[source, status] : _failures)
        pairs.append(enumName(source) + QStringLiteral(": ") + enumName(status));
    return pairs.join(QStringLiteral(", "));
}

QString IpQualityLookupException::compactText() const
{
    return QStringLiteral("IpQualityLookupException(%1)").arg(pairsText());
}

namespace ipquality {

SourceFailure::SourceFailure(IpQualitySourceStatus status)
    : std::runtime_error(enumName(status).toStdString())
    , _status(status)
{
}

namespace {

using Status = IpQualitySourceStatus;

const Json &nullJson()
{
    static const Json value;
    return value;
}

// Reads a missing key, or a key of something that is no object, as JSON null, so the readers can
// chain lookups on malformed answers without exceptions. The result refers into `object` or to a
// static null, and so must not be used after the document is gone.
const Json &member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullJson();
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

// A member expected to be an object: anything else reads as an empty one.
const Json &objectAt(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const Json &value = member(object, key);
    return value.is_object() ? value : empty;
}

bool flag(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

std::optional<QString> text(const Json &value)
{
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> firstText(const Json &a, const Json &b)
{
    auto found = text(a);
    return found ? found : text(b);
}

// An integer, or the first run of digits of a text ("AS13335 Example");
// 0 is no number.
std::optional<qint64> asnOf(const Json &value)
{
    std::optional<qint64> number;
    if (value.is_number_integer()) {
        number = value.get<qint64>();
    } else if (const auto t = text(value)) {
        qsizetype start = 0;
        while (start < t->size() && !t->at(start).isDigit())
            ++start;
        qsizetype end = start;
        while (end < t->size() && t->at(end) >= u'0' && t->at(end) <= u'9')
            ++end;
        bool ok = false;
        // For "AS13335 Example" the run goes from index 2 to 7 and gives 13335. With no digits the
        // run is empty, and with too many the value overflows; both leave `ok` false and the
        // number unset.
        const qint64 parsed = QStringView(*t).mid(start, end - start).toLongLong(&ok);
        if (ok)
            number = parsed;
    }
    if (number == 0)
        return std::nullopt;
    return number;
}

// Folds the services' words into fewer types, so "education" and "banking" both become business.
// Matching is exact and case-sensitive; an unknown word gives nothing, which lets firstType try
// its second value.
std::optional<IpType> declaredType(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string &t = value.get_ref<const std::string &>();
    if (t == "isp")
        return IpType::residential;
    if (t == "business" || t == "education" || t == "government" || t == "banking")
        return IpType::business;
    if (t == "hosting")
        return IpType::hosting;
    return std::nullopt;
}

std::optional<IpType> firstType(const Json &a, const Json &b)
{
    auto found = declaredType(a);
    return found ? found : declaredType(b);
}

IpType requireType(std::optional<IpType> type)
{
    if (!type)
        throw SourceFailure(Status::noType);
    return *type;
}

IpQuality base(IpQualitySource source, const QString &address)
{
    return IpQuality{.ip = address, .source = source};
}

// Hosting, else mobile, else a residential line assumed: true when assumed.
bool setTypeByFlags(IpQuality &quality, bool hosting, bool mobile)
{
    // Hosting wins when both flags are set. A missing flag reads as false, so an answer with
    // neither member gives residential and returns true, which marks it as a guess.
    quality.type = hosting ? IpType::hosting : (mobile ? IpType::mobile : IpType::residential);
    return !hosting && !mobile;
}

SourceAnswer fromIdentMe(const Json &json, const QString &address)
{
    // The request carries no address, so the service describes the one the call came from, and an
    // answer about another address than the one asked for is of no use. The comparison is of text,
    // and a missing member is a mismatch too.
    if (text(member(json, "ip")) != address)
        throw SourceFailure(Status::ipMismatch);
    IpQuality quality = base(IpQualitySource::identMe, address);
    quality.type = requireType(declaredType(member(json, "type")));
    quality.organization = text(member(json, "aso"));
    quality.asn = asnOf(member(json, "asn"));
    return {false, quality};
}

SourceAnswer fromIpApiCom(const Json &json, const QString &address)
{
    if (member(json, "status") != "success")
        throw SourceFailure(Status::failed);
    IpQuality quality = base(IpQualitySource::ipApiCom, address);
    const bool inferred = setTypeByFlags(quality, flag(member(json, "hosting")), flag(member(json, "mobile")));
    quality.organization = firstText(member(json, "org"), member(json, "isp"));
    quality.asn = asnOf(member(json, "as"));
    quality.isProxy = flag(member(json, "proxy"));
    return {inferred, quality};
}

SourceAnswer fromIpQuery(const Json &json, const QString &address)
{
    const Json &risk = objectAt(json, "risk");
    const Json &isp = objectAt(json, "isp");
    IpQuality quality = base(IpQualitySource::ipQuery, address);
    const bool inferred =
        setTypeByFlags(quality, flag(member(risk, "is_datacenter")), flag(member(risk, "is_mobile")));
    quality.organization = firstText(member(isp, "org"), member(isp, "isp"));
    quality.asn = asnOf(member(isp, "asn"));
    quality.isProxy = flag(member(risk, "is_proxy"));
    quality.isVpn = flag(member(risk, "is_vpn"));
    quality.isTor = flag(member(risk, "is_tor"));
    return {inferred, quality};
}

SourceAnswer fromIpLocate(const Json &json, const QString &address)
{
    const Json &privacy = objectAt(json, "privacy");
    const Json &company = objectAt(json, "company");
    const Json &asn = objectAt(json, "asn");
    IpQuality quality = base(IpQualitySource::ipLocate, address);
    std::optional<IpType> type = firstType(member(company, "type"), member(asn, "type"));
    if (flag(member(privacy, "is_hosting")))
        type = IpType::hosting;
    quality.type = requireType(type);
    quality.organization = firstText(member(company, "name"), member(asn, "name"));
    quality.asn = asnOf(member(asn, "asn"));
    quality.isProxy = flag(member(privacy, "is_proxy"));
    quality.isVpn = flag(member(privacy, "is_vpn"));
    quality.isTor = flag(member(privacy, "is_tor"));
    quality.isAbuser = flag(member(privacy, "is_abuser"));
    return {false, quality};
}

SourceAnswer fromProxyCheck(const Json &json, const QString &address)
{
    const Json &status = member(json, "status");
    if (status == "denied")
        throw SourceFailure(Status::rateLimited);
    if (status != "ok" && status != "warning")
        throw SourceFailure(Status::failed);
    // The entry sits under the address itself as key, spelled as in the request. If it is absent,
    // everything below reads as empty and requireType raises noType.
    const Json &entry = objectAt(json, address.toStdString().c_str());
    const Json &network = objectAt(entry, "network");
    const Json &detections = objectAt(entry, "detections");
    const Json &networkType = member(network, "type");
    IpQuality quality = base(IpQualitySource::proxyCheck, address);
    std::optional<IpType> type;
    if (flag(member(detections, "hosting")) || networkType == "Hosting")
        type = IpType::hosting;
    else if (networkType == "Wireless")
        type = IpType::mobile;
    else if (networkType == "Residential")
        type = IpType::residential;
    else if (networkType == "Business")
        type = IpType::business;
    quality.type = requireType(type);
    quality.organization = text(member(network, "organisation"));
    quality.asn = asnOf(member(network, "asn"));
    quality.isProxy = flag(member(detections, "proxy"));
    quality.isVpn = flag(member(detections, "vpn"));
    quality.isTor = flag(member(detections, "tor"));
    return {false, quality};
}

SourceAnswer fromIpApiIs(const Json &json, const QString &address)
{
    const Json &company = objectAt(json, "company");
    const Json &asn = objectAt(json, "asn");
    IpQuality quality = base(IpQualitySource::ipApiIs, address);
    std::optional<IpType> type = firstType(member(company, "type"), member(asn, "type"));
    // Hosting, by flag or by declared type, comes before mobile, and mobile before the other
    // declared types: "business" with is_mobile true gives mobile.
    if (flag(member(json, "is_datacenter")) || type == IpType::hosting)
        type = IpType::hosting;
    else if (flag(member(json, "is_mobile")))
        type = IpType::mobile;
    quality.type = requireType(type);
    quality.organization = firstText(member(company, "name"), member(asn, "org"));
    quality.asn = asnOf(member(asn, "asn"));
    quality.isProxy = flag(member(json, "is_proxy"));
    quality.isVpn = flag(member(json, "is_vpn"));
    quality.isTor = flag(member(json, "is_tor"));
    quality.isAbuser = flag(member(json, "is_abuser"));
    return {false, quality};
}

// The address as one path segment or query value: a real address passes
// unchanged, anything else cannot reach another path or parameter.
QString encoded(const QString &address)
{
    // The colon is left out of the encoding so that IPv6 addresses stay as they are, while "a/b"
    // becomes "a%2Fb" and remains one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(address, ":"));
}

} // namespace

QUrl requestUrl(IpQualitySource source, const IpQualityHosts &hosts, const QString &address)
{
    const QString a = encoded(address);
    switch (source) {
    case IpQualitySource::identMe:
        return QUrl(hosts.identMe + QStringLiteral("/json"));
    case IpQualitySource::ipApiCom:
        // The field list holds the members fromIpApiCom reads; one that it starts to read must be
        // added here as well.
        return QUrl(hosts.ipApiCom + QStringLiteral("/json/") + a +
                    QStringLiteral("?fields=status,isp,org,as,mobile,proxy,hosting"));
    case IpQualitySource::ipQuery:
        return QUrl(hosts.ipQuery + u'/' + a + QStringLiteral("?format=json"));
    case IpQualitySource::ipLocate:
        return QUrl(hosts.ipLocate + QStringLiteral("/api/lookup/") + a);
    case IpQualitySource::proxyCheck:
        return QUrl(hosts.proxyCheck + QStringLiteral("/v3/") + a);
    case IpQualitySource::ipApiIs:
        return QUrl(hosts.ipApiIs + QStringLiteral("/?q=") + a);
    }
    return {};
}

SourceAnswer parseAnswer(IpQualitySource source, const Json &object, const QString &address)
{
    switch (source) {
    case IpQualitySource::identMe:
        return fromIdentMe(object, address);
    case IpQualitySource::ipApiCom:
        return fromIpApiCom(object, address);
    case IpQualitySource::ipQuery:
        return fromIpQuery(object, address);
    case IpQualitySource::ipLocate:
        return fromIpLocate(object, address);
    case IpQualitySource::proxyCheck:
        return fromProxyCheck(object, address);
    case IpQualitySource::ipApiIs:
        return fromIpApiIs(object, address);
    }
    throw SourceFailure(Status::failed);
}

} // namespace ipquality

// Named, not anonymous: the lookup's coroutine frame holds a Lookup.
namespace ip_quality_detail {

using ipquality::SourceAnswer;
using Status = IpQualitySourceStatus;

const std::array<QList<IpQualitySource>, 4> &waves()
{
    using S = IpQualitySource;
    // Four waves of 3, 1, 1 and 1 sources, so a lookup sends six requests at most. A definite
    // answer from an early wave spares the later services.
    static const std::array<QList<S>, 4> table{
        QList<S>{S::identMe, S::ipApiCom, S::ipQuery},
        QList<S>{S::ipLocate},
        QList<S>{S::ipApiIs},
        QList<S>{S::proxyCheck},
    };
    return table;
}

Status statusOf(const std::exception_ptr &failure, bool timedOut)
{
    // Checked first, because the limit ends a request by cancelling it, and the exception may then
    // tell of the cancellation and not of the time.
    if (timedOut)
        return Status::timeout;
    try {
        std::rethrow_exception(failure);
    } catch (const ipquality::SourceFailure &e) {
        return e.status();
    } catch (const HttpException &e) {
        switch (e.kind()) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
            return Status::timeout;
        default:
            return Status::failed;
        }
    } catch (...) {
        return Status::failed;
    }
}

struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// One lookup: its waves, the requests in flight and the outcome. Each
// request holds the lookup alive until it has come back.
class Lookup : public std::enable_shared_from_this<Lookup>
{
public:
    Lookup(const HttpClient &client, QString address, QPointer<CancelToken> callerToken, IpQualityHosts hosts,
           TimerSource &timers, IpQualityTiming timing)
        : _client(client)
        , _address(std::move(address))
        , _hosts(std::move(hosts))
        , _timers(timers)
        , _timing(timing)
    {
        if (callerToken) {
            // The signal of a token already cancelled has passed, so its state is copied by hand;
            // the connection covers a later cancel.
            if (callerToken->isCancelled())
                _token.cancel();
            QObject::connect(callerToken, &CancelToken::cancelled, &_token, &CancelToken::cancel);
        }
    }

    [[nodiscard]] Completion<IpQuality> run()
    {
        // Needs the lookup to be owned by a shared_ptr already, since launch calls
        // shared_from_this, so this step cannot move into the constructor.
        launch();
        return _result;
    }

private:
    // Arms the next wave before starting this one's requests: a request
    // that fails at once may already launch the next wave from inside.
    void launch()
    {
        // advance can call this before the gap is over. Dropping the pending timer then keeps it
        // from starting one more wave too early.
        _waveTimer.reset();
        if (_result.isSettled())
            return;
        if (_nextWave >= waves().size()) {
            settle();
            return;
        }
        const QList<IpQualitySource> &wave = waves()[_nextWave++];
        // Counts the whole wave before the first request starts. With 3 counted, one that fails at
        // once leaves 2 and advance waits; counted one by one it would reach 0 and start the next
        // wave too early.
        _inFlight += int(wave.size());
        if (_nextWave < waves().size())
            _waveTimer = _timers.start(_timing.waveGap, [this] { launch(); });
        for (const IpQualitySource source : wave)
            (void)query(shared_from_this(), source);
    }

    void onAnswer(const SourceAnswer &answer)
    {
        --_inFlight;
        if (_result.isSettled())
            return;
        if (!answer.inferred) {
            _waveTimer.reset();
            _result.complete(answer.quality);
            // Cancelled after the result is set: aborted requests may report back from inside this
            // call, and onError must find the lookup settled or it could start another wave.
            _token.cancel();
            return;
        }
        if (!_fallback)
            _fallback = answer.quality;
        advance();
    }

    void onError(IpQualitySource source, Status status)
    {
        --_inFlight;
        if (_result.isSettled())
            return;
        _failures.append({source, status});
        advance();
    }

    void advance()
    {
        // Requests from earlier waves count too: one still running holds back an early start, and
        // then the gap timer opens the next wave.
        if (_inFlight == 0)
            launch();
    }

    void settle()
    {
        if (_inFlight != 0)
            return;
        // By now all sources have come back without a definite type, so a guess is preferred to an
        // error. The failures are reported only if no source gave even that.
        if (_fallback)
            _result.complete(*_fallback);
        else
            _result.fail(std::make_exception_ptr(IpQualityLookupException(_failures)));
    }

    // Sends one request and reports its end through exactly one of onAnswer and onError, which
    // keeps `_inFlight` right. Exceptions from the request, the parse and the checks are caught,
    // so a bad answer costs just this source.
    static QCoro::Task<> query(std::shared_ptr<Lookup> self, IpQualitySource source)
    {
        // Its own token, so that the request limit aborts this request only.
        // An abort can finish this coroutine from inside the token's own
        // signal, so the token outlives the frame.
        const std::unique_ptr<CancelToken, LaterDeleter> token(new CancelToken);
        // After a cancel by the caller the remaining waves still run through launch, but each of
        // their requests begins with a cancelled token.
        if (self->_token.isCancelled())
            token->cancel();
        QObject::connect(&self->_token, &CancelToken::cancelled, token.get(), &CancelToken::cancel);
        bool timedOut = false;
        std::unique_ptr<TimerSource::Timer> limit =
            self->_timers.start(self->_timing.requestLimit, [&timedOut, queryToken = token.get()] {
                // Set before the cancel, which may resume this coroutine on the spot; statusOf
                // must see the flag by then.
                timedOut = true;
                queryToken->cancel();
            });
        std::optional<SourceAnswer> answer;
        std::exception_ptr failure;
        try {
            HttpRequest request;
            request.url = ipquality::requestUrl(source, self->_hosts, self->_address);
            request.acceptAnyStatus = true;
            request.cancelToken = token.get();
            const HttpResponse response = co_await self->_client.send(std::move(request));
            if (response.statusCode == 429)
                throw ipquality::SourceFailure(Status::rateLimited);
            if (response.statusCode != 200)
                throw ipquality::SourceFailure(Status::failed);
            const Json body = parseBoundedJson(toTextResponse(response).body.toUtf8());
            if (!body.is_object())
                throw ipquality::SourceFailure(Status::failed);
            answer = ipquality::parseAnswer(source, body, self->_address);
        } catch (...) {
            failure = std::current_exception();
        }
        // The timer's callback refers to `timedOut` in this frame and to the token, so it is
        // stopped before the lookup goes on and the frame ends.
        limit.reset();
        if (answer)
            self->onAnswer(*answer);
        else
            self->onError(source, statusOf(failure, timedOut));
    }

    HttpClient _client;
    QString _address;
    IpQualityHosts _hosts;
    // Held by reference, so the source must outlive the lookup, including requests that come back
    // after the result.
    TimerSource &_timers;
    IpQualityTiming _timing;
    CancelToken _token;
    Completion<IpQuality> _result;
    QList<IpQualityLookupException::Failure> _failures;
    std::optional<IpQuality> _fallback;
    std::size_t _nextWave = 0;
    int _inFlight = 0;
    std::unique_ptr<TimerSource::Timer> _waveTimer;
};

} // namespace ip_quality_detail

QCoro::Task<IpQuality> lookupIpQuality(const HttpClient &client, QString address, QPointer<CancelToken> cancelToken,
                                       IpQualityHosts hosts, TimerSource &timers, IpQualityTiming timing)
{
    auto lookup = std::make_shared<ip_quality_detail::Lookup>(client, std::move(address), std::move(cancelToken), std::move(hosts),
                                           timers, timing);
    // `client` is a reference, but the constructor above has copied it before the first
    // suspension, so the caller's object is not needed during the wait. Requests still being
    // aborted keep the lookup alive beyond this coroutine.
    const Completion<IpQuality> result = lookup->run();
    const IpQuality quality = co_await result.wait();
    co_return quality;
}
