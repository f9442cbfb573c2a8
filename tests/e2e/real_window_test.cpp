// The installed test build as a new user meets it, through its real window
// on a virtual X screen of 1280 x 800 x 24 (Xvfb, with openbox and a tray):
// the statement of terms first, then the home page with its sidebar, a
// profile, the proxy started from its button, the page switches and the
// narrow dock, the window closed and shown again, the ordered exit. Input
// goes only through the X server's test input (xdotool: pointer moves,
// clicks, wheel steps, keys); the test-control socket reads state and tells
// where a widget is, so the clicks land where a person would click. A
// picture of the screen is saved for every step under the build tree
// (screenshots/e2e/real_window/<test>/), and a step that must change the
// screen fails when the region it concerns stayed the same.
//
// A new step is one more call of `step()` with its picture; what the
// dashboard's cards show joins the checks of the running step as they land.

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/e2e/paced_server.h"
#include "tests/e2e/tunnel_proxy.h"
#include "tests/e2e/x_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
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
QString installedProgram()
{
    static const QString program = e2e::installTestBuild(QStringLiteral(LARKMOOR_BUILD_DIR "/e2e-window-install")
                                                         + qEnvironmentVariable("GTEST_SHARD_INDEX"));
    return program;
}

class Program final : public e2e::ControlledProgram
{
public:
    explicit Program(const QProcessEnvironment &environment, const QStringList &arguments = {})
        : ControlledProgram(installedProgram(), environment, arguments)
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

const QByteArray pageBody = "a page fetched through the proxy\n";
// The outbound address the local lookup reports (a documentation address).
const QByteArray lookedUpAddress = "203.0.113.7";
// Enough for the speed chart to rise well above its least peak.
constexpr int bulkBytes = 1024 * 1024;
// The proxies of the large group: more rows than any screen holds.
constexpr int manyProxies = 600;

// The share of `region`'s pixels that are light (lightness above 160 of 255).
double lightShare(const QImage &image, const QRect &region)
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
int errorColoured(const QImage &image, const QRect &region)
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
double downloadSpeedIn(const QString &text)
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
double unmatchedShare(const QImage &a, const QImage &b)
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

double median(std::vector<double> values)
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
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        _mixedPort = probe.serverPort();
        probe.close();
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
    bool startKeyring(QString &why)
    {
        const QString config = _home.path() + QStringLiteral("/session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(_home.path())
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
    // row): a click during a page's motion may be the motion's to ignore.
    QImage stillScreen()
    {
        QImage last = _desktop.screen();
        int same = 0;
        waitUntil([&] {
            const QImage now = _desktop.screen();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 4;
        });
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
        const QImage before = stillScreen();
        if (!_desktop.click(at->center()))
            return "the click did not reach the display" + step_;
        if (!app.waitFor(done))
            return "the click did not take effect" + step_ + "\n" + app.output().right(3000).toStdString();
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

TEST_F(RealWindow, exitOnTheConsentPageLeavesWithoutEverStartingTheCore)
{
    Program app(_env);
    ASSERT_TRUE(app.waitFor([&] { return mainWindow(app).has_value(); })) << app.output().constData();
    const std::optional<QRect> exit = app.settled("disclaimerExit");
    ASSERT_TRUE(exit) << "no consent page\n" << app.output().constData();
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), *exit) > 2; }));
    // The page has arrived: a click during its entrance is not the page's.
    stillScreen();
    step("consent");
    ASSERT_TRUE(_desktop.click(exit->center()));
    ASSERT_TRUE(app.waitForExit()) << "Exit did not end the program\n" << app.output().constData();
    step("exited");
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
    EXPECT_TRUE(app.coresSeen().isEmpty());
    EXPECT_FALSE(app.output().contains("start-up step startCore")) << app.output().constData();
    EXPECT_TRUE(app.leftInSession().isEmpty());
    // The settings were saved on the way out, still without consent.
    QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const json store = json::parse(preferences.readAll().toStdString());
    const json config = json::parse(store["config"].get<std::string>());
    EXPECT_EQ(config["appSettingProps"].value("acceptedDisclaimerVersion", 0), 0);
    EXPECT_EQ(config["patchClashConfig"]["mixed-port"], _mixedPort);
}

