// The installed test build read through the desktop's real accessibility
// bus, as a screen reader reads it: on a desktop of the test's own (Xvfb,
// openbox) with a private session bus and the accessibility bus on it, the
// program started with its bridge always on, and every screen of the main
// road walked by a small pyatspi script. A screen passes when no object that
// is shown and takes input or paints text lacks a role or a name.

#include "tests/e2e/real_window_fixture.h"
#include "tests/support/portal_test_server.h"

#include <QElapsedTimer>
#include <QProcess>

namespace accessibilitytest {

using e2e::waitUntil;
using nlohmann::json;
using realwindowtest::Program;
using realwindowtest::RealWindow;
using userroadtest::XWindow;

// Another installed program to read instead of this build's (to set its
// figures beside another build's); this build's when unset.
QString programToRead()
{
    const QString other = qEnvironmentVariable("LARKMOOR_A11Y_PROGRAM");
    return other.isEmpty() ? realwindowtest::installedProgram() : other;
}

// One object of the tree as the bus reports it.
struct Node
{
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QString text;
    QStringList states;
    QStringList actions;

    [[nodiscard]] bool has(const char *state) const { return states.contains(QLatin1String(state)); }
    [[nodiscard]] QString line() const
    {
        return QStringLiteral("%1 \"%2\" [%3] {%4}").arg(role, name, states.join(u','), actions.join(u','));
    }
};

// What a person using a reader cannot act on or read: an object on screen
// that takes input (focus, an action, a control's role) or paints text, yet
// has no role but a filler's, or no name.
bool unnamedControl(const Node &node)
{
    static const QStringList controls{
        QStringLiteral("push button"), QStringLiteral("check box"),  QStringLiteral("radio button"),
        QStringLiteral("slider"),      QStringLiteral("page tab"),   QStringLiteral("menu item"),
        QStringLiteral("list item"),   QStringLiteral("toggle button"), QStringLiteral("combo box"),
        QStringLiteral("entry"),       QStringLiteral("spin button"), QStringLiteral("link")};
    static const QStringList texts{QStringLiteral("label"), QStringLiteral("static"), QStringLiteral("heading"),
                                   QStringLiteral("paragraph"), QStringLiteral("alert")};
    static const QStringList roleless{QStringLiteral("filler"), QStringLiteral("unknown"),
                                      QStringLiteral("redundant object"), QStringLiteral("invalid")};
    if (!node.has("showing"))
        return false;
    const bool input = node.has("focusable") || !node.actions.isEmpty() || controls.contains(node.role);
    const bool paintsText = texts.contains(node.role) || !node.text.isEmpty();
    if (!input && !paintsText)
        return false;
    // A field's name may be its placeholder-free text: an entry with text
    // still needs a name; a text object is named by what it shows.
    const bool named = !node.name.isEmpty() || (texts.contains(node.role) && !node.text.isEmpty());
    return roleless.contains(node.role) || !named;
}

struct Reading
{
    std::vector<Node> nodes;
    int shown = 0;
    int named = 0;
    std::vector<Node> unnamed;

    // The shown objects in reading order.
    [[nodiscard]] std::vector<Node> visible() const
    {
        std::vector<Node> out;
        for (const Node &node : nodes)
            if (node.has("showing"))
                out.push_back(node);
        return out;
    }
    [[nodiscard]] const Node *find(const std::function<bool(const Node &)> &match) const
    {
        for (const Node &node : nodes)
            if (node.has("showing") && match(node))
                return &node;
        return nullptr;
    }
};

class Accessibility : public RealWindow
{
protected:
    void SetUp() override
    {
        RealWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *program : {"/usr/libexec/at-spi-bus-launcher", "/usr/bin/python3"}) {
            if (!QFile::exists(QLatin1String(program)))
                GTEST_SKIP() << "the accessibility bus needs " << program << " (scripts/install-deps.sh installs it)";
        }
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")})
            != 0)
            GTEST_SKIP() << "no python3-pyatspi (scripts/install-deps.sh installs it)";
        QString why;
        ASSERT_TRUE(startSessionBus(why)) << why.toStdString();
        _launcher.setProcessEnvironment(_env);
        _launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(_launcher.waitForStarted());
        // The launcher answers org.a11y.Bus once its bus runs.
        ASSERT_TRUE(waitUntil([&] {
            QProcess ask;
            ask.setProcessEnvironment(_env);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                       QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
            return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("unix:");
        })) << "the accessibility bus did not come up";
        _env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    void TearDown() override
    {
        if (_launcher.state() != QProcess::NotRunning) {
            _launcher.terminate();
            if (!_launcher.waitForFinished(5000))
                _launcher.kill();
        }
        RealWindow::TearDown();
    }

