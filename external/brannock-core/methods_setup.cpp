// Methods that set the core up: initialisation, loading and updating the
// configuration, reading a configuration back, the listener, the process.

#include "external/brannock-core/args.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/frame_channel.h"
#include "external/brannock-core/listener.h"
#include "external/brannock-core/logger.h"
#include "external/brannock-core/resolver.h"
#include "external/brannock-core/rpc.h"
#include "external/brannock-core/test_switches.h"
#include "external/brannock-core/yaml_json.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace brannock {

namespace {

// Answer text for setupConfig when it is called before initClash.
QString notInitialised()
{
    return QStringLiteral("the core is not initialised");
}

// Loads config.yaml from the home directory and applies it. Arguments of the wrong shape throw; a
// missing initialisation or an unreadable configuration is answered with a text. The core's fields
// are written only after the file has been read, so a broken file leaves the previous selection,
// test URL and certificate setting as they were.
void setup(Core &core, const Json &arguments, const Reply &reply)
{
    const Json &params = args::object(arguments);
    QMap<QString, QString> selected;
    // A missing or null map means no stored selections. Names in it that no longer fit the groups
    // are not refused here; Outbounds::load drops them.
    if (const auto map = params.find("selected-map"); map != params.end() && !map->is_null()) {
        if (!map->is_object())
            throw invalidArguments(QStringLiteral("\"selected-map\" must be an object"));
        for (const auto &[group, proxy] : map->items()) {
            if (!proxy.is_string())
                throw invalidArguments(QStringLiteral("\"selected-map\" must map texts to texts"));
            selected.insert(QString::fromStdString(group), toText(proxy));
        }
    }
    const QString testUrl = args::optionalText(params, "test-url");
    // Lenient, unlike updateConfig: a missing or non-boolean value counts as false.
    const bool skipCertVerify = params.contains("skip-cert-verify") && params["skip-cert-verify"].is_boolean()
                                && params["skip-cert-verify"].get<bool>();
    if (!core.initialised) {
        reply.ok(notInitialised().toStdString());
        return;
    }
    ConfigModel model;
    try {
        model = readConfig(parseYamlFile(QDir(core.homeDir).filePath(QStringLiteral("config.yaml"))), core.homeDir);
    } catch (const YamlError &e) {
        reply.ok(e.what());
        return;
    } catch (const ConfigError &e) {
        reply.ok(e.what());
        return;
    }
    // Replaced as a whole, not merged, and set before apply() so that these values are in place
    // when the new model takes effect.
    core.selectedMap = selected;
    core.testUrl = testUrl;
    core.skipCertVerify = skipCertVerify;
    reply.ok(core.apply(std::move(model)).toStdString());
}

// Changes single settings of the running configuration; a key that is absent leaves its setting
// alone. Keys are handled in the order below and take effect at once, so with mode "direct" and
// mixed-port 70000 the mode has already changed when the port is refused. An empty text is the
// answer when nothing was refused.
void update(Core &core, const Json &arguments, const Reply &reply)
{
    const Json &params = args::object(arguments);
    ConfigModel &config = core.config;
    if (params.contains("mode")) {
        const QString mode = args::text(params, "mode").toLower();
        if (mode != u"rule" && mode != u"global" && mode != u"direct") {
            reply.ok(QStringLiteral("mode %1 is not rule, global or direct").arg(mode).toStdString());
            return;
        }
        config.mode = mode;
        // The router is told separately, besides the value stored in config.
        core.router().setMode(mode);
    }
    if (params.contains("log-level")) {
        config.logLevel = args::text(params, "log-level").toLower();
        core.log().setLevel(logLevelFromText(config.logLevel));
    }
    // The contains() checks here matter: params is const, and reading a missing key of a const
    // nlohmann object with [] is undefined behaviour.
    if (params.contains("ipv6")) {
        config.ipv6 = args::boolean(params["ipv6"], "\"ipv6\"");
        // The hosts are passed again unchanged because configure() takes both settings together.
        core.resolver().configure(config.hosts, config.ipv6);
    }
    if (params.contains("authentication")) {
        core.authentication = args::texts(params, "authentication");
        config.authentication = core.authentication;
    }
    if (params.contains("skip-cert-verify"))
        core.skipCertVerify = args::boolean(params["skip-cert-verify"], "\"skip-cert-verify\"");
    // Merged into the existing map: URLs that are not mentioned stay, entries that are not text
    // are skipped, and keys are stored in lower case.
    if (const auto geox = params.find("geox-url"); geox != params.end() && geox->is_object()) {
        for (const auto &[key, value] : geox->items()) {
            if (value.is_string())
                core.geoxUrl.insert(QString::fromStdString(key).toLower(), toText(value));
        }
    }
    if (params.contains("allow-lan"))
        config.allowLan = args::boolean(params["allow-lan"], "\"allow-lan\"");
    if (params.contains("mixed-port")) {
        const qint64 port = args::integer(params["mixed-port"], "\"mixed-port\"");
        // Port 0 is accepted; the range is checked before the value is narrowed to int.
        if (port < 0 || port > 65535) {
            reply.ok(QStringLiteral("mixed-port %1 is not a port").arg(port).toStdString());
            return;
        }
        config.mixedPort = int(port);
    }
    // Only a request to enable TUN is refused; a tun object with enable false passes.
    if (const auto tun = params.find("tun"); tun != params.end() && tun->is_object()
                                             && tun->value("enable", false) == true) {
        reply.ok("this core cannot open a TUN device");
        return;
    }
    // A running listener is started again so that it takes over the port and LAN setting. If it is
    // stopped, the values just wait in config until startListener reads them.
    if (core.listener().running()) {
        reply.ok(core.listener().start(config.mixedPort, config.allowLan).toStdString());
        return;
    }
    reply.ok("");
}

// The configuration as the core reads it: the rule list is under "rule".
Json readBack(const QString &path)
{
    Json document;
    try {
        document = parseYamlFile(path);
    } catch (const YamlError &e) {
        throw MethodError(QStringLiteral("invalid_config"), QString::fromUtf8(e.what()));
    }
    if (document.is_null())
        return Json::object();
    if (!document.is_object())
        throw MethodError(QStringLiteral("invalid_config"), QStringLiteral("the configuration is not a mapping"));
    Json out = Json::object();
    for (auto &[key, value] : document.items())
        out[key == "rules" ? std::string("rule") : key] = std::move(value);
    return out;
}

// Sends the answer, then ends the process the way `how` says.
void afterAnswer(Core &core, std::function<void()> how)
{
    // The wait gives the answer time to be written: answerDelayMs plus 20 ms, so a setting of 100
    // waits 120. Because core is the timer's context object, nothing fires if core is destroyed
    // first.
    QTimer::singleShot(core.switches.answerDelayMs + 20, &core, [&core, how] {
        // Flushed before `how` runs, because abort() ends the process without letting the event
        // loop write what is still queued.
        core.channel().flush();
        how();
    });
}

} // namespace