TEST_F(RealWindow, firstStartProfileProxyPagesCloseAndOrderedExit)
{
    auto app = std::make_unique<Program>(_env);
    agreeOnFirstStart(*app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(*app);
    ASSERT_TRUE(window);
    const QSet<qint64> cores = app->coresSeen();
    ASSERT_EQ(cores.size(), 1);

    // A subscription served here becomes the current profile.
    QImage before = _desktop.screen();
    const QString error = app->control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentProfile").is_object(); }));
    EXPECT_EQ(app->control.read("currentProfile")["label"], "window.yaml");
    stillScreen();
    step("profile");

    // Adding it went to the profiles page; once there, a sidebar destination
    // shows its page and Dashboard brings the dashboard back.
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "profiles"; }))
        << app->control.read("currentPageLabel").dump();
    const std::optional<QRect> proxies = app->settled("Proxies");
    ASSERT_TRUE(proxies) << "no Proxies destination in the sidebar";
    before = stillScreen();
    ASSERT_TRUE(_desktop.click(proxies->center()));
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "proxies"; }))
        << "the click on Proxies did not change the page";
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("proxies");
    before = stillScreen();
    ASSERT_TRUE(_desktop.click(app->settled("Dashboard")->center()));
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("currentPageLabel") == "dashboard"; }));
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("dashboard");

    // A window 500 wide shows the floating dock instead of the sidebar, with
    // the start button on the dashboard.
    before = stillScreen();
    ASSERT_TRUE(_desktop.resize(window->id, QSize(500, 760)));
    std::optional<QRect> start;
    ASSERT_TRUE(app->waitFor([&] { return !app->shown("Dashboard") && app->shown("startButton").has_value(); }))
        << "no dock with the start button in the narrow window";
    start = app->settled("startButton");
    ASSERT_TRUE(start);
    window = mainWindow(*app);
    ASSERT_TRUE(screenChanges(before, window->rect));
    step("narrow");
    // The window is dark (the default theme), and so is the dock's pill
    // under its light labels.
    const std::optional<QRect> dock = app->shown("navigationDock");
    ASSERT_TRUE(dock) << "no navigation dock";
    EXPECT_LT(lightShare(_desktop.screen(), *dock), 0.25) << "the dock's pill is light in the dark window";
    before = stillScreen();

    // The start button starts proxying: the mixed port carries a page.
    const QStringList idleSpeed = app->texts("networkSpeed");
    ASSERT_TRUE(_desktop.click(start->center()));
    ASSERT_TRUE(app->waitFor([&] { return !app->control.read("runTime").is_null(); })) << app->output().constData();
    ASSERT_TRUE(screenChanges(before, *start)) << "the start button looks the same running";
    EXPECT_EQ(fetchThroughProxy("/page"), pageBody);
    EXPECT_TRUE(app->waitFor([&] {
        const json traffic = app->control.read("totalTraffic");
        return traffic.value("up", 0) > 0 && traffic.value("down", 0) > 0;
    })) << app->control.read("totalTraffic").dump();

    // The dashboard's cards show what runs: from the picture before the
    // start, the speed card has drawn its non-zero samples and the usage
    // card its totals.
    EXPECT_EQ(fetchThroughProxy("/bulk").size(), bulkBytes);
    for (const char *card : {"networkSpeed", "trafficUsage"}) {
        const std::optional<QRect> rect = app->shown(card);
        ASSERT_TRUE(rect) << card << " is not on the dashboard";
        // Any changed pixel: on a loaded machine the chart may still be
        // rising when the wait ends, so a share of the card is not asked.
        EXPECT_TRUE(figureChanges(before, *rect)) << card << " looks as it did before any traffic";
    }
    EXPECT_TRUE(app->waitFor([&] { return app->texts("networkSpeed") != idleSpeed; }))
        << "the speed reads " << idleSpeed.join(u'|').toStdString() << " with traffic flowing";

    // A connection held open through the mixed port counts among the live
    // ones while it lasts, and the count goes back when it ends.
    const std::optional<QRect> connections = app->shown("connections");
    ASSERT_TRUE(connections) << "no live-connections card";
    {
        QTcpSocket held;
        held.connectToHost(QHostAddress::LocalHost, _mixedPort);
        const int originPort = QUrl(_origin.url(QStringLiteral("/"))).port();
        const QByteArray target = QStringLiteral("127.0.0.1:%1").arg(originPort).toLatin1();
        const std::string port = "\"destinationPort\":\"" + std::to_string(originPort) + '"';
        held.write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
        QByteArray reply;
        ASSERT_TRUE(waitUntil([&] {
            reply += held.readAll();
            return reply.contains("\r\n\r\n") || held.state() == QAbstractSocket::UnconnectedState;
        }));
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.constData();
        EXPECT_TRUE(app->waitFor([&] {
            for (const json &request : app->control.read("requests")) {
                if (request.dump().find(port) != std::string::npos)
                    return true;
            }
            return false;
        })) << "the held connection is not among the requests: " << app->control.read("requests").dump();
        EXPECT_TRUE(figureChanges(before, *connections)) << "the live connections stay at none while one is open";
        EXPECT_TRUE(app->waitFor([&] { return app->texts("connections").contains(QStringLiteral("1")); }))
            << app->texts("connections").join(u'|').toStdString();
        step("connection-held");
    }
    EXPECT_TRUE(waitUntil([&] { return e2e::changedShare(before, _desktop.screen(), *connections) == 0; }))
        << "the live connections do not go back when the held one ends";
    EXPECT_TRUE(app->texts("connections").contains(QStringLiteral("0")))
        << app->texts("connections").join(u'|').toStdString();

    // The run time counts, in its cell and on its card; the intranet IP
    // card has stopped loading and shows its value.
    const std::optional<QRect> runTime = app->shown("runTime");
    ASSERT_TRUE(runTime) << "no run-time card";
    const qint64 ran = app->control.read("runTime").get<qint64>();
    const QImage counted = _desktop.screen();
    EXPECT_TRUE(app->waitFor([&] { return app->control.read("runTime").get<qint64>() > ran; }));
    EXPECT_TRUE(figureChanges(counted, *runTime)) << "the run time on its card stands still";
    const std::optional<QRect> address = app->shown("intranetIp");
    ASSERT_TRUE(address) << "no intranet-IP card";
    QImage last = _desktop.screen();
    int same = 0;
    EXPECT_TRUE(waitUntil([&] {
        const QImage now = _desktop.screen();
        same = e2e::changedShare(last, now, *address) == 0 ? same + 1 : 0;
        last = now;
        return same >= 20;
    })) << "the intranet IP card keeps moving (still loading)";
    EXPECT_GT(e2e::coloursIn(last, *address), 8) << "the intranet IP card shows no value";
    const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    EXPECT_TRUE(app->waitFor([&] { return !app->texts("intranetIp").filter(ipv4).isEmpty(); }))
        << app->texts("intranetIp").join(u'|').toStdString();
    // Network detection shows the address the local lookup answered through
    // the core.
    ASSERT_TRUE(app->shown("networkDetection")) << "no network-detection card";
    EXPECT_TRUE(app->waitFor(
        [&] { return app->texts("networkDetection").contains(QString::fromLatin1(lookedUpAddress)); }))
        << app->texts("networkDetection").join(u'|').toStdString();
    EXPECT_TRUE(std::any_of(_origin.requests().begin(), _origin.requests().end(),
                            [](const ReceivedRequest &r) { return r.target == "/trace"; }));
    step("running");

    // A click on the core-status button asks whether to restart the core;
    // Cancel leaves the core as it was.
    const std::optional<QRect> coreStatus = app->settled("coreStatus");
    ASSERT_TRUE(coreStatus) << "no core-status button on the dashboard";
    before = _desktop.screen();
    ASSERT_TRUE(_desktop.click(coreStatus->center()));
    answerQuestion(*app, before, window->rect, "Cancel", "restart-question");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(app->waitFor([&] { return !app->control.shownRect(QStringLiteral("Cancel"), true); }))
        << "Cancel left the question open";
    EXPECT_EQ(app->control.read("coreStatus"), "connected");
    EXPECT_EQ(app->coresSeen(), cores) << "Cancel restarted the core";
    for (const qint64 core : cores)
        EXPECT_TRUE(e2e::alive(core));
    stillScreen();
    step("restart-cancelled");

    // Ctrl+W hides the window; a second start shows it again and leaves
    // with 0.
    // A click on the title bar focuses the window first, as the window
    // manager hands keys to the window it knows as focused.
    const std::optional<userroadtest::FrameExtents> frame = _desktop.frameExtents(window->id);
    if (frame && frame->top > 0)
        ASSERT_TRUE(_desktop.click(QPoint(window->rect.center().x(), window->rect.top() - int(frame->top) / 2)));
    ASSERT_TRUE(app->waitFor([&] { return _desktop.activeWindow() == window->id; })) << "the window has no focus";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+w")));
    ASSERT_TRUE(app->waitFor([&] { return !mainWindow(*app); })) << "Ctrl+W left the window";
    step("hidden");
    EXPECT_TRUE(app->running());
    {
        e2e::Program second(installedProgram(), _env);
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
    }
    ASSERT_TRUE(app->waitFor([&] { return mainWindow(*app).has_value(); })) << "the second start did not show it";
    window = mainWindow(*app);
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), window->rect) > 8; }));
    step("shown-again");

    // A second start with a profile link asks "Add profile" in this window;
    // a click on Confirm adds that profile.
    before = stillScreen();
    {
        const QString link = QStringLiteral("clash://install-config?url=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(_origin.url(QStringLiteral("/sub"))));
        e2e::Program second(installedProgram(), _env, {link});
        ASSERT_TRUE(second.waitForExit()) << second.output().constData();
        EXPECT_EQ(second.exitCode(), 0) << second.output().constData();
        EXPECT_TRUE(second.coresSeen().isEmpty());
    }
    answerQuestion(*app, before, window->rect, "Confirm", "add-profile");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(app->waitFor([&] { return app->control.read("profiles").size() == 2; }))
        << app->control.read("profiles").dump();
    EXPECT_FALSE(app->control.shownRect(QStringLiteral("Confirm"), true));
    step("profile-added");

    // SIGTERM: the ordered exit, code 0; the core ended and reaped with it.
    ::kill(pid_t(app->pid()), SIGTERM);
    ASSERT_TRUE(app->waitForExit());
    EXPECT_EQ(app->exitCode(), 0) << app->output().constData();
    for (const qint64 core : cores)
        EXPECT_TRUE(waitUntil([&] { return !e2e::alive(core); })) << "the core " << core << " outlived the program";
    EXPECT_TRUE(app->leftInSession().isEmpty());
    step("terminated");
    app.reset();

    QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const json store = json::parse(preferences.readAll().toStdString());
    const json config = json::parse(store["config"].get<std::string>());
    EXPECT_EQ(config["appSettingProps"]["acceptedDisclaimerVersion"], 1);
    EXPECT_EQ(config["patchClashConfig"]["mixed-port"], _mixedPort);
    EXPECT_FALSE(config["currentProfileId"].is_null());

    // The next start shows the home page without the consent page.
    Program again(_env);
    ASSERT_TRUE(again.waitFor([&] { return again.control.read("init") == true; })) << again.output().constData();
    ASSERT_TRUE(again.waitFor([&] { return again.shown("startButton") || again.shown("Dashboard"); }))
        << "no home page on the second start";
    EXPECT_FALSE(again.shown("disclaimerAgree"));
    std::optional<XWindow> shown;
    ASSERT_TRUE(again.waitFor([&] { return (shown = mainWindow(again)).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), shown->rect) > 8; }));
    step("second-start");
    ::kill(pid_t(again.pid()), SIGTERM);
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.exitCode(), 0);
}

