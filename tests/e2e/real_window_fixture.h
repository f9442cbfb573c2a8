#pragma once

// What the real-window tests share: the installed test build run on a
// desktop of the test's own, the local servers it is pointed at (the origin
// of subscriptions and lookups, an upstream proxy), the readings a person
// makes of the screen, and the steps every run begins with (the consent read
// to its end and agreed to).

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/e2e/paced_server.h"
#include "tests/e2e/tunnel_proxy.h"
#include "tests/e2e/x_desktop.h"
#include "tests/support/reserved_port.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace realwindowtest {

using e2e::waitUntil;
using nlohmann::json;
using userroadtest::XDesktop;
using userroadtest::XWindow;

// Each shard of the test installs into a folder of its own: shards run at
// the same time.
#ifndef LARKMOOR_E2E_INSTALL_FOLDER
#define LARKMOOR_E2E_INSTALL_FOLDER "/e2e-window-install"
#endif
inline QString installedProgram()
{
    static const QString program = e2e::installTestBuild(QStringLiteral(LARKMOOR_BUILD_DIR LARKMOOR_E2E_INSTALL_FOLDER)
                                                         + qEnvironmentVariable("GTEST_SHARD_INDEX"));
    return program;
}

class Program final : public e2e::ControlledProgram
{
public:
    explicit Program(const QProcessEnvironment &environment, const QStringList &arguments = {},
                     const QString &program = installedProgram())
        : ControlledProgram(program, environment, arguments)
    {
    }

    [[nodiscard]] std::optional<QRect> shown(const char *name) { return control.shownRect(QLatin1String(name)); }
    [[nodiscard]] std::optional<QRect> settled(const char *name) { return control.settledRect(QLatin1String(name)); }
    [[nodiscard]] bool enabled(const char *name)
    {
        return control.value({{"command", "geometry"}, {"name", name}}).value("enabled", false);
    }
    // The texts the widget of this object name shows (its card's title and
    // value, say).
    [[nodiscard]] QStringList texts(const char *name)
    {
        QStringList texts;
        for (const json &text : control.value({{"command", "geometry"}, {"name", name}}).value("texts", json::array()))
            texts.append(QString::fromStdString(text.get<std::string>()));
        return texts;
    }
    // A painted proxy card ("<group>.<proxy>") or group header, as the
    // test control answers it; an empty object when none is shown.
    [[nodiscard]] json card(const char *id) { return painted({{"command", "geometry"}, {"card", id}}); }
    [[nodiscard]] json header(const char *group) { return painted({{"command", "geometry"}, {"header", group}}); }
    [[nodiscard]] json painted(const json &request)
    {
        const json answer = control.value(request);
        return answer.is_object() ? answer : json::object();
    }
    [[nodiscard]] std::optional<QRect> menuItem(const char *label)
    {
        const json answer = control.value({{"command", "geometry"}, {"menuItem", label}});
        if (!answer.is_object())
            return std::nullopt;
        return rectOf(answer);
    }
    [[nodiscard]] static QRect rectOf(const json &answer)
    {
        return QRect(answer.value("x", 0), answer.value("y", 0), answer.value("width", 0), answer.value("height", 0));
    }
};

inline const QByteArray pageBody = "a page fetched through the proxy\n";
// The outbound address the local lookup reports (a documentation address).
inline const QByteArray lookedUpAddress = "203.0.113.7";
// Enough for the speed chart to rise well above its least peak.
constexpr int bulkBytes = 1024 * 1024;
// The proxies of the large group: more rows than any screen holds.
constexpr int manyProxies = 600;
// The colour of the served icon "web.png", which nothing else on the
// screen has.
constexpr QRgb webIconColour = 0xffe000e0;

// The share of `region`'s pixels that are light (lightness above 160 of 255).
inline double lightShare(const QImage &image, const QRect &region)
{
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty())
        return 0;
    qsizetype light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += image.pixelColor(x, y).lightness() > 160 ? 1 : 0;
    return double(light) / double(area.width() * area.height());
}

// The pixels of `region` in the dark theme's error colour, a light red
// whose green and blue are alike, or in its blend with the card under the
// text's edges (the warning colour is amber, with little blue; the success
// colour is green; the theme's other text is grey or violet).
inline int errorColoured(const QImage &image, const QRect &region)
{
    const QRect area = region.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 120 && c.red() - c.green() > 35 && std::abs(c.green() - c.blue()) < 30 ? 1 : 0;
        }
    }
    return count;
}

