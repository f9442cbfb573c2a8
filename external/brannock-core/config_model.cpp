/*
 * Turns a parsed configuration document into a ConfigModel and stops with a ConfigError at the
 * first fault found. readConfig runs one reader per section, and each fills its own part of the
 * model. Proxies and groups share one set of names, which makes a name unique across both.
 * References between sections are checked at the end, because a group may name another group that
 * comes later in the list. How a missing or mistyped value is treated depends on the small
 * helpers: some refuse it, others fall back silently.
 */
#include "external/brannock-core/config_model.h"

#include "external/brannock-core/args.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace brannock {

namespace {

// Marked noreturn, which lets intOf end in a call to this without a return value.
[[noreturn]] void fail(const QString &message)
{
    throw ConfigError(message.toStdString());
}

// Keys are in lower case, as coreTypeName lowers its argument before the lookup. The table holds
// proxy and group types together, so a new group type must be added to isGroupType as well;
// otherwise checkProxy would accept it as a proxy.
const QHash<QString, QString> &typeNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("direct"), QStringLiteral("Direct")},
        {QStringLiteral("reject"), QStringLiteral("Reject")},
        {QStringLiteral("http"), QStringLiteral("Http")},
        {QStringLiteral("socks5"), QStringLiteral("Socks5")},
        {QStringLiteral("ss"), QStringLiteral("Shadowsocks")},
        {QStringLiteral("ssr"), QStringLiteral("ShadowsocksR")},
        {QStringLiteral("vmess"), QStringLiteral("Vmess")},
        {QStringLiteral("vless"), QStringLiteral("Vless")},
        {QStringLiteral("trojan"), QStringLiteral("Trojan")},
        {QStringLiteral("snell"), QStringLiteral("Snell")},
        {QStringLiteral("hysteria"), QStringLiteral("Hysteria")},
        {QStringLiteral("hysteria2"), QStringLiteral("Hysteria2")},
        {QStringLiteral("tuic"), QStringLiteral("Tuic")},
        {QStringLiteral("wireguard"), QStringLiteral("WireGuard")},
        {QStringLiteral("ssh"), QStringLiteral("Ssh")},
        {QStringLiteral("anytls"), QStringLiteral("AnyTLS")},
        {QStringLiteral("mieru"), QStringLiteral("Mieru")},
        {QStringLiteral("select"), QStringLiteral("Selector")},
        {QStringLiteral("url-test"), QStringLiteral("URLTest")},
        {QStringLiteral("fallback"), QStringLiteral("Fallback")},
        {QStringLiteral("load-balance"), QStringLiteral("LoadBalance")},
        {QStringLiteral("relay"), QStringLiteral("Relay")},
    };
    return names;
}

// Lenient reader: a YAML scalar may arrive as a number or a bool where text is meant, so 443 gives
// "443" and true gives "true". A list or a mapping gives empty text, just like a missing key, and
// callers that need a value therefore report it as missing.
QString textOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return toText(*found);
    if (found->is_number() || found->is_boolean())
        return QString::fromStdString(found->dump());
    return {};
}

// The fallback covers only a missing key or null. A number in quotes is accepted, so "7890" gives
// 7890, but "78x" and the float 5.0 run through to the failure at the end. Ranges are left to the
// caller.
int intOf(const Json &object, const char *key, int fallback, const QString &where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (found->is_number_integer())
        return found->get<int>();
    if (found->is_string()) {
        bool ok = false;
        const int v = toText(*found).toInt(&ok);
        if (ok)
            return v;
    }
    fail(QStringLiteral("%1: \"%2\" must be an integer").arg(where, QString::fromLatin1(key)));
}

// Never fails: anything but a real bool, even the text "true", gives the fallback.
bool boolOf(const Json &object, const char *key, bool fallback = false)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// A missing list is an empty one. Numbers are taken as their text, so an unquoted 123 in a list of
// names works, while a bool, a null or a nested value refuses the whole list.
QStringList textListOf(const Json &object, const char *key, const QString &where)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_array())
        fail(QStringLiteral("%1: \"%2\" must be a list").arg(where, QString::fromLatin1(key)));
    QStringList out;
    for (const Json &item : *found) {
        if (item.is_string())
            out << toText(item);
        else if (item.is_number())
            out << QString::fromStdString(item.dump());
        else
            fail(QStringLiteral("%1: \"%2\" must hold texts").arg(where, QString::fromLatin1(key)));
    }
    return out;
}

