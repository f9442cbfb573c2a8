/*
 * Keeps the content of named rule and proxy providers in memory and refills it from files,
 * downloads or inline payloads. load() registers the definitions, reads what is on disk and starts
 * downloads; fetch(), update() and sideLoad() replace one provider's content later. Downloaded,
 * file and side-loaded content is parsed by take(), which leaves the old content alone on failure,
 * and a success ends in loaded(), which announces it. A generation number ties each download to
 * the definitions it was started for.
 */
#include "external/brannock-core/providers.h"

#include "external/brannock-core/args.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/downloader.h"
#include "external/brannock-core/share_links.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace brannock {

namespace {

constexpr qint64 maxProviderSize = 32 * 1024 * 1024;
constexpr int downloadTimeoutMs = 60000;

// "upload=1; download=2; total=3; expire=4" -> the core's capitalised keys.
Json subscriptionInfo(const QByteArray &header)
{
    // Null, not an object of zeros, marks a provider without this header; toJson() then leaves the
    // entry out.
    if (header.isEmpty())
        return nullptr;
    Json info = {{"Upload", 0}, {"Download", 0}, {"Total", 0}, {"Expire", 0}};
    for (const QByteArray &part : header.split(';')) {
        const QList<QByteArray> kv = part.trimmed().split('=');
        // A part without exactly one "=" is skipped, such as the empty one after a trailing ";". A
        // value that is not a whole number becomes 0, because toLongLong() returns 0 on failure.
        if (kv.size() != 2)
            continue;
        const QByteArray key = kv[0].trimmed().toLower();
        const qint64 value = kv[1].trimmed().toLongLong();
        if (key == "upload")
            info["Upload"] = value;
        else if (key == "download")
            info["Download"] = value;
        else if (key == "total")
            info["Total"] = value;
        else if (key == "expire")
            info["Expire"] = value;
    }
    return info;
}

} // namespace

Providers::Providers(Core &core, QObject *parent)
    : QObject(parent)
    , _core(core)
{
}

void Providers::load(const std::vector<ProviderDef> &definitions)
{
    // Downloads begun before this point compare their saved number with the new one and give up,
    // even when a new provider has the same name.
    ++_generation;
    // The timers are children of this object, not of the states, so clearing the map alone would
    // leave them firing for the old configuration.
    for (auto &[name, state] : _states)
        delete state.refresh;
    _states.clear();
    _order.clear();
    // All definitions are registered before one is loaded: loaded() emits proxiesChanged(), and a
    // slot that calls proxies() right then finds an entry for every proxy provider.
    for (const ProviderDef &def : definitions) {
        State &state = _states[def.name];
        state.def = def;
        _order.push_back(def.name);
    }
    for (const QString &name : _order) {
        State &state = _states[name];
        const ProviderDef &def = state.def;
        if (def.vehicle == u"inline") {
            QByteArray content;
            for (const Json &item : def.payload) {
                if (item.is_string())
                    content += toText(item).toUtf8() + '\n';
            }
            // Inline rules are a list already: read them as text lines.
            const QString error = def.rules ? take(state, content, QStringLiteral("text")) : QString();
            if (!def.rules) {
                for (const Json &p : def.payload) {
                    if (checkProxy(p).isEmpty())
                        state.proxies.push_back({toText(p["name"]), toText(p["type"]).toLower(), p});
                }
            }
            if (error.isEmpty())
                loaded(state);
            continue;
        }
        QFile file(def.path);
        const QFileInfo info(def.path);
        // With an interval of 3600, a file changed 1800 seconds ago is fresh and one changed 4000
        // seconds ago is not. With an interval of 0 or less an existing file does not go stale.
        const bool fresh = info.exists()
                           && (def.intervalSeconds <= 0
                               || info.lastModified().secsTo(QDateTime::currentDateTime()) < def.intervalSeconds);
        // A stale file is read as well, so an HTTP provider has its last content to work with
        // while the new download runs.
        if (info.exists() && file.open(QIODevice::ReadOnly) && file.size() <= maxProviderSize) {
            const QString error = take(state, file.readAll());
            if (error.isEmpty()) {
                // Set before loaded(), which would otherwise stamp the current time on content
                // that is as old as the file.
                state.updatedAt = info.lastModified().toUTC();
                loaded(state);
            } else {
                _core.log().warning(QStringLiteral("[Provider] %1: %2").arg(name, error));
            }
        }
        if (def.vehicle == u"http") {
            // A fresh file that could not be read or parsed is downloaded again too, since the
            // state is still not loaded.
            if (!fresh || !state.loaded)
                fetch(name, [](const QString &) {});
            if (def.intervalSeconds > 0) {
                state.refresh = new QTimer(this);
                connect(state.refresh, &QTimer::timeout, this, [this, name] { fetch(name, [](const QString &) {}); });
                state.refresh->start(def.intervalSeconds * 1000);
            }
        } else if (!state.loaded) {
            _core.log().warning(QStringLiteral("[Provider] %1: cannot read %2").arg(name, def.path));
        }
    }
}