    // The tree of the program as the bus hands it to a reader, once it has
    // stopped changing between two readings (a page still arriving adds
    // objects).
    Reading read(Program &app, const char *name)
    {
        Reading screen;
        QList<QByteArray> readings;
        waitUntil([&] {
            QProcess walker;
            walker.setProcessEnvironment(_env);
            walker.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(LARKMOOR_SOURCE_DIR "/tests/e2e/accessibility_tree.py"),
                          QString::number(app.pid())});
            if (!walker.waitForFinished(60000) || walker.exitCode() != 0)
                return false;
            readings.append(walker.readAllStandardOutput());
            // Live figures change their texts; the objects stay.
            const auto objects = [](const QByteArray &reading) { return reading.count("\"depth\""); };
            return readings.size() >= 2 && objects(readings.last()) == objects(readings.at(readings.size() - 2));
        });
        if (readings.isEmpty()) {
            ADD_FAILURE() << name << ": the program is not on the accessibility bus";
            return screen;
        }
        const json tree = json::parse(readings.last().toStdString(), nullptr, false);
        for (const json &entry : tree) {
            Node node{.depth = entry.value("depth", 0),
                      .role = QString::fromStdString(entry.value("role", std::string())),
                      .name = QString::fromStdString(entry.value("name", std::string())),
                      .description = QString::fromStdString(entry.value("description", std::string())),
                      .text = QString::fromStdString(entry.value("text", std::string()))};
            for (const json &state : entry.value("states", json::array()))
                node.states.append(QString::fromStdString(state.get<std::string>()));
            for (const json &action : entry.value("actions", json::array()))
                node.actions.append(QString::fromStdString(action.get<std::string>()));
            screen.nodes.push_back(node);
        }
        for (const Node &node : screen.visible()) {
            ++screen.shown;
            screen.named += node.name.isEmpty() ? 0 : 1;
            if (unnamedControl(node))
                screen.unnamed.push_back(node);
        }
        std::cout << name << ": " << screen.shown << " objects, " << screen.named << " named, "
                  << screen.unnamed.size() << " unnamed controls" << std::endl;
        // With LARKMOOR_A11Y_VERBOSE set, every shown object as a reader
        // meets it, indented by depth.
        if (qEnvironmentVariableIsSet("LARKMOOR_A11Y_VERBOSE")) {
            for (const Node &node : screen.visible())
                std::cout << std::string(std::size_t(std::min(node.depth, 40)), ' ') << node.line().toStdString()
                          << " (" << node.description.toStdString() << ")" << std::endl;
        }
        std::string listed;
        for (const Node &node : screen.unnamed)
            listed += "\n  " + node.line().toStdString();
        EXPECT_TRUE(screen.unnamed.empty()) << name << ":" << listed;
        return screen;
    }

    QProcess _launcher;
};

// The focus as a reader follows it: the accessibility events of the
// program, one object per focus change, from a pyatspi listener.
class FocusFollower
{
public:
    FocusFollower(const QProcessEnvironment &environment, qint64 pid)
    {
        _process.setProcessEnvironment(environment);
        _process.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(LARKMOOR_SOURCE_DIR "/tests/e2e/accessibility_tree.py"), QStringLiteral("--focus"),
                        QString::number(pid)});
    }
    ~FocusFollower()
    {
        _process.kill();
        _process.waitForFinished(5000);
    }

    [[nodiscard]] bool listening()
    {
        return waitUntil([&] {
            read();
            return _listening;
        });
    }
    // What gained the focus last; empty before anything did.
    [[nodiscard]] json last()
    {
        read();
        return _seen.empty() ? json::object() : _seen.back();
    }
    // What holds the focus once no focus event has come for a while. The
    // bus tells of a move some time after it: a sheet that takes the focus
    // as it opens is told of while the next key is already on its way, and
    // a key counted against that event would go one control too far.
    [[nodiscard]] json settled()
    {
        std::size_t seen = count();
        QElapsedTimer quiet;
        quiet.start();
        waitUntil([&] {
            if (count() != seen) {
                seen = count();
                quiet.restart();
            }
            return quiet.elapsed() >= 400;
        });
        return last();
    }
    [[nodiscard]] std::string trail() const
    {
        std::string out;
        for (const json &seen : _seen)
            out += "\n  " + seen.value("role", std::string()) + " \"" + seen.value("name", std::string()) + "\"";
        return out;
    }
    [[nodiscard]] std::size_t count()
    {
        read();
        return _seen.size();
    }
    // Whether a reader was told, wherever the focus stood, of an object
    // named `name` whose description holds `words` (a live region's news).
    [[nodiscard]] bool told(const QString &name, const QString &words)
    {
        read();
        return std::any_of(_news.begin(), _news.end(), [&](const json &news) {
            return QString::fromStdString(news.value("name", std::string())) == name
                   && QString::fromStdString(news.value("description", std::string())).contains(words);
        });
    }
    [[nodiscard]] std::string news() const
    {
        std::string out;
        for (const json &seen : _news)
            out += "\n  " + seen.value("role", std::string()) + " \"" + seen.value("name", std::string()) + "\" ("
                   + seen.value("description", std::string()) + ")";
        return out;
    }