// Cleaning resolves ".." by text alone, without touching the disk. With the home /srv/core, "../x"
// becomes /srv/x, which the prefix test in readProviders can then refuse.
QString absolutePath(const QString &path, const QString &homeDir)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(homeDir).filePath(path));
}

void readListener(const Json &doc, ConfigModel &m)
{
    m.mixedPort = intOf(doc, "mixed-port", 0, QStringLiteral("mixed-port"));
    // 0 is in range and is also what a document without the key gets.
    if (m.mixedPort < 0 || m.mixedPort > 65535)
        fail(QStringLiteral("mixed-port %1 is not a port").arg(m.mixedPort));
    m.allowLan = boolOf(doc, "allow-lan");
    m.ipv6 = boolOf(doc, "ipv6");
    const QString mode = textOf(doc, "mode").toLower();
    // A missing or empty mode leaves the model's own default in place; log-level below works the
    // same way.
    if (!mode.isEmpty()) {
        if (mode != u"rule" && mode != u"global" && mode != u"direct")
            fail(QStringLiteral("mode %1 is not rule, global or direct").arg(mode));
        m.mode = mode;
    }
    const QString level = textOf(doc, "log-level").toLower();
    if (!level.isEmpty()) {
        static const QSet<QString> levels{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"),
                                          QStringLiteral("error"), QStringLiteral("silent")};
        if (!levels.contains(level))
            fail(QStringLiteral("log-level %1 is unknown").arg(level));
        m.logLevel = level;
    }
    m.authentication = textListOf(doc, "authentication", QStringLiteral("authentication"));
    for (const QString &entry : m.authentication) {
        // The message does not quote the entry, so no part of a password gets into an error text.
        if (!entry.contains(u':'))
            fail(QStringLiteral("authentication entry without \":\""));
    }
    m.skipAuthPrefixes = textListOf(doc, "skip-auth-prefixes", QStringLiteral("skip-auth-prefixes"));
    for (const QString &prefix : m.skipAuthPrefixes) {
        // One bad prefix refuses the configuration, so a mistyped one cannot be dropped unnoticed.
        if (!parseCidr(prefix))
            fail(QStringLiteral("skip-auth-prefixes: %1 is not a CIDR").arg(prefix));
    }
    m.globalUa = textOf(doc, "global-ua");
}

void readHosts(const Json &doc, ConfigModel &m)
{
    const auto hosts = doc.find("hosts");
    if (hosts == doc.end() || hosts->is_null())
        return;
    if (!hosts->is_object())
        fail(QStringLiteral("hosts must be a mapping"));
    for (const auto &[name, value] : hosts->items()) {
        QStringList targets;
        if (value.is_string())
            targets << toText(value);
        else if (value.is_array())
            targets = textListOf(*hosts, name.c_str(), QStringLiteral("hosts"));
        else
            fail(QStringLiteral("hosts: %1 must map to text or a list").arg(QString::fromStdString(name)));
        // Keys are stored in lower case, so a lookup has to lower the host name first.
        m.hosts.insert(QString::fromStdString(name).toLower(), targets);
    }
}

// Unlike the other sections, a wrong kind is not an error here: anything but a mapping is ignored,
// and so is each entry that is not text.
void readGeoxUrl(const Json &doc, ConfigModel &m)
{
    const auto geox = doc.find("geox-url");
    if (geox == doc.end() || !geox->is_object())
        return;
    for (const auto &[key, value] : geox->items()) {
        if (value.is_string())
            m.geoxUrl.insert(QString::fromStdString(key).toLower(), toText(value));
    }
}