void registerSetupMethods(Dispatcher &d, Core &core)
{
    d.add("initClash", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString home = args::text(params, "home-dir");
        const qint64 version = args::integer(params, "version", 0);
        // The path must be absolute, and the directory is created if needed. Nothing in core
        // changes unless all three checks pass, so a refused call keeps an earlier initialisation.
        if (home.isEmpty() || !QDir::isAbsolutePath(home) || !QDir().mkpath(home)) {
            reply.ok(false);
            return;
        }
        core.homeDir = QDir::cleanPath(home);
        core.version = version;
        core.initialised = true;
        reply.ok(true);
    });
    d.add("getIsInit", [&core](const Json &, const Reply &reply) { reply.ok(core.initialised); });
    d.add("setupConfig", [&core](const Json &arguments, const Reply &reply) { setup(core, arguments, reply); });
    d.add("updateConfig", [&core](const Json &arguments, const Reply &reply) { update(core, arguments, reply); });
    d.add("getConfig", [](const Json &arguments, const Reply &reply) { reply.ok(readBack(args::text(arguments))); });
    d.add("startListener", [&core](const Json &, const Reply &reply) {
        // Needs an applied configuration, because port and LAN setting come from it. The caller
        // gets only true or false; the reason goes to standard error.
        const QString refusal = core.configured
                                    ? core.listener().start(core.config.mixedPort, core.config.allowLan)
                                    : QStringLiteral("no configuration has been set up yet");
        // On standard error too: the app shows it in its own log, also while
        // it does not stream the core's.
        if (!refusal.isEmpty())
            std::fprintf(stderr, "brannock: no listener started: %s\n", qPrintable(refusal));
        reply.ok(refusal.isEmpty());
    });
    d.add("stopListener", [&core](const Json &, const Reply &reply) {
        core.listener().stop();
        reply.ok(true);
    });
    d.add("clearEffect", [&core](const Json &arguments, const Reply &reply) {
        // The id is a number, so the removed folder is a direct child of profiles/providers: 7
        // means profiles/providers/7 under the home directory.
        const qint64 id = args::integer(arguments, "the profile id");
        if (id < 0)
            throw invalidArguments(QStringLiteral("the profile id must not be negative"));
        // Without initialisation there is no home directory to look in, and the answer is the same
        // empty text as after a removal. A folder that does not exist is no error either.
        if (core.initialised) {
            QDir folder(QDir(core.homeDir).filePath(QStringLiteral("profiles/providers/") + QString::number(id)));
            if (folder.exists() && !folder.removeRecursively()) {
                reply.ok(QStringLiteral("cannot remove %1").arg(folder.path()).toStdString());
                return;
            }
        }
        reply.ok("");
    });
    // Answers first and aborts later, so the caller sees a reply before the process dies.
    d.add("crash", [&core](const Json &, const Reply &reply) {
        reply.ok(true);
        afterAnswer(core, [] { std::abort(); });
    });
    d.add("shutdown", [&core](const Json &, const Reply &reply) {
        reply.ok(true);
        // core.shutdown() runs while the event loop is still alive; exit(0) then only asks that
        // loop to end.
        afterAnswer(core, [&core] {
            core.shutdown();
            QCoreApplication::exit(0);
        });
    });
    // These names are registered so that a caller gets a clear "unsupported" error. Capturing the
    // pointer is enough, as it points to a string literal that outlives the loop.
    for (const char *method : {"probe", "updateDns"}) {
        d.add(method, [method](const Json &, const Reply &) {
            throw MethodError(QStringLiteral("unsupported"),
                              QStringLiteral("%1 is not supported by this core").arg(QString::fromLatin1(method)));
        });
    }
}

} // namespace brannock