private:
    void read()
    {
        while (_process.canReadLine()) {
            const json line = json::parse(_process.readLine().toStdString(), nullptr, false);
            if (!line.is_object())
                continue;
            const std::string event = line.value("event", std::string());
            if (event == "listening")
                _listening = true;
            else if (event == "news")
                _news.push_back(line);
            else
                _seen.push_back(line);
        }
    }

    QProcess _process;
    std::vector<json> _seen;
    std::vector<json> _news;
    bool _listening = false;
};

// Every screen of the main road, read as a reader reads it: the statement's
// terms in order, the profile card's name and traffic, the proxy card's
// name, type and delay, and no unnamed control on the statement, the
// profiles page with its sheet and dialog, the proxies page in tabs, its
// popup menu and settings sheet, the list, the dashboard with a running
// proxy, the connections page, the tools page and its settings screens
// (theme, general, advanced configuration with network and DNS, backup and
// restore, about) and the logs page.
TEST_F(Accessibility, everyScreenReadsWithNoUnnamedControl)
{
    // The logs page has a destination of its own.
    _settings["appSettingProps"]["openLogs"] = true;
    ASSERT_TRUE(savePreferences());
    Program app(_env, {}, programToRead());
    std::optional<XWindow> window;
    ASSERT_TRUE(app.waitFor([&] { return (window = mainWindow(app)).has_value() && app.settled("disclaimerAgree"); }))
        << app.output().constData();
    stillScreen();

    // The statement's ten term titles, each after its number, in order.
    const Reading statement = read(app, "statement of terms");
    const QStringList titles{QStringLiteral("Nature of the software"), QStringLiteral("Restrictions on use"),
                             QStringLiteral("Your responsibility"), QStringLiteral("Third-party content"),
                             QStringLiteral("No warranty"), QStringLiteral("Limitation of liability"),
                             QStringLiteral("Data collection and privacy"), QStringLiteral("Open-source license"),
                             QStringLiteral("Changes to this statement"), QStringLiteral("Acceptance")};
    QStringList read_;
    for (const Node &node : statement.nodes) {
        const QString shown = node.name.isEmpty() ? node.text : node.name;
        if (titles.contains(shown))
            read_.append(shown);
    }
    EXPECT_EQ(read_, titles);

    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const QRect whole = mainWindow(app)->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QLatin1String(label), true); };
    const auto shown = [&](const char *label) { return app.control.shownRect(QLatin1String(label), true).has_value(); };

    // The profiles page, "Add profile" and the link dialog.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "profiles-empty",
                         [&] { return app.control.read("currentPageLabel") == "profiles"; }),
              "");
    read(app, "profiles, empty");
    ASSERT_EQ(clickUntil(app, labelled("Add profile"), whole, "add-profile", [&] { return shown("Link"); }), "");
    read(app, "add-profile sheet");
    ASSERT_EQ(clickUntil(app, labelled("Link"), whole, "link-dialog", [&] { return shown("Submit"); }), "");
    read(app, "link dialog");
    const std::optional<QRect> field = labelled("Link");
    ASSERT_TRUE(field);
    ASSERT_TRUE(_desktop.click(field->center()));
    ASSERT_TRUE(_desktop.type(_origin.url(QStringLiteral("/picks"))));
    ASSERT_EQ(clickUntil(app, labelled("Submit"), whole, "profile-card",
                         [&] {
                             return app.control.read("profiles").size() == 1 && shown("1.5GB / 100GB")
                                    && realwindowtest::groupNamed(app, "Proxy").is_object();
                         }),
              "");

    // The profile card: its name, with its traffic beside it.
    const Reading profiles = read(app, "profiles");
    const Node *card = profiles.find([](const Node &node) { return node.name == QLatin1String("picks.yaml"); });
    ASSERT_TRUE(card) << "no object named after the profile";
    EXPECT_TRUE(card->description.contains(QLatin1String("1.5GB / 100GB"))) << card->description.toStdString();

    // The proxy running, the proxies page in tabs, a delay test.
    ASSERT_TRUE(app.control.call("setRunning", {true}).isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << app.output().constData();
    ASSERT_EQ(clickUntil(app, app.settled("Proxies"), whole, "proxies-tabs",
                         [&] { return app.card("Proxy.up").value("visible", false); }),
              "");
    const auto shownDelay = [&](const char *id) {
        const json delay = app.card(id).value("delay", json());
        return delay.is_number() ? delay.get<qint64>() : qint64(0);
    };
    const QRect upCard = Program::rectOf(app.card("Proxy.up"));
    ASSERT_EQ(clickUntil(app, labelled("Delay test"), upCard, "delays", [&] { return shownDelay("Proxy.up") > 0; }),
              "");
    const Reading tabs = read(app, "proxies, tabs");
    const QString delay = QStringLiteral("%1 ms").arg(shownDelay("Proxy.up"));
    const Node *up = tabs.find([](const Node &node) { return node.name == QLatin1String("up"); });
    ASSERT_TRUE(up) << "no proxy card named up";
    EXPECT_TRUE(up->description.contains(QLatin1String("http"), Qt::CaseInsensitive)) << up->description.toStdString();
    EXPECT_TRUE(up->description.contains(delay)) << up->description.toStdString() << " has no " << delay.toStdString();

    // Its menu, the settings sheet from it, and the list.
    ASSERT_EQ(clickUntil(app, labelled("More"), whole, "menu", [&] { return app.menuItem("Settings").has_value(); }),
              "");
    read(app, "popup menu");
    ASSERT_EQ(clickUntil(app, app.menuItem("Settings"), whole, "settings-sheet", [&] { return shown("List"); }), "");
    read(app, "proxies settings sheet");
    ASSERT_EQ(clickUntil(app, labelled("List"), whole, "list-chosen",
                         [&] { return app.control.read("proxiesStyle").value("type", std::string()) == "list"; }),
              "");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !shown("List") && app.header("Proxy").value("visible", false); }));
    stillScreen();
    read(app, "proxies, list");

    // The dashboard with the proxy running, and the connections page.
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), whole, "dashboard",
                         [&] { return app.control.read("currentPageLabel") == "dashboard"; }),
              "");
    // Each card reads as a button named by its title, its figures after it.
    const Reading dashboard = read(app, "dashboard");
    struct CardReading
    {
        const char *title;
        const char *figure;
    };
    for (const CardReading &expected : {CardReading{"Network speed", "/s"}, CardReading{"Traffic usage", "Download"},
                                        CardReading{"Run time", ":"}, CardReading{"Live connections", "0"}}) {
        // The sidebar's destination of the same name has no figures.
        EXPECT_TRUE(dashboard.find([&](const Node &node) {
            return node.role == QLatin1String("push button") && node.name == QLatin1String(expected.title)
                   && node.description.contains(QLatin1String(expected.figure));
        })) << "no card reads " << expected.title << " with its figures";
    }
    ASSERT_EQ(clickUntil(app, app.settled("Live connections"), whole, "connections",
                         [&] { return app.control.read("currentPageLabel") == "connections"; }),
              "");
    read(app, "connections");

    // The tools page and the settings screens it opens.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    read(app, "tools");
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Theme", whole.center()), whole, "theme", [] { return true; }), "");
    read(app, "theme settings");

    // The other settings screens, each opened from its row (the wheel brings
    // rows below the fold up) and left with Escape, and the logs page from
    // the sidebar.
    const auto scrolledTo = [&](const char *label) { return wheelToRow(app, label, whole.center()); };
    const auto leave = [&](const char *gone) {
        stillScreen();
        return _desktop.keys(QStringLiteral("Escape")) && app.waitFor([&] { return !gone || !shown(gone); });
    };
    ASSERT_TRUE(leave(nullptr));
    ASSERT_EQ(clickUntil(app, scrolledTo("General"), whole, "general",
                         [&] { return shown("Startup and background"); }),
              "");
    read(app, "general settings");
    ASSERT_TRUE(leave("Startup and background"));
    ASSERT_EQ(clickUntil(app, scrolledTo("Advanced configuration"), whole, "advanced",
                         [&] { return shown("Added rules"); }),
              "");
    read(app, "advanced configuration");
    ASSERT_EQ(clickUntil(app, labelled("Network"), whole, "network", [&] { return shown("Bypass domains"); }), "");
    read(app, "network settings");
    ASSERT_TRUE(leave("Bypass domains"));
    ASSERT_EQ(clickUntil(app, labelled("DNS"), whole, "dns", [&] { return shown("Add override entry"); }), "");
    read(app, "dns settings");
    ASSERT_TRUE(leave("Add override entry"));
    ASSERT_TRUE(leave("Added rules"));
    ASSERT_EQ(clickUntil(app, scrolledTo("Backup and restore"), whole, "backup", [&] { return shown("Bind"); }), "");
    read(app, "backup and restore");
    ASSERT_TRUE(leave("Bind"));
    ASSERT_EQ(clickUntil(app, scrolledTo("About"), whole, "about", [&] { return shown("Larkmoor"); }), "");
    read(app, "about");
    ASSERT_TRUE(leave("Larkmoor"));
    ASSERT_EQ(clickUntil(app, app.settled("Logs"), whole, "logs",
                         [&] { return app.control.read("currentPageLabel") == "logs"; }),
              "");
    read(app, "logs");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The screens off the main road, read the same way: the custom-profile