// Serves both provider sections; the flag marks the entries as rule providers and turns on the
// checks of behavior and format. Every provider lands in the one list of the model, where
// checkReferences separates them again by that flag.
void readProviders(const Json &doc, const char *section, bool rules, const QString &homeDir, ConfigModel &m)
{
    const auto found = doc.find(section);
    if (found == doc.end() || found->is_null())
        return;
    const QString sectionName = QString::fromLatin1(section);
    if (!found->is_object())
        fail(QStringLiteral("%1 must be a mapping").arg(sectionName));
    for (const auto &[name, value] : found->items()) {
        const QString where = sectionName + u' ' + QString::fromStdString(name);
        if (!value.is_object())
            fail(where + QStringLiteral(": must be a mapping"));
        ProviderDef p;
        p.name = QString::fromStdString(name);
        p.rules = rules;
        // The vehicle decides which keys are needed: http a url, file a path, inline only a
        // payload, which may be missing.
        p.vehicle = textOf(value, "type").toLower();
        p.url = textOf(value, "url");
        p.intervalSeconds = intOf(value, "interval", 0, where);
        p.filter = textOf(value, "filter");
        if (p.vehicle == u"http") {
            // Any text is taken, as the real core takes it: templates ship a
            // placeholder here. Only http and https are ever fetched; any
            // other address fails to load and the provider stays empty.
            if (p.url.trimmed().isEmpty())
                fail(where + QStringLiteral(": an http provider needs a url"));
        } else if (p.vehicle == u"inline") {
            // A missing payload counts as an empty list, but one written as null stays null and is
            // refused on the next line.
            p.payload = value.value("payload", Json::array());
            if (!p.payload.is_array())
                fail(where + QStringLiteral(": payload must be a list"));
        } else if (p.vehicle != u"file") {
            fail(where + QStringLiteral(": type must be http, file or inline"));
        }
        const QString path = textOf(value, "path");
        if (p.vehicle != u"inline") {
            // Only a file provider must name its path; an http one without it gets a default below
            // the providers folder, taken from its name.
            if (path.isEmpty() && p.vehicle == u"file")
                fail(where + QStringLiteral(": a file provider needs a path"));
            p.path = path.isEmpty() ? QDir(homeDir).filePath(QStringLiteral("providers/") + p.name)
                                    : absolutePath(path, homeDir);
            // Providers write their files: they stay inside the home folder.
            const QString home = QDir::cleanPath(homeDir) + u'/';
            // The slash at the end of the home prefix matters: without it /srv/core2/a.yaml would
            // count as lying inside /srv/core.
            if (!p.path.startsWith(home))
                fail(where + QStringLiteral(": path %1 is outside the home folder").arg(path));
        }
        if (rules) {
            // Behavior has no default and must be given, whereas a missing format means yaml.
            p.behavior = textOf(value, "behavior").toLower();
            if (p.behavior != u"domain" && p.behavior != u"ipcidr" && p.behavior != u"classical")
                fail(where + QStringLiteral(": behavior must be domain, ipcidr or classical"));
            p.format = textOf(value, "format").toLower();
            if (p.format.isEmpty())
                p.format = QStringLiteral("yaml");
            if (p.format != u"yaml" && p.format != u"text" && p.format != u"mrs")
                fail(where + QStringLiteral(": format must be yaml, text or mrs"));
        }
        m.providers.push_back(std::move(p));
    }
}

// Runs before readGroups and fills the names that one checks against. Positions in the messages
// count from 0, so the third proxy is reported as proxy 2.
void readProxies(const Json &doc, ConfigModel &m, QSet<QString> &names)
{
    const auto found = doc.find("proxies");
    if (found == doc.end() || found->is_null())
        return;
    if (!found->is_array())
        fail(QStringLiteral("proxies must be a list"));
    int index = 0;
    for (const Json &proxy : *found) {
        // Comes before the fields are picked out below, because the lookup by key on a constant
        // object requires the key to exist.
        const QString problem = checkProxy(proxy);
        if (!problem.isEmpty())
            fail(QStringLiteral("proxy %1: %2").arg(index).arg(problem));
        // The whole mapping is kept as the options too; checkReferences later reads dialer-proxy
        // from it.
        ProxyDef def{toText(proxy["name"]), toText(proxy["type"]).toLower(), proxy};
        if (names.contains(def.name))
            fail(QStringLiteral("proxy %1: the name %2 is used twice").arg(index).arg(def.name));
        names.insert(def.name);
        m.proxies.push_back(std::move(def));
        ++index;
    }
}

