// Methods that measure through a proxy: delay tests, the outbound address
// and the reachability of well-known services.

#include "external/brannock-core/args.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/health_checks.h"
#include "external/brannock-core/http_probe.h"
#include "external/brannock-core/rpc.h"
#include "external/brannock-core/test_switches.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <memory>

namespace brannock {

namespace {

// Upper bound in milliseconds for one probe, whatever the caller asks for.
constexpr int maxTimeoutMs = 60000;

// Turns the request's "timeout" into milliseconds between 1 and maxTimeoutMs. Zero or a negative
// number means the fallback, not "no limit". With a fallback of 8000, 0 gives 8000, 2500 stays
// 2500 and 90000 is cut to 60000.
int timeoutOf(const Json &params, int fallback)
{
    const qint64 t = args::integer(params, "timeout", fallback);
    // Clamped while still 64 bits wide, so a huge number cannot overflow in the cast to int.
    return int(std::clamp<qint64>(t <= 0 ? fallback : t, 1, maxTimeoutMs));
}

// Service name to test URL. serviceCheck uses this table when core.switches.serviceUrls is empty.
// The keys are what callers send in "names"; a name that is not here yields an empty URL and is
// reported as "failed". The table is built on the first call and lives until the process ends, so
// the returned reference stays valid.
const QHash<QString, QString> &defaultServices()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("google"), QStringLiteral("https://www.google.com/generate_204")},
        {QStringLiteral("github"), QStringLiteral("https://github.com/")},
        {QStringLiteral("youtube"), QStringLiteral("https://www.youtube.com/")},
        {QStringLiteral("chatgpt"), QStringLiteral("https://chatgpt.com/")},
        {QStringLiteral("claude"), QStringLiteral("https://claude.ai/")},
        {QStringLiteral("gemini"), QStringLiteral("https://gemini.google.com/")},
        {QStringLiteral("netflix"), QStringLiteral("https://www.netflix.com/")},
        {QStringLiteral("disney-plus"), QStringLiteral("https://www.disneyplus.com/")},
        {QStringLiteral("prime-video"), QStringLiteral("https://www.primevideo.com/")},
        {QStringLiteral("spotify"), QStringLiteral("https://open.spotify.com/")},
        {QStringLiteral("tiktok"), QStringLiteral("https://www.tiktok.com/")},
        {QStringLiteral("discord"), QStringLiteral("https://discord.com/")},
        {QStringLiteral("bilibili"), QStringLiteral("https://www.bilibili.com/")},
    };
    return table;
}

// Maps a finished probe to the status text of serviceCheck. A transport error is looked at first,
// because the HTTP status says nothing once the request itself failed.
QString serviceStatus(const ProbeResult &r)
{
    if (!r.error.isEmpty())
        return r.timedOut ? QStringLiteral("timeout") : QStringLiteral("failed");
    // Redirects count as reachable: a 302 to a login or language page is still an answer from the
    // service.
    if (r.status >= 200 && r.status < 400)
        return QStringLiteral("available");
    // 403 is told apart from other refusals: the service answered but turned this client away.
    if (r.status == 403)
        return QStringLiteral("blocked");
    // 451 is HTTP's "unavailable for legal reasons", read here as a region limit. What is left,
    // such as 404 or 503, falls through to "unavailable".
    if (r.status == 451)
        return QStringLiteral("unsupported-region");
    return QStringLiteral("unavailable");
}

// Tries the lookup services one after another until one answers.
struct IpLookup : std::enable_shared_from_this<IpLookup>
{
    // Borrowed, not owned; set by outboundIp before run().
    Core *core = nullptr;
    QString proxy;
    QStringList urls;
    // Applies to each URL separately, so three dead URLs at 6000 ms can take about 18 seconds
    // together.
    int timeoutMs = 0;
    // Route snapshot from the start of the lookup. Its epoch and version go into the reply, so the
    // caller can tell which route state the address belongs to even if a selection changed
    // meanwhile.
    Json stamp;
    Reply reply;
    // Index of the URL to try next; it moves forward before the probe starts.
    int next = 0;
    // One "url: reason" entry per failed attempt, joined into the final error.
    QStringList errors;
    // Path of the latest attempt, replaced each time, so a failed lookup reports the path of the
    // last URL tried.
    QStringList chains;

    explicit IpLookup(Reply r)
        : reply(std::move(r))
    {
    }

    // Starts one attempt, or sends the failure reply when the URLs are used up. The callback calls
    // it again after a failure, so the URLs are tried strictly in order and not in parallel.
    void run()
    {
        // Also reached at once when the URL list is empty. No error has been collected then, and
        // value(-1) yields an empty string instead of reading out of range.
        if (next >= urls.size()) {
            Json result = Json::object();
            result["url"] = urls.value(urls.size() - 1).toStdString();
            result["body"] = "";
            result["delay"] = 0;
            result["chains"] = toJson(chains);
            result["error"] = (errors.isEmpty() ? QStringLiteral("no lookup URL was given")
                                                : errors.join(QStringLiteral("; ")))
                                  .toStdString();
            result["core-epoch"] = stamp["core-epoch"];
            result["picks-version"] = stamp["picks-version"];
            reply.ok(result);
            return;
        }
        // Advancing here, before the request, means the next run() moves on to another URL however
        // this one ends.
        const QString url = urls[next++];
        auto self = shared_from_this();
        HttpProbe::get(*core, proxy, QUrl(url), timeoutMs, true, core, [self, url](const ProbeResult &r) {
            self->chains = r.chains;
            // The body is the result, so a 2xx without one is no use: an empty 200 is noted as
            // "status 200" and the next URL is tried.
            if (r.error.isEmpty() && r.status >= 200 && r.status < 300 && !r.body.isEmpty()) {
                Json result = Json::object();
                result["url"] = url.toStdString();
                result["body"] = QString::fromUtf8(r.body).toStdString();
                result["delay"] = r.elapsedMs;
                result["chains"] = toJson(r.chains);
                result["core-epoch"] = self->stamp["core-epoch"];
                result["picks-version"] = self->stamp["picks-version"];
                self->reply.ok(result);
                return;
            }
            self->errors << url + QStringLiteral(": ")
                                + (r.error.isEmpty() ? QStringLiteral("status %1").arg(r.status) : r.error);
            self->run();
        });
    }
};

} // namespace