// editor (its tiles, the rules, external resources, DNS and More pages with
// the dialer list, a proxy group's page and the card's menu that opens it),
// the added rules with their form, and the hot-key page with its recorder.
TEST_F(Accessibility, theEditorRulesAndHotKeyScreensReadWithNoUnnamedControl)
{
    Program app(_env, {}, programToRead());
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const QRect whole = mainWindow(app)->rect;
    const auto labelled = [&](const char *label) { return app.control.settledRect(QString::fromUtf8(label), true); };
    const auto shown = [&](const char *label) {
        return app.control.shownRect(QString::fromUtf8(label), true).has_value();
    };
    const auto call = [&](const char *action, json arguments, json *result = nullptr) {
        return app.control.call(action, std::move(arguments), result).toStdString();
    };
    // Opens the page behind `label` (what was on screen, `before`, goes, or
    // `arrived` shows), reads it and leaves it with Back.
    const auto visit = [&](const char *label, const char *before, const char *name, const char *arrived = nullptr) {
        ASSERT_EQ(clickUntil(app, labelled(label), whole, name,
                             [&] { return arrived ? shown(arrived) : !shown(before); }),
                  "");
        read(app, name);
        ASSERT_EQ(clickUntil(app, labelled("Back"), whole, (std::string(name) + "-back").c_str(),
                             [&] { return shown(before); }),
                  "");
    };

    // A custom profile with two proxies, a group of them and a rule.
    json id;
    ASSERT_EQ(call("addCustomProfile", json::array({"Mine"}), &id), "");
    ASSERT_TRUE(id.is_number_integer()) << id.dump();
    const qint64 profileId = id.get<qint64>();
    for (const char *name : {"hop-a", "hop-b"}) {
        const json definition = {{"name", name}, {"type", "http"}, {"server", "127.0.0.1"}, {"port", 9}};
        ASSERT_EQ(call("putCustomProxy", json::array({definition})), "") << name;
    }
    ASSERT_EQ(call("putProxyGroup",
                   json::array({profileId, {{"name", "Out"}, {"type", "select"}, {"proxies", {"hop-a", "hop-b"}}}})),
              "");
    ASSERT_EQ(call("putRule", json::array({profileId, "MATCH,Out"})), "");

    // The card's menu, then the editor and its pages.
    ASSERT_EQ(clickUntil(app, app.settled("Profiles"), whole, "a11y-profiles",
                         [&] { return app.control.read("currentPageLabel") == "profiles" && shown("Mine"); }),
              "");
    const std::optional<QRect> card = labelled("Mine");
    ASSERT_TRUE(card);
    stillScreen();
    ASSERT_TRUE(_desktop.rightClick(card->center()));
    ASSERT_TRUE(app.waitFor([&] { return app.menuItem("Edit").has_value(); })) << "no context menu with Edit";
    read(app, "profile card menu");
    ASSERT_EQ(clickUntil(app, app.menuItem("Edit"), whole, "a11y-editor", [&] { return shown("More") && shown("Rule"); }),
              "");
    read(app, "custom-profile editor");
    visit("Rule", "External resources", "custom rules");
    visit("External resources", "Rule", "external resources");
    visit("DNS", "External resources", "custom DNS");
    ASSERT_EQ(clickUntil(app, labelled("More"), whole, "a11y-more", [&] { return shown("Dialer proxy"); }), "");
    read(app, "more sections");
    visit("Dialer proxy", "Dialer proxy", "dialer proxies", "hop-a");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "a11y-more-back", [&] { return shown("Rule"); }), "");
    // The group's page, left with Escape (or its Back).
    ASSERT_EQ(clickUntil(app, labelled("Out"), whole, "a11y-proxy-group", [] { return true; }), "");
    read(app, "proxy group");
    stillScreen();
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    if (!app.waitFor([&] { return shown("External resources"); }))
        ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "a11y-proxy-group-back",
                             [&] { return shown("External resources"); }),
                  "");
    ASSERT_EQ(clickUntil(app, labelled("Back"), whole, "a11y-editor-back",
                         [&] { return app.control.read("currentPageLabel") == "profiles" && shown("Mine"); }),
              "");

    // Tools: the added rules with the form for a new one, then the hot keys
    // with the recorder of one.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "a11y-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    const auto leave = [&](const char *gone) {
        stillScreen();
        return _desktop.keys(QStringLiteral("Escape")) && app.waitFor([&] { return !shown(gone); });
    };
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Advanced configuration", whole.center()), whole, "a11y-advanced",
                         [&] { return shown("Added rules"); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled("Added rules"), whole, "a11y-added-rules",
                         [&] { return shown("Add") && !shown("Bypass domains"); }),
              "");
    read(app, "added rules");
    ASSERT_EQ(clickUntil(app, labelled("Add"), whole, "a11y-add-rule", [] { return true; }), "");
    read(app, "added rule form");
    // Escape leaves the form, the added rules and the advanced settings.
    for (int i = 0; i < 3; ++i) {
        stillScreen();
        ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    }
    ASSERT_TRUE(app.waitFor([&] { return !shown("Added rules"); }));
    ASSERT_EQ(clickUntil(app, wheelToRow(app, "Hotkey management", whole.center()), whole, "a11y-hotkeys",
                         [&] { return shown("Show/Hide"); }),
              "");
    read(app, "hot keys");
    ASSERT_EQ(clickUntil(app, labelled("Show/Hide"), whole, "a11y-hotkey-recorder",
                         [&] { return shown("Press a key combination"); }),
              "");
    read(app, "hot-key recorder");
    ASSERT_TRUE(leave("Press a key combination"));

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}