// Assigns to the state only once the content is accepted, so after an error the old rules or
// proxies are still there. update() depends on this when it passes the live state.
QString Providers::take(State &state, const QByteArray &content, const QString &format)
{
    if (state.def.rules) {
        try {
            state.rules = readRuleSet(content, state.def.behavior, format.isEmpty() ? state.def.format : format);
        } catch (const RuleSetError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    const Json list = sharelinks::convertContent(content);
    std::vector<ProxyDef> proxies;
    const QRegularExpression filter(state.def.filter);
    for (const Json &p : list) {
        const QString name = toText(p["name"]);
        // The pattern may match anywhere in the name unless it is anchored: "HK" keeps both "HK
        // 01" and "my-HK". An empty filter keeps every proxy.
        if (!state.def.filter.isEmpty() && !filter.match(name).hasMatch())
            continue;
        proxies.push_back({name, toText(p["type"]).toLower(), p});
    }
    // An empty result is an error, so content or a filter that leaves nothing cannot wipe out a
    // working set.
    if (proxies.empty())
        return QStringLiteral("the content holds no usable proxy");
    state.proxies = std::move(proxies);
    return {};
}

void Providers::loaded(State &state)
{
    state.loaded = true;
    if (!state.updatedAt.isValid())
        state.updatedAt = QDateTime::currentDateTimeUtc();
    _core.log().info(QStringLiteral("[Provider] %1 loaded, %2 entries")
                         .arg(state.def.name)
                         .arg(state.def.rules ? (state.rules ? state.rules->count() : 0) : int(state.proxies.size())));
    _core.events().push("loaded", state.def.name.toStdString());
    if (!state.def.rules)
        emit proxiesChanged();
}

void Providers::fetch(const QString &name, Done done)
{
    const auto it = _states.find(name);
    if (it == _states.end()) {
        done(QStringLiteral("provider %1 not found").arg(name));
        return;
    }
    // load() may replace the map before the callback runs, so the callback takes copies of the
    // name and the number and finds the state again instead of holding on to `it`.
    const quint64 generation = _generation;
    const ProviderDef def = it->second.def;
    const QString agent = _core.config.globalUa;
    _core.downloader().get(QUrl(def.url), agent, downloadTimeoutMs, maxProviderSize, this,
                           [this, name, generation, done](const Download &result) {
                               const auto it = _states.find(name);
                               if (generation != _generation || it == _states.end()) {
                                   done(QStringLiteral("the configuration changed meanwhile"));
                                   return;
                               }
                               State &state = it->second;
                               if (!result.error.isEmpty()) {
                                   _core.log().warning(QStringLiteral("[Provider] %1: %2").arg(name, result.error));
                                   done(result.error);
                                   return;
                               }
                               // Parsing goes into a copy so that a failed write below also leaves
                               // the live content as it was. The timer stays with the live state.
                               State candidate = state;
                               candidate.refresh = nullptr;
                               const QString error = take(candidate, result.body);
                               if (!error.isEmpty()) {
                                   _core.log().warning(QStringLiteral("[Provider] %1: %2").arg(name, error));
                                   done(error);
                                   return;
                               }
                               // Comes after take(), so that rejected content does not replace a
                               // good file, and before the state changes, so that memory does not
                               // run ahead of the file when writing fails.
                               const QString written = writeFileAtomically(state.def.path, result.body);
                               if (!written.isEmpty()) {
                                   done(written);
                                   return;
                               }
                               state.proxies = std::move(candidate.proxies);
                               state.rules = std::move(candidate.rules);
                               state.subscription = subscriptionInfo(result.headers.value("subscription-userinfo"));
                               state.updatedAt = QDateTime::currentDateTimeUtc();
                               loaded(state);
                               done({});
                           });
}

// For file and inline providers `done` runs before this returns; for HTTP ones fetch() takes it
// over and calls it with the outcome of the download.
void Providers::update(const QString &name, Done done)
{
    const auto it = _states.find(name);
    if (it == _states.end()) {
        done(QStringLiteral("provider %1 not found").arg(name));
        return;
    }
    State &state = it->second;
    if (state.def.vehicle == u"http") {
        fetch(name, std::move(done));
        return;
    }
    if (state.def.vehicle == u"inline") {
        done({});
        return;
    }
    QFile file(state.def.path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxProviderSize) {
        done(QStringLiteral("cannot read ") + state.def.path);
        return;
    }
    const QString error = take(state, file.readAll());
    if (error.isEmpty()) {
        state.updatedAt = QDateTime::currentDateTimeUtc();
        loaded(state);
    }
    done(error);
}

// Works in the order of a download: parse into a copy, write, then swap. An inline provider has no
// file, so its new data lasts only until the next load(). The subscription info stays as it was.
QString Providers::sideLoad(const QString &name, const QByteArray &data)
{
    const auto it = _states.find(name);
    if (it == _states.end())
        return QStringLiteral("provider %1 not found").arg(name);
    State &state = it->second;
    State candidate = state;
    candidate.refresh = nullptr;
    const QString error = take(candidate, data);
    if (!error.isEmpty())
        return error;
    if (state.def.vehicle != u"inline") {
        const QString written = writeFileAtomically(state.def.path, data);
        if (!written.isEmpty())
            return written;
    }
    state.proxies = std::move(candidate.proxies);
    state.rules = std::move(candidate.rules);
    state.updatedAt = QDateTime::currentDateTimeUtc();
    loaded(state);
    return {};
}

QMap<QString, std::vector<ProxyDef>> Providers::proxies() const
{
    QMap<QString, std::vector<ProxyDef>> out;
    for (const auto &[name, state] : _states) {
        if (!state.def.rules)
            out.insert(name, state.proxies);
    }
    return out;
}

MatchResult Providers::lookup(const QString &ruleProvider, const MatchContext &context, bool noResolve) const
{
    const auto it = _states.find(ruleProvider);
    // A provider that is unknown, holds proxies or has no rules yet answers "no" instead of
    // failing.
    if (it == _states.end() || !it->second.rules)
        return MatchResult::no;
    return matchRuleSet(*it->second.rules, context, noResolve);
}

Json Providers::toJson(const State &s) const
{
    Json p = Json::object();
    p["name"] = s.def.name.toStdString();
    p["type"] = s.def.rules ? "Rule" : "Proxy";
    if (!s.def.path.isEmpty())
        p["path"] = s.def.path.toStdString();
    p["count"] = s.def.rules ? (s.rules ? s.rules->count() : 0) : int(s.proxies.size());
    if (!s.subscription.is_null())
        p["subscription-info"] = s.subscription;
    p["vehicle-type"] = s.def.vehicle == u"http" ? "HTTP" : s.def.vehicle == u"file" ? "File" : "Inline";
    p["update-at"] = (s.updatedAt.isValid() ? s.updatedAt : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
                         .toString(Qt::ISODateWithMs)
                         .toStdString();
    if (s.def.rules) {
        p["behavior"] = s.def.behavior.toStdString();
        p["format"] = s.def.format.toStdString();
    }
    return p;
}

Json Providers::listJson() const
{
    Json list = Json::array();
    // The map is sorted by name, so `_order` supplies the order of the configuration. at() finds
    // each name because load() fills both together.
    for (const QString &name : _order)
        list.push_back(toJson(_states.at(name)));
    return list;
}

Json Providers::oneJson(const QString &name) const
{
    const auto it = _states.find(name);
    return it == _states.end() ? Json() : toJson(it->second);
}

} // namespace brannock