// Needs the names that readProxies collected and adds its own. Members are only stored here, not
// looked up, since a group may list one that is defined further down.
void readGroups(const Json &doc, ConfigModel &m, QSet<QString> &names)
{
    const auto found = doc.find("proxy-groups");
    if (found == doc.end() || found->is_null())
        return;
    if (!found->is_array())
        fail(QStringLiteral("proxy-groups must be a list"));
    int index = 0;
    for (const Json &g : *found) {
        // Messages use the position until the name is known and the name from then on.
        QString where = QStringLiteral("proxy group %1").arg(index++);
        if (!g.is_object())
            fail(where + QStringLiteral(": must be a mapping"));
        GroupDef def;
        def.name = textOf(g, "name");
        if (def.name.isEmpty())
            fail(where + QStringLiteral(": missing name"));
        where = QStringLiteral("proxy group ") + def.name;
        def.type = textOf(g, "type").toLower();
        if (!isGroupType(def.type))
            fail(where + QStringLiteral(": unsupported group type %1").arg(textOf(g, "type")));
        // A proxy "HK" and a group "HK" would make a rule's target ambiguous, so both kinds draw
        // on the same set. For proxies, checkProxy has already refused the built-in names.
        if (names.contains(def.name) || builtinOutbounds().contains(def.name))
            fail(where + QStringLiteral(": the name is already used"));
        names.insert(def.name);
        def.proxies = textListOf(g, "proxies", where);
        def.use = textListOf(g, "use", where);
        def.url = textOf(g, "url");
        def.intervalSeconds = intOf(g, "interval", 0, where);
        def.toleranceMs = intOf(g, "tolerance", 0, where);
        // Without a value the timeout is 5000 ms, while interval and tolerance start at 0.
        def.timeoutMs = intOf(g, "timeout", 5000, where);
        def.filter = textOf(g, "filter");
        def.excludeFilter = textOf(g, "exclude-filter");
        def.strategy = textOf(g, "strategy");
        // Either key is enough, and the model does not record which one was set.
        def.includeAll = boolOf(g, "include-all") || boolOf(g, "include-all-proxies");
        def.hidden = boolOf(g, "hidden");
        def.icon = textOf(g, "icon");
        for (const QString &pattern : {def.filter, def.excludeFilter}) {
            // Compiled only to find a bad pattern while loading, with the group's name at hand;
            // the model keeps the text.
            if (!pattern.isEmpty() && !QRegularExpression(pattern).isValid())
                fail(where + QStringLiteral(": invalid filter %1").arg(pattern));
        }
        // A group must have at least one source of members: its own list, a provider or an
        // include-all key. Whether the named ones exist is settled in checkReferences.
        if (def.proxies.isEmpty() && def.use.isEmpty() && !def.includeAll)
            fail(where + QStringLiteral(": has no proxies and uses no provider"));
        m.groups.push_back(std::move(def));
    }
}

// Rules are appended in the order of the document, which checkReferences relies on when it reports
// a rule by its position.
void readRules(const Json &doc, ConfigModel &m)
{
    const auto found = doc.find("rules");
    if (found == doc.end() || found->is_null())
        return;
    if (!found->is_array())
        fail(QStringLiteral("rules must be a list"));
    int index = 0;
    for (const Json &line : *found) {
        if (!line.is_string())
            fail(QStringLiteral("rule %1 is not text").arg(index));
        // parseRule knows nothing of the list around it, so its error is caught and raised again
        // as a ConfigError with the rule's position and full text.
        try {
            m.rules.push_back(parseRule(toText(line)));
        } catch (const RuleError &e) {
            fail(QStringLiteral("rule %1 [%2]: %3").arg(index).arg(toText(line), QString::fromUtf8(e.what())));
        }
        ++index;
    }
}

// Must run after all the readers, since it needs the complete set of names and providers. It
// changes nothing in the model and stops at the first name that leads nowhere.
void checkReferences(const ConfigModel &m, const QSet<QString> &names)
{
    // Two sets, as the sections are separate name spaces: a group's use list must not be satisfied
    // by a rule provider of the same name, nor a RULE-SET by a proxy provider.
    QSet<QString> proxyProviders;
    QSet<QString> ruleProviders;
    for (const ProviderDef &p : m.providers)
        (p.rules ? ruleProviders : proxyProviders).insert(p.name);
    // The built-in names are never put into the set, so they have to be asked for separately;
    // without that a rule with the target DIRECT would fail.
    const auto known = [&](const QString &n) { return names.contains(n) || builtinOutbounds().contains(n); };
    for (const GroupDef &g : m.groups) {
        for (const QString &member : g.proxies) {
            if (!known(member))
                fail(QStringLiteral("proxy group %1: proxy %2 not found").arg(g.name, member));
        }
        for (const QString &provider : g.use) {
            if (!proxyProviders.contains(provider))
                fail(QStringLiteral("proxy group %1: proxy provider %2 not found").arg(g.name, provider));
        }
    }
    for (const ProxyDef &p : m.proxies) {
        // The dialer may be another proxy, a group or a built-in name, as the shared set covers
        // them all.
        const QString dialer = textOf(p.options, "dialer-proxy");
        if (!dialer.isEmpty() && !known(dialer))
            fail(QStringLiteral("proxy %1: dialer-proxy %2 not found").arg(p.name, dialer));
    }
    int index = 0;
    for (const Rule &r : m.rules) {
        if (!known(r.target))
            fail(QStringLiteral("rule %1 [%2]: proxy %3 not found").arg(index).arg(r.line, r.target));
        // Only for RULE-SET is the payload the name of a provider; other types skip this test.
        if (r.type == u"RULE-SET" && !ruleProviders.contains(r.payload))
            fail(QStringLiteral("rule %1 [%2]: rule provider %3 not found").arg(index).arg(r.line, r.payload));
        ++index;
    }
}

} // namespace