// An age-encrypted subscription (made with the age tools) asks for its key
// in the real dialog; the key typed on the keyboard decrypts it, and the
// profile is added with its key kept in the Secret Service.
TEST_F(RealWindow, anAgeEncryptedSubscriptionAsksForItsKeyInTheRealDialog)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "age", "age-keygen"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    ASSERT_TRUE(encryptSubscription());
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);

    QImage before = stillScreen();
    e2e::ControlClient caller(app.control.path(), [&] { return app.running(); });
    ASSERT_TRUE(caller.send({{"command", "call"},
                             {"action", "addProfileFromLink"},
                             {"arguments", {_origin.url(QStringLiteral("/sub-age")).toStdString()}}}));
    ASSERT_TRUE(app.waitFor([&] { return app.control.shownRect(QStringLiteral("Age secret key"), true).has_value(); }))
        << "no question for the age key\n" << app.output().constData();
    ASSERT_TRUE(screenChanges(before, window->rect));
    before = stillScreen();
    step("age-key");
    const std::optional<QRect> field = app.control.settledRect(QStringLiteral("Age secret key"), true);
    ASSERT_TRUE(field);
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.type(_ageSecret));
    ASSERT_TRUE(screenChanges(before, *field)) << "the typed key does not show";
    stillScreen();
    step("age-key-typed");
    const std::optional<QRect> submit = app.control.settledRect(QStringLiteral("Submit"), true);
    ASSERT_TRUE(submit);
    ASSERT_TRUE(_desktop.click(submit->center()));
    const std::optional<json> added = caller.answer();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->value("ok", false)) << added->dump();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 1; }))
        << app.output().right(3000).constData();
    EXPECT_EQ(app.control.read("currentProfile")["url"], _origin.url(QStringLiteral("/sub-age")).toStdString());
    EXPECT_FALSE(app.control.shownRect(QStringLiteral("Submit"), true));
    stillScreen();
    step("age-profile-added");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

