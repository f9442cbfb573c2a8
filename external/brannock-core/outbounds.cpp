/*
 * Holds the table of proxies, groups and built-in outbounds and decides which of them a connection
 * goes through. load() rebuilds the table from the configuration and the provider lists; resolve()
 * then follows a name through groups and dialer proxies to the list of hops to dial. Two kinds of
 * state steer the groups: the user's selections and the delay history, which recordDelay() extends
 * and reconsider() turns into the choice of url-test groups. Lookups go through _index, which
 * holds positions in _items, so the two must change together.
 */
#include "external/brannock-core/outbounds.h"

#include "external/brannock-core/args.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace brannock {

namespace {

// Ends the walk through groups that contain each other; relay members and dialers count towards it
// too.
constexpr int maxDepth = 32;
// Delay records kept per name; the oldest goes first.
constexpr size_t historySize = 10;

// Reads an option as text whether YAML gave a string or a number, so port: 1080 and port: "1080"
// both become "1080". Missing, null and other kinds of value give an empty string.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return toText(*found);
    if (found->is_number())
        return QString::fromStdString(found->dump());
    return {};
}

// True means the name is left out. Both patterns match anywhere in the name. With filter "HK" and
// exclude "x2", "HK-01" stays, while "HK-x2" and "JP-01" are dropped.
bool filtered(const GroupDef &g, const QString &name)
{
    if (!g.filter.isEmpty() && !QRegularExpression(g.filter).match(name).hasMatch())
        return true;
    return !g.excludeFilter.isEmpty() && QRegularExpression(g.excludeFilter).match(name).hasMatch();
}

} // namespace

void Outbounds::add(Outbound outbound)
{
    // The size before push_back is the position the new item will get. If a name is added twice,
    // the index points to the later item.
    _index.insert(outbound.name, int(_items.size()));
    _items.push_back(std::move(outbound));
}

// The order matters. Built-ins and configured proxies come first, so a provider proxy with a taken
// name gives way; groups follow, once the provider names they use are known; GLOBAL comes last, as
// it lists everything before it. Delay history survives the reload, while selections and url-test
// winners are worked out anew.
void Outbounds::load(const ConfigModel &config, const QMap<QString, std::vector<ProxyDef>> &providerProxies,
                     const QMap<QString, QString> &selected)
{
    _items.clear();
    _index.clear();
    _selected.clear();
    _fastest.clear();
    add({QStringLiteral("DIRECT"), QStringLiteral("Direct"), Kind::direct, {}, {}, {}});
    add({QStringLiteral("REJECT"), QStringLiteral("Reject"), Kind::reject, {}, {}, {}});
    add({QStringLiteral("REJECT-DROP"), QStringLiteral("RejectDrop"), Kind::reject, {}, {}, {}});
    add({QStringLiteral("PASS"), QStringLiteral("Pass"), Kind::direct, {}, {}, {}});
    add({QStringLiteral("COMPATIBLE"), QStringLiteral("Compatible"), Kind::direct, {}, {}, {}});

    QStringList allProxies;
    for (const ProxyDef &p : config.proxies) {
        const Kind kind = p.type == u"direct" ? Kind::direct : p.type == u"reject" ? Kind::reject : Kind::proxy;
        add({p.name, coreTypeName(p.type), kind, p.options, {}, {}});
        allProxies << p.name;
    }
    QMap<QString, QStringList> providerNames;
    for (auto it = providerProxies.constBegin(); it != providerProxies.constEnd(); ++it) {
        for (const ProxyDef &p : it.value()) {
            if (_index.contains(p.name))
                continue; // a name the configuration already uses
            add({p.name, coreTypeName(p.type), Kind::proxy, p.options, {}, {}});
            // Filled only with proxies that were really added, so a group using this provider does
            // not list a name that belongs to something else.
            providerNames[it.key()] << p.name;
            allProxies << p.name;
        }
    }
    QStringList groups;
    for (const GroupDef &g : config.groups) {
        Outbound o{g.name, coreTypeName(g.type), Kind::group, {}, g, {}};
        // Members written out in the group are taken as they are; the filters apply only to names
        // pulled in by "use" and include-all.
        o.members = g.proxies;
        for (const QString &provider : g.use) {
            for (const QString &name : providerNames.value(provider)) {
                if (!filtered(g, name))
                    o.members << name;
            }
        }
        if (g.includeAll) {
            for (const QString &name : allProxies) {
                // The contains() check keeps a proxy that is listed or came through "use" from
                // appearing twice.
                if (!o.members.contains(name) && !filtered(g, name))
                    o.members << name;
            }
        }
        // A group is never left empty: now() falls back to the first member, and pick() divides by
        // the number of candidates.
        if (o.members.isEmpty())
            o.members << QStringLiteral("COMPATIBLE");
        groups << g.name;
        add(std::move(o));
    }
    GroupDef global;
    global.name = QStringLiteral("GLOBAL");
    global.type = QStringLiteral("select");
    Outbound g{global.name, QStringLiteral("Selector"), Kind::group, {}, global, {}};
    g.members = QStringList{QStringLiteral("DIRECT"), QStringLiteral("REJECT")} + allProxies + groups;
    add(std::move(g));

    // A stored choice is restored only if the group still exists, is a selector and still has that
    // member. Otherwise now() falls back to the group's first member.
    for (auto it = selected.constBegin(); it != selected.constEnd(); ++it) {
        const Outbound *o = find(it.key());
        if (o && o->kind == Kind::group && o->group.type == u"select" && o->members.contains(it.value()))
            _selected.insert(it.key(), it.value());
    }
    // Delay history of names that are gone is dropped.
    for (auto it = _history.begin(); it != _history.end();) {
        it = _index.contains(it.key()) ? std::next(it) : _history.erase(it);
    }
    // Runs last because it needs the finished table and the pruned history: url-test groups get
    // their winner straight from earlier measurements.
    reconsider();
}