// The account's screens, signed in through the portal's stand-in on
// 127.0.0.1 (an account with a two-step code and two plans): the sign-in
// page and its code page, the simple home with its line sheet and plan
// picker, Tools with the account and its sign-out question, and the
// dashboard's account card once simple mode is off. The session is kept in
// a Secret Service of the run's own on the test's session bus.
TEST_F(Accessibility, theAccountAndSimpleHomeScreensReadWithNoUnnamedControl)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/install-deps.sh installs it)";
    QString why;
    ASSERT_TRUE(startSecretService(why)) << why.toStdString();
    PortalTestServer portal;
    ASSERT_TRUE(portal.start());
    const QString email = QStringLiteral("reader@example.com");
    const QString password = QStringLiteral("pw");
    portal.addAccount({.email = email,
                       .password = password,
                       .twoFactorCode = QStringLiteral("123456"),
                       .subscriptions = {portal.subscription(QStringLiteral("1"), QStringLiteral("Basic")),
                                         portal.subscription(QStringLiteral("2"), QStringLiteral("Pro"))}});
    _settings["lookupEndpoints"]["accountPortal"] = {{"apiBase", portal.apiBase().toStdString()}};
    ASSERT_TRUE(savePreferences());

    Program app(_env, {}, programToRead());
    std::optional<XWindow> window;
    ASSERT_TRUE(app.waitFor([&] { return (window = mainWindow(app)).has_value(); })) << app.output().constData();
    const QRect whole = window->rect;
    const std::optional<QRect> statement = app.settled("disclaimerBody");
    ASSERT_TRUE(statement) << app.output().constData();
    ASSERT_TRUE(waitUntil([&] { return e2e::coloursIn(_desktop.screen(), *statement) > 8; }));
    stillScreen();
    ASSERT_TRUE(app.waitFor([&] { return app.enabled("disclaimerAgree") || !_desktop.wheel(statement->center(), 3); }));
    ASSERT_EQ(clickUntil(app, app.settled("disclaimerAgree"), whole, "a11y-login",
                         [&] { return app.shown("lmLoginEmail").has_value(); }),
              "");
    read(app, "sign-in page");
    for (const auto &[field, typed] : {std::pair{"lmLoginEmail", email}, std::pair{"lmLoginPassword", password}}) {
        const std::optional<QRect> place = app.settled(field);
        ASSERT_TRUE(place) << field;
        ASSERT_TRUE(_desktop.click(place->center()));
        ASSERT_TRUE(_desktop.type(typed));
    }
    ASSERT_EQ(clickUntil(app, app.settled("lmLoginSubmit"), whole, "a11y-code",
                         [&] { return app.shown("lmLoginCode").has_value(); }),
              "");
    read(app, "sign-in code page");
    ASSERT_TRUE(_desktop.type(QStringLiteral("123456")));
    ASSERT_EQ(clickUntil(app, app.settled("lmLoginVerify"), whole, "a11y-simple-home",
                         [&] { return app.shown("lmConnectButton").has_value(); }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return app.shown("lmLineCard").has_value(); })) << app.output().right(3000).constData();
    stillScreen();
    read(app, "simple home");

    // The line sheet, and the plan picker from the plan card.
    ASSERT_EQ(clickUntil(app, app.settled("lmLineCard"), whole, "a11y-line-sheet",
                         [&] { return app.shown("lmLineClose").has_value(); }),
              "");
    read(app, "line sheet");
    ASSERT_EQ(clickUntil(app, app.settled("lmLineClose"), whole, "a11y-line-closed",
                         [&] { return !app.shown("lmLineClose"); }),
              "");
    // The plan card's switch, below the fold of the window.
    const std::optional<QRect> body = app.settled("simpleHomeBody");
    ASSERT_TRUE(body);
    ASSERT_TRUE(app.waitFor([&] { return app.shown("lmPlanSwitch") || !_desktop.wheel(body->center(), 3); }))
        << "no plan switch for two plans";
    ASSERT_EQ(clickUntil(app, app.settled("lmPlanSwitch"), whole, "a11y-plan-picker",
                         [&] { return app.shown("lmPlanPickerTitle").has_value(); }),
              "");
    read(app, "plan picker");
    stillScreen();
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !app.shown("lmPlanPickerTitle"); }));

    // Tools with the account, its sign-out question (kept signed in), then
    // the full pages and the dashboard's account card.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "a11y-account-tools",
                         [&] { return app.shown("lmSignOut").has_value(); }),
              "");
    read(app, "tools with the account");
    ASSERT_EQ(clickUntil(app, app.settled("lmSignOut"), whole, "a11y-sign-out-question",
                         [&] { return app.control.shownRect(QStringLiteral("退出"), true).has_value(); }),
              "");
    read(app, "sign-out question");
    stillScreen();
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Escape")));
    ASSERT_TRUE(app.waitFor([&] { return !app.control.shownRect(QStringLiteral("退出"), true).has_value(); }));
    ASSERT_EQ(clickUntil(app, app.settled("toolsSimpleModeSwitch"), whole, "a11y-full-pages",
                         [&] { return app.shown("Proxies").has_value(); }),
              "");
    ASSERT_EQ(clickUntil(app, app.settled("Dashboard"), whole, "a11y-account-dashboard",
                         [&] { return app.shown("lmAccountCard").has_value(); }),
              "");
    read(app, "dashboard with the account card");

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