// The group of this name as the core reports it, or null.
json groupNamed(Program &app, const char *name)
{
    for (const json &group : app.control.read("groups"))
        if (group.value("name", std::string()) == name)
            return group;
    return json();
}

// What a user does with profiles and proxies: a subscription added through
// the Link row of "Add profile" by typing its link into the real dialog, its
// card with the traffic its server reports, a second profile made current by
// a click on its card and the first one again; then on the Proxies page a
// click on a card of a Selector group, the delay test from its button, and
// the switch to the list in the settings sheet, which keeps the selection.
TEST_F(RealWindow, profilesAddedAndPickedThenAProxyChosenTestedAndListed)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };

    // The Profiles destination shows the empty page, whose button opens
    // "Add profile"; its Link row asks in the real dialog.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile", [&] { return shown("Link"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("Link"), whole, "link-dialog", [&] { return shown("Submit"); }), "");

    // The link typed there adds the subscription, which becomes the current
    // profile; its card reads the traffic of the subscription-userinfo
    // header: 0.5 GiB up and 1 GiB down of 100 GiB.
    const std::optional<QRect> field = labelled("Link");
    ASSERT_TRUE(field);
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(field->center()));
    const QString link = _origin.url(QStringLiteral("/picks"));
    ASSERT_TRUE(_desktop.type(link));
    ASSERT_TRUE(screenChanges(empty, *field)) << "the typed link does not show";
    stillScreen();
    step("link-typed");
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "profile-card",
                         [&] {
                             return app.control.read("profiles").size() == 1 && shown("1.5GB / 100GB")
                                    && groupNamed(app, "Proxy").is_object();
                         }),
              "");
    EXPECT_EQ(app.control.read("currentProfile")["label"], "picks.yaml");
    EXPECT_EQ(app.control.read("currentProfile")["url"], link.toStdString());
    EXPECT_FALSE(shown("Submit"));

    // A second profile; a click on its card makes it current and the core
    // applies it, and a click on the first card brings that one back.
    const QString error =
        app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/second")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").size() == 2; }));
    struct Pick
    {
        const char *label;
        const char *group;
        const char *name;
    };
    for (const Pick &pick : {Pick{"second.yaml", "Second", "second-current"}, Pick{"picks.yaml", "Proxy", "first-current"}}) {
        const std::optional<QRect> card = labelled(pick.label);
        ASSERT_TRUE(card) << "no card " << pick.label;
        ASSERT_EQ(clickUntil(app, card, *card, pick.name,
                             [&] {
                                 return app.control.read("currentProfile")["label"] == pick.label
                                        && groupNamed(app, pick.group).is_object();
                             }),
                  "")
            << app.control.read("groups").dump();
    }
    EXPECT_FALSE(groupNamed(app, "Second").is_object());

    // The Proxies page shows the group's cards; a click on "up" chooses it,
    // and the core reports the choice.
    ASSERT_EQ(clickUntil(app, app.settled("Proxies"), whole, "proxies-tabs",
                         [&] { return app.card("Proxy.up").value("visible", false); }),
              "");
    EXPECT_EQ(app.control.read("currentPageLabel"), "proxies");
    EXPECT_EQ(groupNamed(app, "Proxy").value("now", std::string()), "DIRECT");
    EXPECT_FALSE(app.card("Proxy.up").value("selected", true));
    const QRect upCard = Program::rectOf(app.card("Proxy.up"));
    ASSERT_EQ(clickUntil(app, upCard, upCard, "proxy-chosen",
                         [&] {
                             return groupNamed(app, "Proxy").value("now", std::string()) == "up"
                                    && app.card("Proxy.up").value("selected", false);
                         }),
              "")
        << "the core reports " << groupNamed(app, "Proxy").dump();
    EXPECT_EQ(app.control.read("currentProfile")["selectedMap"], json({{"Proxy", "up"}}));

    // The delay test fills in real delays, through the upstream for "up".
    const int tunnels = _upstream.tunnels();
    const auto shownDelay = [&](const char *id) {
        const json delay = app.card(id).value("delay", json());
        return delay.is_number() ? delay.get<qint64>() : qint64(0);
    };
    ASSERT_EQ(clickUntil(app, labelled("Delay test"), upCard, "delays",
                         [&] { return shownDelay("Proxy.up") > 0 && shownDelay("Proxy.DIRECT") > 0; }),
              "")
        << app.control.read("delays").dump();
    EXPECT_GT(_upstream.tunnels(), tunnels) << "the test of up did not go through it";

    // The settings sheet from the menu switches to the list at once; there
    // the group's header names the choice, and expanded, its card is still
    // the chosen one.
    ASSERT_EQ(clickUntil(app, labelled("More"), whole, "menu", [&] { return app.menuItem("Settings").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.menuItem("Settings"), whole, "settings-sheet", [&] { return shown("List"); }), "");
    ASSERT_EQ(clickUntil(app, labelled("List"), whole, "list-chosen",
                         [&] { return app.control.read("proxiesStyle").value("type", std::string()) == "list"; }),
              "");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !shown("List") && app.header("Proxy").value("visible", false); }))
        << "Escape left the settings sheet open, or the list shows no header of Proxy";
    stillScreen();
    step("list");
    ASSERT_EQ(clickUntil(app, Program::rectOf(app.header("Proxy")), whole, "list-expanded",
                         [&] { return app.card("Proxy.up").value("visible", false); }),
              "");
    EXPECT_TRUE(app.card("Proxy.up").value("selected", false)) << "the list lost the choice";
    EXPECT_EQ(groupNamed(app, "Proxy").value("now", std::string()), "up");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A delay test of a proxy whose upstream refuses (an HTTP proxy on a closed
// port): its card trades the lightning button for "Timeout" or "Failed" in
// the error colour, read from the screen in the card's delay area.
TEST_F(RealWindow, aDelayTestOfADeadUpstreamShowsItsFailureInTheErrorColour)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/dead")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return groupNamed(app, "Proxy").is_object(); })) << app.output().constData();
    ASSERT_EQ(clickUntil(app, app.settled("Proxies"), window->rect, "dead-untested",
                         [&] { return app.card("Proxy.dead").value("visible", false); }),
              "");
    const QRect card = Program::rectOf(app.card("Proxy.dead"));
    // Below the name: the proxy's type and its delay.
    const QRect delayArea = card.adjusted(0, card.height() / 2, 0, 0);
    EXPECT_EQ(errorColoured(stillScreen(), delayArea), 0) << "the untested card already shows the error colour";

    const auto failed = [&] {
        const json delay = app.card("Proxy.dead").value("delay", json());
        return delay.is_number() && delay.get<qint64>() < 1;
    };
    ASSERT_EQ(clickUntil(app, app.control.settledRect(QStringLiteral("Delay test"), true), card, "dead-tested", failed),
              "")
        << app.control.read("delays").dump();
    // The card fades from the spinner to the text.
    EXPECT_TRUE(waitUntil([&] { return errorColoured(_desktop.screen(), delayArea) >= 12; }))
        << "the failed test shows no text in the error colour (" << errorColoured(_desktop.screen(), delayArea)
        << " such pixels)";
    step("dead-failed");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A download through the mixed port from the test's own server, which sends
// at a fixed rate: the dashboard's speed header and the connection's row
// read that rate within a quarter, and once the body has arrived the
// request holds at least its size.
TEST_F(RealWindow, aThrottledDownloadShowsItsRateInTheHeaderAndTheRowAndItsBytesOnceDone)
{
    constexpr qint64 rate = 192 * 1024;
    constexpr qint64 seconds = 22;
    e2e::PacedServer paced(rate * seconds, rate);
    ASSERT_NE(paced.port(), 0) << "the paced server does not listen";
    _settings["appSettingProps"]["dashboardWidgets"] = {"networkSpeed", "requests", "connections"};
    ASSERT_TRUE(savePreferences());
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/sub")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles"; }));
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("startButton"), window->rect, "started",
                         [&] { return !app.control.read("runTime").is_null(); }),
              "");

    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{size_download}"), QStringLiteral("--max-time"), QString::number(seconds + 40),
                QStringLiteral("-x"), QStringLiteral("http://127.0.0.1:%1").arg(_mixedPort),
                QStringLiteral("http://127.0.0.1:%1/paced").arg(paced.port())});
    QElapsedTimer clock;
    clock.start();
    const auto within = [&](double speed) { return speed >= 0.75 * rate && speed <= 1.25 * rate; };
    // The readings of `speedOf` (bytes per second, -1 for none) every
    // 250 ms for `ms`, once the transfer has run its first seconds.
    const auto samples = [&](const std::function<double()> &speedOf, int ms) {
        std::vector<double> read;
        waitUntil([&] { return clock.elapsed() > 3000; });
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < ms && curl.state() != QProcess::NotRunning) {
            read.push_back(speedOf());
            waitUntil([] { return false; }, 250);
        }
        return read;
    };

    // The dashboard's speed header.
    const auto headerSpeed = [&] {
        for (const QString &text : app.texts("networkSpeed")) {
            if (const double speed = downloadSpeedIn(text); speed >= 0)
                return speed;
        }
        return -1.0;
    };
    const std::vector<double> header = samples(headerSpeed, 4000);
    step("header-speed");
    EXPECT_TRUE(within(median(header))) << "the header reads a median of " << median(header) << " B/s for "
                                        << rate << " B/s: " << app.texts("networkSpeed").join(u'|').toStdString();

    // The connection's row on the Connections page.
    const auto pacedRow = [&] {
        for (const json &row : app.control.value({{"command", "geometry"}, {"trackerRows", true}})) {
            if (row.value("list", std::string()) == "live"
                && row.value("destinationPort", std::string()) == std::to_string(paced.port()))
                return row;
        }
        return json();
    };
    ASSERT_EQ(clickUntil(app, app.settled("Live connections"), window->rect, "connections",
                         [&] { return pacedRow().is_object(); }),
              "")
        << app.control.value({{"command", "geometry"}, {"trackerRows", true}}).dump();
    const std::vector<double> row = samples(
        [&] {
            const json shown = pacedRow();
            return shown.is_object() ? downloadSpeedIn(QString::fromStdString(shown.value("speedText", std::string())))
                                     : -1.0;
        },
        3000);
    step("row-speed");
    EXPECT_TRUE(within(median(row))) << "the row reads a median of " << median(row) << " B/s for " << rate
                                     << " B/s: " << pacedRow().dump();

    // The page's close-all action says what it does when the pointer rests
    // on it (a press would cut the download).
    const std::optional<QRect> closeAll = app.control.settledRect(QStringLiteral("Close connections"), true);
    ASSERT_TRUE(closeAll) << "no action labelled \"Close connections\" on the page";
    const QImage unhovered = stillScreen();
    const auto tooltip = [&] {
        for (const json &tip : app.control.value({{"command", "geometry"}, {"tooltips", true}}))
            if (tip.value("text", std::string()) == "Close connections")
                return tip;
        return json();
    };
    ASSERT_TRUE(_desktop.hover(closeAll->center()));
    ASSERT_TRUE(app.waitFor([&] { return tooltip().is_object(); }))
        << "no tooltip on the close-all action: " << app.control.value({{"command", "geometry"}, {"tooltips", true}}).dump();
    const QRect tip = Program::rectOf(tooltip());
    EXPECT_TRUE(screenChanges(unhovered, tip)) << "the tooltip does not show on the screen";
    stillScreen();
    step("close-tooltip");
    EXPECT_TRUE(curl.state() != QProcess::NotRunning) << "the download ended while the pointer rested on the action";
    ASSERT_TRUE(_desktop.hover(window->rect.center()));

    // The request, once the body has arrived, holds its bytes.
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, (seconds + 40) * 1000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().constData();
    EXPECT_EQ(curl.readAllStandardOutput().toLongLong(), paced.bytes());
    EXPECT_TRUE(app.waitFor([&] { return requestTo(app, paced.port()).value("download", qint64(0)) >= paced.bytes(); }))
        << "the finished request holds " << requestTo(app, paced.port()).dump();
    EXPECT_GT(requestTo(app, paced.port()).value("upload", qint64(0)), 0);

    // The dashboard's requests card opens the requests sheet, whose rows
    // start right under its header.
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), window->rect, "dashboard-after",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    const auto recentRows = [&] {
        json rows = json::array();
        for (const json &shown : app.control.value({{"command", "geometry"}, {"trackerRows", true}}))
            if (shown.value("list", std::string()) == "recent" && shown.value("visible", false))
                rows.push_back(shown);
        return rows;
    };
    ASSERT_EQ(clickUntil(app, app.settled("requests"), window->rect, "requests-sheet",
                         [&] { return !recentRows().empty(); }),
              "")
        << app.control.value({{"command", "geometry"}, {"trackerRows", true}}).dump();
    // The side sheet stands at the window's top; its header (the close
    // button, the title and the search, 64 px with its padding) comes first.
    const json rows = recentRows();
    const int below = Program::rectOf(rows.front()).top() - window->rect.top();
    EXPECT_GE(below, 64) << "the first row is drawn over the header";
    EXPECT_LE(below, 112) << "the first row starts " << below << " px below the window's top, not under the header";
    for (const json &shown : rows)
        EXPECT_GE(Program::rectOf(shown).top(), Program::rectOf(rows.front()).top()) << shown.dump();
    for (const json &shown : rows)
        if (shown.value("destinationPort", std::string()) == std::to_string(paced.port()))
            EXPECT_GE(shown.value("download", qint64(0)), paced.bytes()) << shown.dump();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The tray's submenu of a group of 600 proxies opens in one column within