// Null for an unknown name. The pointer leads into _items, so it must not be kept across load().
const Outbounds::Outbound *Outbounds::find(const QString &name) const
{
    const auto it = _index.constFind(name);
    return it == _index.constEnd() ? nullptr : &_items[size_t(*it)];
}

QStringList Outbounds::groupNames() const
{
    QStringList out;
    for (const Outbound &o : _items) {
        if (o.kind == Kind::group)
            out << o.name;
    }
    return out;
}

// Empty both for a name that was not tested and for one whose last test failed; alive() tells the
// two apart.
std::optional<int> Outbounds::lastDelay(const QString &name) const
{
    const auto it = _history.constFind(name);
    if (it == _history.constEnd() || it->empty())
        return std::nullopt;
    return it->back().delay;
}

bool Outbounds::alive(const QString &name) const
{
    const auto it = _history.constFind(name);
    // An untested proxy counts as alive until a test says otherwise.
    return it == _history.constEnd() || it->empty() || it->back().delay.has_value();
}

// The member a group uses at present, without side effects. Selector and url-test groups fall back
// to their first member while nothing is chosen. A fallback group takes the first living member in
// list order, or the first one if all are dead. Load-balance and relay groups have no single
// member and give an empty string.
QString Outbounds::now(const Outbound &group) const
{
    const QString &type = group.group.type;
    if (type == u"select")
        return _selected.value(group.name, group.members.value(0));
    if (type == u"url-test")
        return _fastest.value(group.name, group.members.value(0));
    if (type == u"fallback") {
        for (const QString &m : group.members) {
            if (alive(m))
                return m;
        }
        return group.members.value(0);
    }
    return {};
}

// The member for one connection. Load-balance groups choose among living members here; other kinds
// defer to now().
QString Outbounds::pick(const Outbound &group, const QString &key) const
{
    if (group.group.type != u"load-balance")
        return now(group);
    QStringList candidates;
    for (const QString &m : group.members) {
        if (alive(m))
            candidates << m;
    }
    // With every member marked dead, all are tried rather than none.
    if (candidates.isEmpty())
        candidates = group.members;
    // The counter is shared by all round-robin groups. With three candidates a count of 4 gives
    // index 1.
    if (group.group.strategy == u"round-robin")
        return candidates[int(_roundRobin++ % quint64(candidates.size()))];
    // The same key lands on the same member as long as the candidates stay the same; a member
    // dying or coming back can shift keys to others.
    return candidates[int(qHash(key) % uint(candidates.size()))];
}