// The main road by keyboard alone, as a person with a screen reader walks
// it: keys through the real X server, the focus followed through the
// accessibility events, the program's state checked through the test
// control.
TEST_F(Accessibility, theMainRoadWalksByKeyboardAlone)
{
    Program app(_env, {}, programToRead());
    ASSERT_TRUE(app.waitFor([&] { return mainWindow(app).has_value() && app.settled("disclaimerAgree"); }))
        << app.output().constData();
    stillScreen();
    FocusFollower focus(_env, app.pid());
    ASSERT_TRUE(focus.listening());
    // Presses `key` until an object named `name` (of `role`, when given)
    // has the focus, each press once the focus stands still.
    const auto moveTo = [&](const char *name, const char *key = "Tab", int presses = 60, const char *role = nullptr) {
        const auto there = [&] {
            const json now = focus.settled();
            return now.value("name", std::string()) == name && (!role || now.value("role", std::string()) == role);
        };
        for (int i = 0; i < presses && !there(); ++i) {
            const std::size_t before = focus.count();
            if (!_desktop.keys(QLatin1String(key)))
                return false;
            waitUntil([&] { return focus.count() > before; }, 1500);
        }
        return there();
    };
    // A key on a still screen: one during a page's motion may be the
    // motion's to ignore, as a click is.
    const auto press = [&](const char *key) {
        stillScreen();
        return _desktop.keys(QLatin1String(key));
    };

    // The statement read to its end with the keyboard, then Agree.
    ASSERT_TRUE(app.waitFor([&] { return app.enabled("disclaimerAgree") || !press("Page_Down"); }))
        << "the keys did not reach the end of the statement";
    ASSERT_TRUE(moveTo("Agree")) << focus.trail();
    ASSERT_TRUE(press("space"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("acceptedDisclaimerVersion") == 1; })) << focus.trail();
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("coreStatus") == "connected"; }));

    // Profiles, "Add profile", its Link row and the link typed into the
    // dialog, which has the focus when it opens.
    ASSERT_TRUE(moveTo("Profiles")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "profiles"; })) << focus.trail();
    ASSERT_TRUE(moveTo("Add profile")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.shownRect(QStringLiteral("Link"), true).has_value(); }));
    ASSERT_TRUE(moveTo("Link")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.shownRect(QStringLiteral("Submit"), true).has_value(); }))
        << focus.trail();
    ASSERT_TRUE(waitUntil([&] { return focus.last().value("role", std::string()) == "text"; })) << focus.trail();
    ASSERT_TRUE(_desktop.type(_origin.url(QStringLiteral("/picks"))));
    ASSERT_TRUE(moveTo("Submit")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] {
        return app.control.read("profiles").size() == 1 && realwindowtest::groupNamed(app, "Proxy").is_object();
    })) << focus.trail();

    // The card made current with the keyboard.
    ASSERT_TRUE(moveTo("picks.yaml")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentProfile").value("label", std::string()) == "picks.yaml"; }));

    // The proxy started from the dashboard's start button.
    ASSERT_TRUE(moveTo("Dashboard")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("currentPageLabel") == "dashboard"; }));
    ASSERT_TRUE(moveTo("Start")) << focus.trail();
    ASSERT_TRUE(press("space"));
    ASSERT_TRUE(app.waitFor([&] { return !app.control.read("runTime").is_null(); })) << focus.trail();

    // Proxies: "up" chosen, then the delay test.
    ASSERT_TRUE(moveTo("Proxies")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return app.card("Proxy.up").value("visible", false); }));
    // Tab reaches the painted grid; the arrows move between its cards.
    ASSERT_TRUE(moveTo("Proxies", "Tab", 60, "list")) << focus.trail();
    ASSERT_TRUE(moveTo("up", "Right", 12)) << focus.trail();
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitFor([&] { return realwindowtest::groupNamed(app, "Proxy").value("now", std::string()) == "up"; }))
        << focus.trail();
    ASSERT_TRUE(moveTo("Delay test")) << focus.trail();
    ASSERT_TRUE(press("Return"));
    qint64 measured = 0;
    ASSERT_TRUE(app.waitFor([&] {
        const json delay = app.card("Proxy.up").value("delay", json());
        measured = delay.is_number() ? delay.get<qint64>() : 0;
        return measured > 0;
    })) << app.control.read("delays").dump();
    // The result is news a reader hears at once: the card, by its name,
    // with the delay.
    const QString delay = QStringLiteral("%1 ms").arg(measured);
    EXPECT_TRUE(waitUntil([&] { return focus.told(QStringLiteral("up"), delay); }))
        << "no announcement of " << delay.toStdString() << " on the card up; heard:" << focus.news();

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
}


} // namespace accessibilitytest