// The handlers start probes and return; replies are sent from the callbacks. The lambdas hold core
// by reference, so it must outlive the dispatcher's use of them, while reply is copied into each
// callback.
void registerProbeMethods(Dispatcher &d, Core &core)
{
    d.add("asyncTestDelay", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString proxy = args::text(params, "proxy-name");
        QString url = args::optionalText(params, "test-url");
        // A request without its own URL uses the one setupConfig stored.
        if (url.isEmpty())
            url = core.testUrl;
        const int timeout = timeoutOf(params, 8000);
        HttpProbe::get(core, proxy, QUrl(url), timeout, false, &core,
                       [&core, proxy, url, reply](const ProbeResult &r) {
                           const Json value = delayValue(r);
                           // Looked up again now that the probe is over: a new configuration may
                           // have been loaded in the meantime and the name may be gone. The reply
                           // is sent either way.
                           if (core.outbounds().find(proxy)) {
                               // Only a positive whole number is stored as a delay. Anything else
                               // is recorded as a failed test, which makes the proxy count as not
                               // alive.
                               core.outbounds().recordDelay(proxy, value.is_number_integer() && value.get<int>() > 0
                                                                       ? std::optional<int>(value.get<int>())
                                                                       : std::nullopt);
                               // The new delay can move a url-test or fallback group to another
                               // member.
                               core.choicesMayHaveChanged();
                           }
                           reply.ok({{"name", proxy.toStdString()}, {"url", url.toStdString()}, {"value", value}});
                       });
    });
    d.add("outboundIp", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        auto lookup = std::make_shared<IpLookup>(reply);
        lookup->core = &core;
        lookup->proxy = args::optionalText(params, "proxy-name");
        lookup->urls = args::texts(params, "urls");
        lookup->timeoutMs = timeoutOf(params, 6000);
        // Taken before the first request, so the reply carries the route state the lookup began
        // with.
        lookup->stamp = core.routeSnapshot();
        lookup->run();
    });
    d.add("serviceCheck", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString proxy = args::optionalText(params, "proxy-name");
        const QStringList names = args::texts(params, "names");
        const int timeout = timeoutOf(params, 10000);
        // A non-empty table in the switches replaces the default one entirely; the two are not
        // merged. The reference is used only while the requests are being started, not in the
        // callbacks.
        const QHash<QString, QString> &table =
            core.switches.serviceUrls.isEmpty() ? defaultServices() : core.switches.serviceUrls;
        const Json stamp = core.routeSnapshot();
        // One slot per requested name, filled by index, so the reply keeps the order of the
        // request although probes finish in their own order.
        auto items = std::make_shared<std::vector<Json>>(names.size());
        // Starts at the full count, not at the number of probes launched. An unknown name that
        // finishes inside the loop therefore cannot bring it to zero while later names are still
        // waiting to start.
        auto left = std::make_shared<int>(int(names.size()));
        auto finishOne = [items, left, reply](int index, Json item) {
            (*items)[size_t(index)] = std::move(item);
            // The last item to arrive sends the reply. This relies on finishOne being called
            // exactly once per index.
            if (--*left == 0) {
                Json out = Json::array();
                for (Json &i : *items)
                    out.push_back(std::move(i));
                reply.ok(out);
            }
        };
        // Without names finishOne would not run and the request would stay unanswered.
        if (names.isEmpty()) {
            reply.ok(Json::array());
            return;
        }
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names[i];
            Json item = Json::object();
            item["name"] = name.toStdString();
            // Defaults for a name without a URL; a probe overwrites status, delay, chains and time
            // when it ends.
            item["status"] = "failed";
            item["region"] = "";
            item["delay"] = 0;
            item["chains"] = Json::array();
            item["checked-at"] = QDateTime::currentMSecsSinceEpoch();
            item["core-epoch"] = stamp["core-epoch"];
            item["picks-version"] = stamp["picks-version"];
            const QString url = table.value(name);
            if (url.isEmpty()) {
                finishOne(i, item);
                continue;
            }
            // Probes run side by side, each with the full timeout. The lambda is mutable because
            // it edits and then moves its own copy of item.
            HttpProbe::get(core, proxy, QUrl(url), timeout, false, &core,
                           [finishOne, i, item](const ProbeResult &r) mutable {
                               item["status"] = serviceStatus(r).toStdString();
                               // Keeps the delay for refusals too: a 403 after 80 ms is "blocked"
                               // with delay 80, while a timeout gives 0.
                               item["delay"] = r.error.isEmpty() ? r.elapsedMs : 0;
                               item["chains"] = toJson(r.chains);
                               item["checked-at"] = QDateTime::currentMSecsSinceEpoch();
                               finishOne(i, std::move(item));
                           });
        }
    });
}

} // namespace brannock