Route Outbounds::resolve(const QString &name, const QString &balanceKey) const
{
    QStringList dialing;
    return resolveInner(name, balanceKey, 0, dialing);
}

// `dialing` lists the proxies whose dialer is being resolved right now. It catches dialer loops,
// while `depth` catches groups that lead in circles. On failure route.error is set, and callers
// pass it up.
Route Outbounds::resolveInner(const QString &name, const QString &key, int depth, QStringList &dialing) const
{
    Route route;
    if (depth > maxDepth) {
        route.error = QStringLiteral("the groups around %1 lead back to themselves").arg(name);
        return route;
    }
    const Outbound *o = find(name);
    if (!o) {
        route.error = QStringLiteral("proxy %1 not found").arg(name);
        return route;
    }
    switch (o->kind) {
    case Kind::direct:
        route.chains << name;
        return route;
    case Kind::reject:
        route.chains << name;
        route.reject = true;
        return route;
    case Kind::proxy: {
        const QString dialer = textOf(o->definition, "dialer-proxy");
        if (!dialer.isEmpty()) {
            // If A dials through B and B through A, the walk reaches A again while A is still in
            // the list, and A is reported as loopProxy.
            if (dialing.contains(name)) {
                route.error = QStringLiteral("the dialer of %1 leads back to it").arg(name);
                route.loopProxy = name;
                return route;
            }
            dialing << name;
            route = resolveInner(dialer, key, depth + 1, dialing);
            // Taken off again on success and on failure, so another member of a relay may use the
            // same proxy without being taken for a loop.
            dialing.removeLast();
            // A rejecting dialer becomes an error: the proxy cannot be reached, which is not the
            // same as a rule refusing the connection.
            if (!route.error.isEmpty() || route.reject) {
                if (route.reject)
                    route.error = QStringLiteral("the dialer of %1 rejects").arg(name);
                route.reject = false;
                return route;
            }
        }
        Hop hop;
        hop.name = name;
        hop.type = textOf(o->definition, "type").toLower();
        // TLS towards the proxy itself is not spoken here: such a hop cannot be dialed.
        if (o->definition.value("tls", false) == true)
            hop.type += QStringLiteral("+tls");
        hop.server = textOf(o->definition, "server");
        // A missing or non-numeric port becomes 0.
        hop.port = quint16(textOf(o->definition, "port").toUInt());
        hop.username = textOf(o->definition, "username");
        hop.password = textOf(o->definition, "password");
        // Appended after the dialer's hops, so hops are in dialing order: A with dialer B gives
        // [B, A]. The chains name only A and leave the dialer out.
        route.hops.push_back(hop);
        route.chains = QStringList{name};
        return route;
    }
    case Kind::group:
        break;
    }
    // Hops are joined in member order, but chains grow at the front to stay innermost first:
    // members A and B give hops [A, B] and chains [B, A, relay]. The first member that fails or
    // rejects decides the whole relay.
    if (o->group.type == u"relay") {
        QStringList chains;
        for (const QString &member : o->members) {
            Route part = resolveInner(member, key, depth + 1, dialing);
            if (!part.error.isEmpty() || part.reject) {
                part.chains << name;
                return part;
            }
            route.hops.insert(route.hops.end(), part.hops.begin(), part.hops.end());
            chains = part.chains + chains;
        }
        route.chains = chains << name;
        return route;
    }
    const QString member = pick(*o, key);
    route = resolveInner(member, key, depth + 1, dialing);
    // Each group adds its name on the way back, so a chain reads [proxy, inner group, outer
    // group]. resetConnections depends on that order.
    route.chains << name;
    return route;
}