// The download speed of a speed text ("↑ 1KB/s   ↓ 192KB/s") in bytes per
// second; -1 when it has none.
inline double downloadSpeedIn(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("↓\\s*([0-9]+(?:\\.[0-9]+)?)\\s*(B|KB|MB|GB|TB)/s"));
    const QRegularExpressionMatch match = figure.match(text);
    if (!match.hasMatch())
        return -1;
    const QStringList units{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
                            QStringLiteral("TB")};
    return match.captured(1).toDouble() * std::pow(1024.0, double(units.indexOf(match.captured(2))));
}

// The share of the pixels of `a` that `b` does not show within a pixel of
// the same place (in colour within 48 per channel): text drawn again one
// pixel off, by another editor, still reads the same.
inline double unmatchedShare(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return 1;
    const auto near = [](QRgb x, QRgb y) {
        return std::abs(qRed(x) - qRed(y)) <= 48 && std::abs(qGreen(x) - qGreen(y)) <= 48
               && std::abs(qBlue(x) - qBlue(y)) <= 48;
    };
    qint64 unmatched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.rect().contains(x + dx, y + dy) && near(a.pixel(x, y), b.pixel(x + dx, y + dy));
            unmatched += found ? 0 : 1;
        }
    }
    return double(unmatched) / double(qint64(a.width()) * a.height());
}