// the screen's height, as native menus do, beside its parent.
TEST_F(RealWindow, theTraySubmenuOfSixHundredProxiesFitsTheScreen)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const QString error = app.control.call("addProfileFromLink", {_origin.url(QStringLiteral("/many")).toStdString()});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        const json group = groupNamed(app, "Many");
        return group.is_object() && group.value("all", json::array()).size() == manyProxies;
    })) << app.control.read("groups").dump().substr(0, 300);

    std::optional<XWindow> icon;
    ASSERT_TRUE(app.waitFor([&] { return (icon = trayIcon(app)).has_value(); })) << "no icon in the tray";
    // A click that the tray did not pass on yet (seen on a loaded machine)
    // is made again, as a person would.
    std::optional<XWindow> menu;
    for (int click = 0; click < 3 && !menu; ++click) {
        ASSERT_TRUE(_desktop.click(icon->rect.center()));
        (void)waitUntil(
            [&] {
                const QList<XWindow> menus = openMenus(app);
                if (!menus.isEmpty())
                    menu = menus.first();
                return menu.has_value();
            },
            15000);
    }
    ASSERT_TRUE(menu) << "the tray click opened no menu";
    stillScreen();
    step("tray-menu");

    // The pointer goes down the menu's rows until the group's submenu opens.
    const QRect screen(0, 0, 1280, 800);
    std::optional<XWindow> submenu;
    for (int y = menu->rect.top() + 4; y < menu->rect.bottom() && !submenu; y += 10) {
        ASSERT_TRUE(_desktop.hover(QPoint(menu->rect.left() + menu->rect.width() / 3, y)));
        (void)waitUntil(
            [&] {
                for (const XWindow &open : openMenus(app)) {
                    if (open.id != menu->id && open.rect.height() > screen.height() / 2)
                        submenu = open;
                }
                return submenu.has_value();
            },
            400);
    }
    ASSERT_TRUE(submenu) << "no row of the tray menu opened the submenu of 600 proxies";
    stillScreen();
    submenu = _desktop.window(submenu->id);
    ASSERT_TRUE(submenu);
    step("tray-submenu");
    EXPECT_TRUE(screen.contains(submenu->rect)) << "the submenu stands at " << submenu->rect.x() << ","
                                                << submenu->rect.y() << " " << submenu->rect.width() << "x"
                                                << submenu->rect.height() << ", beyond the screen";
    EXPECT_LT(submenu->rect.width(), screen.width() / 3) << "the submenu is more than one column wide";
    EXPECT_FALSE(submenu->rect.intersects(menu->rect)) << "the submenu hides its parent";

    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// A window resized (and moved) by the user comes back at that size on each