// Reserved names that rules and groups may use without defining them. They are compared with case,
// so a proxy called "DIRECT" is refused while one called "direct" is not.
const QStringList &builtinOutbounds()
{
    static const QStringList names{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                   QStringLiteral("PASS"), QStringLiteral("COMPATIBLE"), QStringLiteral("GLOBAL")};
    return names;
}

// Gives empty text for an unknown type, which checkProxy uses as its test for unsupported ones.
QString coreTypeName(const QString &configType)
{
    return typeNames().value(configType.toLower());
}

bool isGroupType(const QString &configType)
{
    const QString t = configType.toLower();
    return t == u"select" || t == u"url-test" || t == u"fallback" || t == u"load-balance" || t == u"relay";
}

// Returns the problem as text, or empty text when the proxy is accepted, so a caller can test a
// single proxy without catching anything. The name is checked first because the later messages
// quote it.
QString checkProxy(const Json &proxy)
{
    if (!proxy.is_object())
        return QStringLiteral("a proxy must be a mapping");
    const QString name = textOf(proxy, "name");
    if (name.isEmpty())
        return QStringLiteral("missing name");
    if (builtinOutbounds().contains(name))
        return QStringLiteral("%1 is a built-in name").arg(name);
    const QString type = textOf(proxy, "type").toLower();
    if (type.isEmpty())
        return QStringLiteral("%1: missing type").arg(name);
    // The table also knows the group types, hence the second test: "select" has a core name but is
    // no proxy.
    if (coreTypeName(type).isEmpty() || isGroupType(type))
        return QStringLiteral("%1: unsupported proxy type %2").arg(name, type);
    // These two connect to no server, so none of the address checks below apply.
    if (type == u"direct" || type == u"reject")
        return {};
    if (textOf(proxy, "server").isEmpty())
        return QStringLiteral("%1: missing server").arg(name);
    // Port 0 is taken: subscriptions list information entries (traffic
    // left, expiry) as proxies on port 0, which only fail when dialled.
    bool ok = false;
    // Reading through text takes both 443 and "443". A missing port gives empty text, which toInt
    // refuses, and so does 443.5.
    const int port = textOf(proxy, "port").toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return QStringLiteral("%1: missing or invalid port").arg(name);
    // Gives the message for a missing key or empty text if it is there, so its result can be
    // returned directly as the answer of checkProxy.
    const auto need = [&](const char *key) -> QString {
        return textOf(proxy, key).isEmpty() ? QStringLiteral("%1: missing %2").arg(name, QString::fromLatin1(key))
                                            : QString();
    };
    if (type == u"ss") {
        // Two keys are needed here, so the first result is returned only if it holds a problem;
        // the cipher is reported before the password.
        if (QString e = need("cipher"); !e.isEmpty())
            return e;
        return need("password");
    }
    if (type == u"vmess" || type == u"vless")
        return need("uuid");
    if (type == u"trojan" || type == u"hysteria2" || type == u"snell")
        return need(type == u"snell" ? "psk" : "password");
    // Types without a rule of their own, such as http or wireguard, pass with just a name, a
    // server and a port; their other options are not looked at here.
    return {};
}

ConfigModel readConfig(const Json &document, const QString &homeDir)
{
    // An empty file is the configuration of all defaults, as the app sends
    // when there is no profile.
    if (document.is_null())
        return readConfig(Json::object(), homeDir);
    if (!document.is_object())
        fail(QStringLiteral("the configuration is not a mapping"));
    ConfigModel m;
    readListener(document, m);
    readHosts(document, m);
    readGeoxUrl(document, m);
    readProviders(document, "proxy-providers", false, homeDir, m);
    readProviders(document, "rule-providers", true, homeDir, m);
    // Passed through both readers in this order, so a clash between a proxy and a group is
    // reported against the group.
    QSet<QString> names;
    readProxies(document, m, names);
    readGroups(document, m, names);
    readRules(document, m);
    checkReferences(m, names);
    return m;
}

} // namespace brannock