// How long a still screen stays the same at the least. Five pictures in a
// row once spanned 120 ms, as each reading of the screen took about 20 ms;
// the readings are cheap now, and a program that paints its menu's entrance
// a frame every few tens of milliseconds would look still between two
// frames. On two busy cores an unoptimised program took longer than 120 ms
// over one frame of a page's slide.
constexpr qint64 stillMs = 250;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QStringList missing = XDesktop::missingPrograms();
        if (!missing.isEmpty())
            GTEST_SKIP() << "the real window needs a desktop; not installed: " << missing.join(u' ').toStdString()
                         << " (scripts/install-deps.sh installs them)";
        ASSERT_FALSE(installedProgram().isEmpty()) << "cmake --install of the test build failed";
        ASSERT_TRUE(_home.isValid());
        QProcessEnvironment env;
        ASSERT_TRUE(e2e::prepareDesktopHome(_home.path(), env));

        _origin.setHandler([this](const ReceivedRequest &request) { return serve(request); });
        ASSERT_TRUE(_origin.start());
        _mixedPort = testenv::reservedPort();
        ASSERT_NE(_mixedPort, 0);
        ASSERT_TRUE(_upstream.listen(QHostAddress::LocalHost, 0));
        // The outbound-IP lookups and the IP-reputation services are asked
        // here: the trace answers first, the other lookups are never reached.
        json lookups = json::object();
        for (const char *service :
             {"ipSb", "ipInfoIo", "ipWhoIs", "ipApi", "geoJs", "countryIs", "ipQuery", "identMe"})
            lookups[service] = _origin.url(QStringLiteral("/lookup/") + QLatin1String(service)).toStdString();
        lookups["cdnTrace"] = _origin.url(QStringLiteral("/trace")).toStdString();
        const std::string origin = _origin.url(QString()).toStdString();
        json hosts = json::object();
        for (const char *service : {"identMe", "ipApiCom", "ipQuery", "ipLocate", "proxyCheck", "ipApiIs"})
            hosts[service] = origin;
        _settings = {
            {"patchClashConfig", {{"mixed-port", _mixedPort}}},
            {"lookupEndpoints", {{"outboundIpUrls", lookups}, {"ipQualityHosts", hosts}}},
            {"appSettingProps",
             {{"autoCheckUpdate", false},
              {"dashboardWidgets",
               {"networkSpeed", "trafficUsage", "connections", "runTime", "intranetIp", "networkDetection"}}}}};
        ASSERT_TRUE(savePreferences());

        QString why;
        ASSERT_TRUE(_desktop.start(env, why)) << why.toStdString();
        _env = _desktop.environment();
        const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        _shots = userroadtest::StepShots(&_desktop, QStringLiteral(LARKMOOR_BUILD_DIR "/screenshots/e2e/real_window/") + test);
    }

    // The settings document the next start reads: `_settings`, no consent
    // given yet.
    bool savePreferences()
    {
        const json store = {{"config", _settings.dump()}, {"version", 1}};
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::WriteOnly))
            return false;
        preferences.write(QByteArray::fromStdString(store.dump()));
        return preferences.flush();
    }

    TestReply serve(const ReceivedRequest &request)
    {
        TestReply reply;
        if (request.target == "/sub") {
            reply.body = QByteArrayLiteral("proxies:\n"
                                           "  - name: here\n"
                                           "    type: socks5\n"
                                           "    server: 127.0.0.1\n"
                                           "    port: 1\n"
                                           "proxy-groups:\n"
                                           "  - name: Proxy\n"
                                           "    type: select\n"
                                           "    proxies: [DIRECT, here]\n"
                                           "rules:\n"
                                           "  - MATCH,DIRECT\n");
            reply.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=window.yaml")));
        } else if (request.target == "/subs") {
            // A subscription labelled "subs" with one proxy per region.
            reply.body = QByteArrayLiteral("proxies:\n"
                                           "  - {name: hk-1, type: socks5, server: 127.0.0.1, port: 1}\n"
                                           "  - {name: us-1, type: socks5, server: 127.0.0.1, port: 1}\n"
                                           "rules:\n"
                                           "  - MATCH,DIRECT\n");
            reply.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=subs")));
        } else if (request.target == "/sub-age") {
            reply.body = _encrypted;
        } else if (request.target == "/picks") {
            reply.body = pickedSubscription();
            reply.headers = {{"Content-Disposition", "attachment; filename=picks.yaml"},
                             {"subscription-userinfo",
                              "upload=536870912; download=1073741824; total=107374182400; expire=0"}};
        } else if (request.target == "/second") {
            reply.body = QByteArrayLiteral("proxy-groups:\n"
                                           "  - name: Second\n"
                                           "    type: select\n"
                                           "    proxies: [DIRECT]\n"
                                           "rules:\n"
                                           "  - MATCH,DIRECT\n");
            reply.headers = {{"Content-Disposition", "attachment; filename=second.yaml"}};
        } else if (request.target == "/dead") {
            reply.body = deadUpstreamSubscription();
            reply.headers = {{"Content-Disposition", "attachment; filename=dead.yaml"}};
        } else if (request.target == "/many") {
            reply.body = manyProxiesSubscription();
            reply.headers = {{"Content-Disposition", "attachment; filename=many.yaml"}};
        } else if (request.target == "/custom-import") {
            reply.body = customImport();
        } else if (request.target == "/icons.json") {
            // An icon set of one icon, "web", for the group form's icon row.
            const json index = {{"name", "Test icons"},
                                {"icons", {{{"name", "web"}, {"url", webIconUrl().toStdString()}}}}};
            reply.body = QByteArray::fromStdString(index.dump());
        } else if (request.target == "/web.png") {
            reply.body = webIcon();
            reply.headers = {{"Content-Type", "image/png"}};
        } else if (request.target == "/generate_204") {
            reply.status = 204;
        } else if (request.target == "/trace") {
            reply.body = "ip=" + lookedUpAddress + "\nloc=NL\n";
        } else if (request.target == "/page") {
            reply.body = pageBody;
        } else if (request.target == "/bulk") {
            reply.body = QByteArray(bulkBytes, 'x');
        } else {
            reply.status = 404;
        }
        return reply;
    }

    // A subscription whose group "Proxy" offers DIRECT and "up", the test's
    // own HTTP proxy, and is tested against this server.
    [[nodiscard]] QByteArray pickedSubscription() const
    {
        return e2e::upstreamSubscription(_upstream.serverPort(), _origin.url(QStringLiteral("/generate_204")));
    }

    // What "Import from URL" of the custom-profile editor reads: "up", the
    // test's own HTTP proxy, in a group that every request matches.
    [[nodiscard]] QByteArray customImport() const
    {
        return QStringLiteral("proxies:\n"
                              "  - {name: up, type: http, server: 127.0.0.1, port: %1}\n"
                              "proxy-groups:\n"
                              "  - {name: Through, type: select, proxies: [up]}\n"
                              "rules:\n"
                              "  - MATCH,Through\n")
            .arg(_upstream.serverPort())
            .toUtf8();
    }

    [[nodiscard]] QString webIconUrl() const { return _origin.url(QStringLiteral("/web.png")); }
    // The icon "web": a square of one colour that nothing else on the
    // screen has, so that where it shows can be read from a picture.
    static QByteArray webIcon()
    {
        QImage square(64, 64, QImage::Format_RGB32);
        square.fill(webIconColour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square.save(&buffer, "PNG");
        return png;
    }

    // A group "Proxy" of "dead", an HTTP proxy on a port where nothing
    // listens, and DIRECT, tested against this server.
    [[nodiscard]] QByteArray deadUpstreamSubscription() const
    {
        const int closed = QUrl(TestHttpServer::closedUrl(QStringLiteral("/"))).port();
        return QStringLiteral("proxies:\n"
                              "  - name: dead\n"
                              "    type: http\n"
                              "    server: 127.0.0.1\n"
                              "    port: %1\n"
                              "proxy-groups:\n"
                              "  - name: Proxy\n"
                              "    type: select\n"
                              "    proxies: [dead, DIRECT]\n"
                              "    url: %2\n"
                              "rules:\n"
                              "  - MATCH,DIRECT\n")
            .arg(QString::number(closed), _origin.url(QStringLiteral("/generate_204")))
            .toUtf8();
    }

    // One select group "Many" of 600 proxies (as large as a real
    // subscription's); the traffic goes DIRECT.
    [[nodiscard]] static QByteArray manyProxiesSubscription()
    {
        QByteArray yaml = "proxies:\n";
        QByteArray names;
        for (int index = 1; index <= manyProxies; ++index) {
            const QByteArray name = "node-" + QByteArray::number(index).rightJustified(3, '0');
            yaml += "  - {name: " + name + ", type: socks5, server: 127.0.0.1, port: 1}\n";
            names += (names.isEmpty() ? "" : ", ") + name;
        }
        yaml += "proxy-groups:\n  - name: Many\n    type: select\n    proxies: [" + names + "]\nrules:\n  - MATCH,DIRECT\n";
        return yaml;
    }

    // An age key of the test's own and the subscription encrypted to it in
    // age's armoured form, both by the age tools.
    bool encryptSubscription()
    {
        const QString key = _home.path() + QStringLiteral("/age.key");
        const QString plain = _home.path() + QStringLiteral("/sub.yaml");
        const QString sealed = _home.path() + QStringLiteral("/sub.age");
        QProcess keygen;
        keygen.start(QStringLiteral("age-keygen"), {QStringLiteral("-o"), key});
        if (!waitUntil([&] { return keygen.state() == QProcess::NotRunning; }) || keygen.exitCode() != 0)
            return false;
        QFile keyFile(key);
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        QString recipient;
        for (const QByteArray &line : keyFile.readAll().split('\n')) {
            if (line.startsWith("# public key: "))
                recipient = QString::fromLatin1(line.mid(14)).trimmed();
            else if (line.startsWith("AGE-SECRET-KEY-"))
                _ageSecret = QString::fromLatin1(line).trimmed();
        }
        QFile plainFile(plain);
        if (recipient.isEmpty() || _ageSecret.isEmpty() || !plainFile.open(QIODevice::WriteOnly))
            return false;
        plainFile.write(serve(ReceivedRequest{.target = "/sub"}).body);
        plainFile.close();
        QProcess age;
        age.start(QStringLiteral("age"),
                  {QStringLiteral("-a"), QStringLiteral("-r"), recipient, QStringLiteral("-o"), sealed, plain});
        if (!waitUntil([&] { return age.state() == QProcess::NotRunning; }) || age.exitCode() != 0)
            return false;
        QFile sealedFile(sealed);
        if (!sealedFile.open(QIODevice::ReadOnly))
            return false;
        _encrypted = sealedFile.readAll();
        return _encrypted.startsWith("-----BEGIN AGE ENCRYPTED FILE-----");
    }

    // A session bus of the test's own (it starts no service by itself) with
    // gnome-keyring's Secret Service unlocked by a throwaway password, for
    // the runs that keep secrets; `_env` then points at it. False and why
    // when it does not come up.
    bool startKeyring(QString &why) { return startSessionBus(why) && startSecretService(why); }

    // A session bus of the test's own; `_env` then points at it. It starts
    // nothing by itself, or, with `services`, the services described in that
    // folder when they are first asked for (with the environment `_env`
    // has now).
    bool startSessionBus(QString &why, const QString &services = QString())
    {
        const QString config = _home.path() + QStringLiteral("/session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString serviceDir =
            services.isEmpty() ? QString() : QStringLiteral("<servicedir>%1</servicedir>").arg(services);
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>%2"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(_home.path(), serviceDir)
                       .toUtf8());
        file.close();
        _bus.setProcessEnvironment(_env);
        _bus.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        QByteArray address;
        if (!waitUntil([&] {
                address += _bus.readAllStandardOutput();
                return address.contains('\n') || _bus.state() == QProcess::NotRunning;
            }) || !address.contains('\n')) {
            why = QStringLiteral("dbus-daemon gave no address");
            return false;
        }
        _env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address.trimmed()));
        return true;
    }

    // gnome-keyring's Secret Service, unlocked by a throwaway password, on
    // the session bus `_env` points at.
    bool startSecretService(QString &why)
    {
        _keyring.setProcessEnvironment(_env);
        _keyring.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
        _keyring.write("a throwaway password\n");
        _keyring.closeWriteChannel();
        // The daemon makes its keyring after it starts: wait until the
        // default collection is there and unlocked.
        const bool ready = waitUntil([&] {
            QProcess ask;
            ask.setProcessEnvironment(_env);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                       QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                       QStringLiteral("string:org.freedesktop.Secret.Collection"), QStringLiteral("string:Locked")});
            return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean false");
        });
        if (!ready)
            why = QStringLiteral("gnome-keyring-daemon did not unlock its keyring");
        return ready;
    }

    void TearDown() override
    {
        for (QProcess *process : {&_keyring, &_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    [[nodiscard]] QString dataDir() const { return _home.path() + QStringLiteral("/.local/share/Larkmoor"); }

    QImage step(const char *name) { return _shots.save(name); }

    [[nodiscard]] std::optional<XWindow> mainWindow(Program &program) const { return _desktop.mainWindowOf(program.pid()); }

    // The screen once nothing moves on it (the same picture five times in a
    // row, over at least `stillMs`): a click during a page's motion may be
    // the motion's to ignore. A blinking caret is no motion. With a region,
    // only what moves there counts: the page's busy bar runs while a
    // question of the task waits.
    QImage stillScreen(const std::optional<QRect> &region = std::nullopt)
    {
        QImage last = _desktop.screen();
        const QRect area = region.value_or(last.rect());
        QRect moving;
        int same = 0;
        QElapsedTimer unchanged;
        unchanged.start();
        const bool still = waitUntil([&] {
            QImage now = _desktop.screen();
            moving = e2e::changedBox(last, now, area);
            same = e2e::caretSized(moving) ? same + 1 : 0;
            if (same == 0)
                unchanged.restart();
            // The frame before goes back to the desktop's pool here.
            last = std::move(now);
            return same >= 4 && unchanged.elapsed() >= stillMs;
        });
        // Not a failure (the step's own checks decide), but a wait this long
        // is worth seeing: it is most of a slow run.
        if (!still)
            std::fprintf(stderr, "the screen kept moving in %d,%d %dx%d for the whole wait\n", moving.x(), moving.y(),
                         moving.width(), moving.height());
        return last;
    }

    // Waits until `region` of the screen differs from `before` in more than
    // a sliver of its pixels, as the step must make it.
    bool screenChanges(const QImage &before, const QRect &region)
    {
        return waitUntil([&] { return e2e::changedShare(before, _desktop.screen(), region) > 0.01; });
    }
    // The same for a card whose only change is a figure of its value line.
    bool figureChanges(const QImage &before, const QRect &card)
    {
        return waitUntil([&] { return e2e::changedShare(before, _desktop.screen(), card) > 0; });
    }

    // `path` of the origin fetched with curl through the mixed port; its
    // body, or the error.
    QByteArray fetchThroughProxy(const char *path)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("30"),
                                            QStringLiteral("-x"), QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                                            _origin.url(QLatin1String(path))});
        // The local server answers on this event loop: wait on it, not in curl.
        if (!waitUntil([&] { return curl.state() == QProcess::NotRunning; }))
            return "curl did not end";
        return curl.exitCode() == 0 ? curl.readAllStandardOutput() : curl.readAllStandardError();
    }

    // Waits for the question whose button is labelled `button` to show (the
    // window changing from `before`), saves its picture as `name` and
    // clicks the button.
    void answerQuestion(Program &app, const QImage &before, const QRect &window, const char *button, const char *name)
    {
        const QString label = QLatin1String(button);
        ASSERT_TRUE(app.waitFor([&] { return app.control.shownRect(label, true).has_value(); }))
            << "no question with " << button << "\n" << app.output().right(3000).constData();
        ASSERT_TRUE(screenChanges(before, window));
        stillScreen();
        step(name);
        const std::optional<QRect> rect = app.control.settledRect(label, true);
        ASSERT_TRUE(rect);
        ASSERT_TRUE(_desktop.click(rect->center()));
    }

    // The place of the row labelled `label` once the wheel over `at` has
    // brought it up (at most twelve turns of three notches). A row not shown
    // yet is looked for without waiting: a settled place waits for it.
    std::optional<QRect> wheelToRow(Program &app, const char *label, QPoint at)
    {
        const QString name = QString::fromUtf8(label);
        for (int turn = 0; turn < 12 && !app.control.shownRect(name, true); ++turn) {
            if (!_desktop.wheel(at, 3))
                break;
            stillScreen();
        }
        return app.control.settledRect(name, true);
    }

    // A click at the centre of `at` on a still screen, as a person makes it;
    // then `done` must come to hold and `region` differ from the screen
    // before the click, and the settled screen is saved as step `name`.
    // Empty, or what went wrong.
    std::string clickUntil(Program &app, const std::optional<QRect> &at, const QRect &region, const char *name,
                           const std::function<bool()> &done)
    {
        const std::string step_ = std::string(" (step ") + name + ")";
        if (!at)
            return "nothing to click" + step_;
        // What the click is meant for, asked before the wait for a still
        // screen: a list that fills in meanwhile may move it, and a person
        // looks again before clicking.
        const QPoint meant = at->center();
        const json target = app.control.value(
            {{"command", "widgetAt"}, {"x", at->x()}, {"y", at->y()}, {"width", at->width()}, {"height", at->height()}});
        const QImage before = stillScreen();
        QPoint point = meant;
        std::string moved;
        if (target.is_object()) {
            const QPoint offset = meant - QPoint(target.value("x", 0), target.value("y", 0));
            const json now = app.control.value(
                {{"command", "held"}, {"id", target.value("id", 0)}, {"dx", offset.x()}, {"dy", offset.y()}});
            const QString label = QString::fromStdString(target.value("label", std::string()));
            if (now.value("gone", false) && !label.isEmpty()) {
                // Built again: the same control is found by its name.
                const std::optional<QRect> again = app.control.settledRect(label, true);
                if (!again)
                    return "the target " + label.toStdString() + " went before the click" + step_;
                point = again->center();
                moved = " (built again before the click)";
            } else if (now.is_object() && !now.value("gone", true) && now.value("visible", false)) {
                point = QPoint(now.value("x", 0), now.value("y", 0)) + offset;
                if (point != meant)
                    moved = " (moved before the click)";
            }
        }
        if (!moved.empty())
            std::fprintf(stderr, "clickUntil%s: the target%s\n", step_.c_str(), moved.c_str());
        if (!_desktop.click(point))
            return "the click did not reach the display" + step_;
        if (!app.waitFor(done)) {
            // The screen the click was lost on, for the one who reads the failure.
            step((std::string(name) + "-not-taken").c_str());
            return "the click did not take effect" + step_ + moved + " at " + std::to_string(point.x()) + ","
                   + std::to_string(point.y()) + " (meant for " + target.dump() + ")\n"
                   + app.output().right(3000).toStdString();
        }
        if (!screenChanges(before, region))
            return "the screen stayed the same" + step_;
        stillScreen();
        step(name);
        return {};
    }

    // The first start's consent, read to its end with the wheel and agreed
    // to with a click; the home page and the core follow.
    void agreeOnFirstStart(Program &app)
    {
        std::optional<XWindow> window;
        ASSERT_TRUE(app.waitFor([&] { return (window = mainWindow(app)).has_value(); }))
            << "no main window\n" << app.output().constData();
        const std::optional<QRect> agree = app.settled("disclaimerAgree");
        ASSERT_TRUE(agree) << "no consent page\n" << app.output().constData();
        const std::optional<QRect> list = app.settled("disclaimerBody");
        ASSERT_TRUE(list);
        // Painted: more than the blank of a window not drawn yet.
        ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), *list) > 8; }));
        // The page has arrived: a click during its entrance is not the page's.
        stillScreen();
        const QImage top = step("consent");
        EXPECT_TRUE(app.coresSeen().isEmpty()) << "the core started before consent";
        EXPECT_FALSE(app.enabled("disclaimerAgree"));

        // A click on Agree before the end does nothing.
        ASSERT_TRUE(_desktop.click(agree->center()));
        EXPECT_TRUE(app.shown("disclaimerAgree").has_value());
        EXPECT_FALSE(app.enabled("disclaimerAgree"));
        EXPECT_EQ(app.control.read("acceptedDisclaimerVersion"), 0);

        // Wheel steps over the list until Agree takes input.
        ASSERT_TRUE(app.waitFor([&] { return app.enabled("disclaimerAgree") || !_desktop.wheel(list->center(), 3); }))
            << "the wheel did not reach the end of the statement";
        ASSERT_TRUE(screenChanges(top, *list)) << "the list did not move";
        stillScreen();
        const QImage end = step("consent-end");
        EXPECT_GT(e2e::changedShare(top, end, *agree), 0.05) << "Agree looks the same enabled";
        EXPECT_TRUE(app.coresSeen().isEmpty());

        ASSERT_TRUE(_desktop.click(app.settled("disclaimerAgree")->center()));
        ASSERT_TRUE(app.waitFor([&] { return app.control.read("coreStatus") == "connected"; }))
            << app.output().constData();
        ASSERT_TRUE(app.waitFor([&] { return app.shown("Dashboard").has_value() && !app.shown("disclaimerAgree"); }))
            << "no home page with its sidebar after Agree";
        EXPECT_EQ(app.control.read("acceptedDisclaimerVersion"), 1);
        EXPECT_EQ(app.control.read("currentPageLabel"), "dashboard");
        ASSERT_TRUE(screenChanges(end, window->rect));
        step("home");
    }

    // The program's icon in the tray, once the tray has embedded it.
    [[nodiscard]] std::optional<XWindow> trayIcon(Program &program) const
    {
        const std::optional<XWindow> tray = _desktop.trayWindow();
        for (const XWindow &window : _desktop.windowsOf(program.pid())) {
            if (tray && window.viewable && _desktop.isInside(window.id, tray->id))
                return window;
        }
        return std::nullopt;
    }

    // The program's open menus (mapped popup windows), top first.
    [[nodiscard]] QList<XWindow> openMenus(Program &program) const
    {
        QList<XWindow> menus;
        for (const XWindow &window : _desktop.windowsOf(program.pid())) {
            if (window.viewable && window.overrideRedirect && window.rect.height() > 40)
                menus.append(window);
        }
        return menus;
    }

    // The main window once the window manager has done placing it: the same
    // place in five readings 50 ms apart.
    [[nodiscard]] std::optional<XWindow> settledMainWindow(Program &program)
    {
        std::optional<XWindow> last;
        int same = 0;
        const bool settled = program.waitFor([&] {
            const std::optional<XWindow> now = mainWindow(program);
            same = now && last && now->rect == last->rect ? same + 1 : 0;
            last = now;
            if (same < 4)
                e2e::waitUntil([] { return false; }, 50);
            return same >= 4;
        });
        return settled ? last : std::nullopt;
    }

    // The request to the test's own server on `port`, as the program holds
    // it, or an empty object.
    static json requestTo(Program &app, quint16 port)
    {
        for (const json &request : app.control.read("requests")) {
            const json metadata = request.is_object() ? request.value("metadata", json::object()) : json();
            if (metadata.is_object() && metadata.value("destinationPort", std::string()) == std::to_string(port))
                return request;
        }
        return json::object();
    }

    json _settings;
    QTemporaryDir _home{QDir::tempPath() + QStringLiteral("/lm-real-window-XXXXXX")};
    XDesktop _desktop;
    QProcessEnvironment _env;
    TestHttpServer _origin;
    e2e::TunnelProxy _upstream{"/generate_204"};
    quint16 _mixedPort = 0;
    QByteArray _encrypted;
    QString _ageSecret;
    QProcess _bus;
    QProcess _keyring;
    userroadtest::StepShots _shots;
};

// The group of this name as the core reports it, or null.
inline json groupNamed(Program &app, const char *name)
{
    for (const json &group : app.control.read("groups"))
        if (group.value("name", std::string()) == name)
            return group;
    return json();
}

} // namespace realwindowtest