// of five starts, and where the window manager places a window of that size:
// the saved geometry is the window's own, so nothing creeps.
TEST_F(RealWindow, fiveRestartsKeepTheWindowGeometry)
{
    auto app = std::make_unique<Program>(_env);
    agreeOnFirstStart(*app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = settledMainWindow(*app);
    ASSERT_TRUE(window);
    const QSize size(900, 620);
    ASSERT_TRUE(_desktop.move(window->id, QPoint(150, 70)));
    ASSERT_TRUE(_desktop.resize(window->id, size));
    ASSERT_TRUE(app->waitFor([&] {
        window = settledMainWindow(*app);
        return window && window->rect.size() == size;
    })) << "the window did not take the size";
    // The geometry is captured a moment after the last change.
    waitUntil([] { return false; }, 500);
    stillScreen();
    step("placed");
    ::kill(pid_t(app->pid()), SIGTERM);
    ASSERT_TRUE(app->waitForExit());
    EXPECT_EQ(app->exitCode(), 0) << app->output().constData();
    app.reset();

    std::optional<QRect> first;
    for (int start = 1; start <= 5; ++start) {
        Program again(_env);
        std::optional<XWindow> shown;
        ASSERT_TRUE(again.waitFor([&] { return (shown = mainWindow(again)).has_value(); })) << "start " << start;
        ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), shown->rect) > 8; }));
        shown = settledMainWindow(again);
        ASSERT_TRUE(shown) << "start " << start;
        const std::string name = "restart-" + std::to_string(start);
        step(name.c_str());
        const QRect rect = shown->rect;
        if (!first)
            first = rect;
        EXPECT_EQ(rect.size(), size) << "start " << start << ": " << rect.width() << "x" << rect.height();
        EXPECT_EQ(rect.topLeft(), first->topLeft())
            << "start " << start << " at " << rect.x() << "," << rect.y() << ", the first at " << first->x() << ","
            << first->y();
        ::kill(pid_t(again.pid()), SIGTERM);
        ASSERT_TRUE(again.waitForExit());
        EXPECT_EQ(again.exitCode(), 0) << again.output().constData();
    }
}