// Changes a selector's member. The returned text is empty unless the request was refused. Choosing
// the member already in use, including the default first one, reports changed as false and stores
// nothing.
Outbounds::ChangeResult Outbounds::select(const QString &groupName, const QString &proxyName)
{
    const Outbound *o = find(groupName);
    if (!o || o->kind != Kind::group)
        return {QStringLiteral("group %1 not found").arg(groupName), false};
    if (o->group.type != u"select")
        return {QStringLiteral("group %1 is not a selector").arg(groupName), false};
    if (!o->members.contains(proxyName))
        return {QStringLiteral("proxy %1 is not in group %2").arg(proxyName, groupName), false};
    if (now(*o) == proxyName)
        return {{}, false};
    _selected.insert(groupName, proxyName);
    return {{}, true};
}

// An empty delayMs records a failed test, which makes the name count as dead until a later test
// succeeds. Unknown names are ignored, so no history builds up for them.
bool Outbounds::recordDelay(const QString &name, std::optional<int> delayMs)
{
    if (!_index.contains(name))
        return false;
    auto &history = _history[name];
    history.push_back({QDateTime::currentDateTimeUtc(), delayMs});
    while (history.size() > historySize)
        history.pop_front();
    return reconsider();
}

// Updates the winner of each url-test group from the latest delays and returns whether picks()
// differs before and after this pass.
bool Outbounds::reconsider()
{
    const QMap<QString, QString> before = picks();
    for (const Outbound &o : _items) {
        if (o.kind != Kind::group || o.group.type != u"url-test")
            continue;
        QString best;
        int bestDelay = 0;
        for (const QString &m : o.members) {
            const std::optional<int> d = lastDelay(m);
            // The strict comparison lets the member listed first win a tie. Members without a
            // delay are passed over.
            if (d && (best.isEmpty() || *d < bestDelay)) {
                best = m;
                bestDelay = *d;
            }
        }
        // No member has a delay, so the earlier choice stands.
        if (best.isEmpty())
            continue;
        const QString current = _fastest.value(o.name);
        const std::optional<int> currentDelay = current.isEmpty() ? std::nullopt : lastDelay(current);
        // Tolerance keeps the current member unless another is clearly faster.
        if (!currentDelay || *currentDelay > bestDelay + o.group.toleranceMs)
            _fastest.insert(o.name, best);
    }
    return picks() != before;
}

// Covers only groups with one present member. Load-balance and relay groups are left out, as there
// is no single choice to compare a connection with.
QMap<QString, QString> Outbounds::picks() const
{
    QMap<QString, QString> out;
    for (const Outbound &o : _items) {
        if (o.kind == Kind::group && o.group.type != u"load-balance" && o.group.type != u"relay")
            out.insert(o.name, now(o));
    }
    return out;
}

// "proxies" maps names to entries, and "all" lists the names in table order, which the object need
// not keep.
Json Outbounds::proxiesJson() const
{
    Json proxies = Json::object();
    Json all = Json::array();
    for (const Outbound &o : _items) {
        Json entry = Json::object();
        entry["name"] = o.name.toStdString();
        entry["type"] = o.coreType.toStdString();
        // Built-ins and groups have no options object, and value() throws on anything but an
        // object.
        entry["udp"] = o.definition.is_object() && o.definition.value("udp", false) == true;
        Json history = Json::array();
        for (const Record &r : _history.value(o.name)) {
            // A failed test is written as delay 0.
            history.push_back({{"time", r.time.toString(Qt::ISODateWithMs).toStdString()}, {"delay", r.delay.value_or(0)}});
        }
        entry["history"] = std::move(history);
        entry["alive"] = alive(o.name);
        if (o.kind == Kind::proxy) {
            const QString dialer = textOf(o.definition, "dialer-proxy");
            if (!dialer.isEmpty())
                entry["dialer-proxy"] = dialer.toStdString();
        }
        if (o.kind == Kind::group) {
            entry["all"] = toJson(o.members);
            entry["now"] = now(o).toStdString();
            entry["hidden"] = o.group.hidden;
            entry["icon"] = o.group.icon.toStdString();
            if (!o.group.url.isEmpty())
                entry["testUrl"] = o.group.url.toStdString();
        }
        proxies[o.name.toStdString()] = std::move(entry);
        all.push_back(o.name.toStdString());
    }
    return {{"proxies", std::move(proxies)}, {"all", std::move(all)}};
}

} // namespace brannock