// "File" in "Add profile" opens the picker in the Downloads folder with the
// profiles' types first, in the program's dark look; Link's dialog keeps
// the start of a long link in sight.
TEST_F(RealWindow, addProfileOpensThePickerInDownloadsWithYamlFirstAndKeepsALongLinksStart)
{
    const QString downloads = _home.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), window->rect, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), window->rect, "add-profile", [&] { return shown("File"); }), "");
    const QImage before = stillScreen();
    ASSERT_TRUE(_desktop.click(labelled("File")->center()));
    // The picker's widget of that object name, or an empty object.
    const auto field = [&](const char *name) {
        const json answer = app.control.value({{"command", "geometry"}, {"name", name}});
        return answer.is_object() ? answer : json::object();
    };
    ASSERT_TRUE(app.waitFor([&] { return field("fileTypeCombo").value("visible", false); }))
        << "no file picker\n" << app.output().right(3000).constData();
    std::optional<XWindow> picker;
    ASSERT_TRUE(waitUntil([&] {
        for (const XWindow &candidate : _desktop.windowsOf(app.pid())) {
            if (candidate.viewable && !candidate.overrideRedirect && candidate.id != window->id
                && candidate.rect.width() > 200)
                picker = candidate;
        }
        return picker.has_value();
    })) << "the picker has no window of its own";
    ASSERT_TRUE(screenChanges(before, picker->rect));
    stillScreen();
    const QImage opened = step("file-picker");
    EXPECT_EQ(field("lookInCombo").value("text", std::string()), downloads.toStdString());
    EXPECT_EQ(field("fileTypeCombo").value("text", std::string()), "Profiles (*.yaml *.yml)");
    EXPECT_LT(lightShare(opened, _desktop.window(picker->id).value_or(*picker).rect), 0.5)
        << "the picker is light over the dark program";

    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !field("fileTypeCombo").value("visible", false); }))
        << "Escape left the picker open";

    // A link longer than the field, typed into Link's dialog: its start is
    // in sight once the rest is typed, as it was while it was all there was.
    ASSERT_EQ(clickUntil(app, labelled("Link"), window->rect, "link-dialog", [&] { return shown("Submit"); }), "");
    std::optional<QRect> linkField = labelled("Link");
    ASSERT_TRUE(linkField);
    const QString link = _origin.url(QStringLiteral("/picks?subscription="))
                         + QStringLiteral("0123456789abcdef").repeated(8) + QStringLiteral("&flag=meta");
    // The start that fits the field's first line.
    const qsizetype head = QStringLiteral("http://127.0.0.1").size();
    const QImage empty = stillScreen();
    ASSERT_TRUE(_desktop.click(linkField->center()));
    ASSERT_TRUE(_desktop.type(link.left(head)));
    ASSERT_TRUE(screenChanges(empty, *linkField)) << "the typed link does not show";
    const QImage begun = stillScreen();
    step("link-start");
    // The editor's first line (not the second: 17 px) over a third of its
    // width, left of the caret: where the start stands.
    const auto startOf = [](const QImage &screen, const QRect &field) {
        return screen.copy(QRect(field.topLeft(), QSize(field.width() / 3, 17)));
    };
    const QImage started = startOf(begun, *linkField);
    ASSERT_TRUE(_desktop.type(link.mid(head)));
    ASSERT_TRUE(screenChanges(begun, *linkField)) << "the rest of the link does not show";
    // Home, as a user checks the start of what was typed: a line that
    // scrolls brings it back; a field of several lines shows it already.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Home")));
    stillScreen();
    // The dialog may grow with the field and stand elsewhere.
    linkField = labelled("Link");
    ASSERT_TRUE(linkField);
    const QImage typed = step("link-long");
    const QImage shownStart = startOf(typed, *linkField);
    EXPECT_LT(unmatchedShare(started, shownStart), 0.02) << "the start of the long link went out of sight";
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// In the narrow window the dock shows one selection: after each click on a
// destination, every other one looks as it did when clean and not chosen
// (no ring or fill stays behind, also once the keyboard has been used), and
// the chosen one looks otherwise.
TEST_F(RealWindow, theNarrowDockShowsOneSelection)
{
    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(_desktop.resize(window->id, QSize(500, 760)));
    ASSERT_TRUE(app.waitFor([&] { return !app.shown("Dashboard") && app.shown("navigationDock").has_value(); }))
        << "no dock in the narrow window";
    window = settledMainWindow(app);
    ASSERT_TRUE(window);
    struct Place
    {
        const char *label;
        const char *page;
        QRect rect;
    };
    enum : std::size_t { dashboard, proxies, profiles, tools };
    std::vector<Place> places{{"Dashboard", "dashboard", {}},
                              {"Proxies", "proxies", {}},
                              {"Profiles", "profiles", {}},
                              {"Tools", "tools", {}}};
    for (Place &place : places) {
        const std::optional<QRect> rect = app.control.settledRect(QLatin1String(place.label), true);
        ASSERT_TRUE(rect) << "no " << place.label << " in the dock";
        place.rect = *rect;
    }
    // The dock as it rests with the pointer away from it (the icons lean
    // towards a pointer over the bar).
    const QPoint away(window->rect.center().x(), window->rect.top() + 120);
    const auto resting = [&](const std::string &name) {
        EXPECT_TRUE(_desktop.hover(away));
        stillScreen();
        return step(name.c_str());
    };
    const auto choose = [&](std::size_t index) {
        const Place &place = places[index];
        EXPECT_TRUE(_desktop.click(place.rect.center()));
        EXPECT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == place.page; }))
            << "the dock's " << place.label << " did not change the page";
        return resting(std::string("dock-") + place.page);
    };
    // Each destination clean and not chosen: before any key was pressed.
    const QImage dashboardChosen = resting("dock-dashboard");
    const QImage profilesChosen = choose(profiles);
    if (HasFailure())
        return;
    const std::vector<QImage> clean{profilesChosen, dashboardChosen, dashboardChosen, dashboardChosen};
    EXPECT_GT(e2e::changedShare(dashboardChosen, profilesChosen, places[profiles].rect), 0.05)
        << "Profiles looks the same chosen and not";

    // Keys move the focus (and may light its ring); the clicks that follow
    // still leave one selection.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Tab")));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Tab")));
    for (const std::size_t chosen : {tools, dashboard, proxies, profiles}) {
        const QImage look = choose(chosen);
        for (std::size_t other = 0; other < places.size(); ++other) {
            const double changed = e2e::changedShare(clean[other], look, places[other].rect);
            if (other == chosen)
                EXPECT_GT(changed, 0.05) << places[other].label << " looks the same chosen and not";
            else
                EXPECT_LT(changed, 0.02) << places[other].label << " keeps a mark with " << places[chosen].label
                                         << " chosen (" << changed << " of it changed)";
        }
    }

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

} // namespace realwindowtest
