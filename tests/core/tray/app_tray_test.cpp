/*
 * Checks the tray menu, title and icon by looking at what reaches a fake platform host. A
 * TrayState goes in through update(), and the argument of the last "show" call is flattened into
 * short row texts that the tests compare. A choice travels the other way: the id of a sent row
 * goes back to the host side, and the resulting command lands in a recording reader. The tray and
 * the window have separate fake hosts, so their calls are recorded apart. Both tray hosts get
 * their answer to "show" before the first update.
 */
#include "app/core/tray/app_tray.h"

#include "app/common/input/shortcut_labels.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/window/window.h"
#include "packages/tray/tray.h"
#include "packages/window/desktop_window.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"

#include <QFile>
#include <QVariantMap>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Answers with fixed delays and selections and records every command as
// one line.
class RecordingTrayReader : public TrayReader
{
public:
    // Keyed by group name, then by member name. A member without an entry has no known delay,
    // which differs from an entry of 0.
    TrayDelays delays;
    // Maps a group to its selected member. A group left out has no selection.
    OrderedMap<QString, QString> selected;
    QStringList commands;
    // Counts the reads, so that a test can tell whether building a menu asked for the delays at
    // all.
    int delayReads = 0;

    TrayDelays trayDelays() override
    {
        ++delayReads;
        return delays;
    }
    std::optional<QString> selectedProxyName(const QString &groupName) override
    {
        // find gives a null pointer for an unknown group, so that group answers with nothing
        // instead of an empty name.
        if (const QString *name = selected.find(groupName))
            return *name;
        return std::nullopt;
    }
    void toggleRunning() override { commands.append("toggleRunning"); }
    void updateSpeedStatistics() override { commands.append("updateSpeedStatistics"); }
    void changeMode(Mode mode) override { commands.append("changeMode " + enumName(mode)); }
    void updateTun() override { commands.append("updateTun"); }
    void updateSystemProxy() override { commands.append("updateSystemProxy"); }
    void updateAutoLaunch() override { commands.append("updateAutoLaunch"); }
    void copyProxyEnv() override { commands.append("copyProxyEnv"); }
    void handleExit() override { commands.append("handleExit"); }
    void changeProxy(const QString &groupName, const QString &proxyName) override
    {
        commands.append("changeProxy " + groupName + " " + proxyName);
    }
    void delayTestGroups(const QList<Group> &groups) override
    {
        QStringList names;
        for (const Group &group : groups)
            names.append(group.name);
        // The names keep the order of the groups, so comparing the line also checks that order:
        // Proxy and Auto give "delayTestGroups Proxy,Auto".
        commands.append("delayTestGroups " + names.join(','));
    }
};

// Fills in the group's name and its members' names only; everything else stays at its default.
Group trayGroup(const QString &name, const QStringList &members)
{
    Group group;
    group.name = name;
    for (const QString &member : members) {
        Proxy proxy;
        proxy.name = member;
        group.all.append(proxy);
    }
    return group;
}

// A key of nullopt makes a hot key that has modifiers but nothing to press with them.
HotKeyAction binding(HotAction action, std::optional<qint64> key, OrderedSet<KeyboardModifier> modifiers)
{
    HotKeyAction hotKey;
    hotKey.action = action;
    hotKey.key = key;
    hotKey.modifiers = modifiers;
    return hotKey;
}

// A row as "type label", then " [x]" when checked and " (detail)" when it
// has one.
QString rowText(const QVariantMap &entry)
{
    QString text = entry.value("type").toString();
    if (entry.contains("label"))
        text += ' ' + entry.value("label").toString();
    // A row without "checked" gives an invalid QVariant, which reads as false, so actions and
    // separators need no case of their own. Label and detail are tested by presence instead: an
    // empty detail would still show, as " ()".
    if (entry.value("checked").toBool())
        text += " [x]";
    if (entry.contains("detail"))
        text += " (" + entry.value("detail").toString() + ')';
    return text;
}

// Members are built from top to bottom and destroyed in reverse, so the app tray goes before the
// tray and window it was built from, and those go before their hosts. Keep that order when adding
// members.
class AppTrayTest : public ::testing::Test
{
protected:
    FakeHost trayHost{"tray"};
    FakeHost windowHost{"window"};
    DesktopWindow desktop{windowHost.app(), std::make_shared<FakeScreenGeometry>()};
    SteppedTimerSource clock;
    // The empty function is the exit action; no test of the tray needs it.
    Window window{desktop, clock, [] {}};
    Tray tray{trayHost.app(), std::make_shared<FolderTrayAssets>(":"), "larkmoor"};
    AppTray appTray{tray, window};
    // The same reader is handed to each update, so a test can change its answers beforehand and
    // read its commands afterwards.
    std::shared_ptr<RecordingTrayReader> reader = std::make_shared<RecordingTrayReader>();

    void SetUp() override { trayHost.answers["show"] = true; }

    void update(const TrayState &state, const Traffic &traffic = {})
    {
        awaitTask(appTray.update(reader, traffic, state));
    }

    // Needs at least one recorded "show", so call it after an update; last() has no answer for an
    // empty list.
    [[nodiscard]] QVariantMap lastShow() const { return trayHost.callsOf("show").last().argument.toMap(); }

    [[nodiscard]] QStringList rows(const QVariantList &menu) const
    {
        QStringList out;
        for (const QVariant &entry : menu)
            out.append(rowText(entry.toMap()));
        return out;
    }
    [[nodiscard]] QStringList rows() const { return rows(lastShow().value("menu").toList()); }

    // Looks through the given level only and returns the first match. A member of a group has to
    // be looked up in the "items" of that group's submenu. A missing label fails the test but
    // returns an empty map, so the remaining checks still run.
    [[nodiscard]] QVariantMap entryLabelled(const QVariantList &menu, const QString &label) const
    {
        for (const QVariant &entry : menu)
            if (entry.toMap().value("label") == label)
                return entry.toMap();
        ADD_FAILURE() << "no row " << label.toStdString();
        return {};
    }

    // Plays the host reporting a click. The id is taken from the row as it was sent, so the entry
    // must come from a menu that was shown.
    void select(const QVariantMap &entry)
    {
        awaitTask(trayHost.host().invokeMethod("onMenuItemSelected", QVariantMap{{"id", entry.value("id")}}));
    }
};

TEST_F(AppTrayTest, RowsFollowTheRunningStateAndTheGroups)
{
    TrayState stopped;
    stopped.mode = Mode::global;
    // Each state is a copy of the one before with more switched on, so the global mode set on the
    // first holds for all three.
    TrayState running = stopped.copyWith([](TrayState &s) {
        s.isStart = true;
        s.tunEnable = true;
    });
    TrayState withGroups = running.copyWith([](TrayState &s) {
        s.groups = {trayGroup("Proxy", {"a"})};
        s.autoLaunch = true;
        s.showTrayTitle = true;
    });
    // The rows above and below the part that varies. Group rows and the tun and systemProxy rows
    // go between head and tail, the latter two only while running.
    const QStringList head{"action show", "checkbox start", "checkbox speedStatistics", "separator",
                           "checkbox rule", "checkbox global [x]", "checkbox direct", "separator"};
    const QStringList tail{"checkbox autoLaunch", "action copyEnvVar", "separator", "action exit"};
    // replaceInStrings edits the list in place, hence the copies of head. It replaces parts of
    // strings, so "checkbox speedStatistics" becomes "checkbox speedStatistics [x]". The last case
    // spells out its tail because autoLaunch is checked there.
    const struct
    {
        const char *name;
        TrayState state;
        QStringList rows;
    } cases[] = {
        {"stopped", stopped, head + tail},
        {"running",
         running,
         QStringList(head).replaceInStrings("checkbox start", "checkbox stop")
             + QStringList{"checkbox tun [x]", "checkbox systemProxy", "separator"} + tail},
        {"groups",
         withGroups,
         QStringList(head)
                 .replaceInStrings("checkbox start", "checkbox stop")
                 .replaceInStrings("speedStatistics", "speedStatistics [x]")
             + QStringList{"submenu Proxy", "action actionDelayTest", "separator", "checkbox tun [x]",
                           "checkbox systemProxy", "separator", "checkbox autoLaunch [x]", "action copyEnvVar",
                           "separator", "action exit"}},
    };
    for (const auto &c : cases) {
        update(c.state);
        EXPECT_EQ(rows(), c.rows) << c.name;
    }
    // Only a menu with groups reads the delays.
    EXPECT_EQ(reader->delayReads, 1);
}

TEST_F(AppTrayTest, GroupSubmenusShowMembersWithDelaysAndTheSelection)
{
    // One member for each kind of delay: -1 shows as timeout, 0 and the other negative value as
    // delayFailed, and 123 as the number itself. Member e gets no entry and so no detail.
    reader->delays.insert("Proxy", {{"a", -1}, {"b", 0}, {"c", -2}, {"d", 123}});
    reader->selected.insert("Proxy", "d");
    TrayState state;
    // Both groups have a member named a, but only Proxy has a delay for it. The bare row under
    // Auto shows that delays are looked up by group and not by member name alone.
    state.groups = {trayGroup("Proxy", {"a", "b", "c", "d", "e"}), trayGroup("Auto", {"a"})};
    update(state);

    const QVariantList menu = lastShow().value("menu").toList();
    const QVariantMap proxy = entryLabelled(menu, "Proxy");
    // The submenu's own detail is the delay of its selected member, here d with 123.
    EXPECT_EQ(rowText(proxy), "submenu Proxy (123)");
    EXPECT_EQ(rows(proxy.value("items").toList()),
              QStringList({"checkbox a (timeout)", "checkbox b (delayFailed)", "checkbox c (delayFailed)",
                           "checkbox d [x] (123)", "checkbox e"}));
    // No selection and no delays: no details, nothing checked.
    const QVariantMap automatic = entryLabelled(menu, "Auto");
    EXPECT_EQ(rowText(automatic), "submenu Auto");
    EXPECT_EQ(rows(automatic.value("items").toList()), QStringList({"checkbox a"}));
}

TEST_F(AppTrayTest, BoundHotKeysShowAsRowDetails)
{
    TrayState state;
    // The actionDelayTest row appears only when there are groups, so its hot key needs one to show
    // on.
    state.groups = {trayGroup("Proxy", {"a"})};
    const OrderedSet<KeyboardModifier> controlAlt{KeyboardModifier::control, KeyboardModifier::alt};
    state.hotKeys.insert(HotAction::view, binding(HotAction::view, 0x70019, controlAlt));
    state.hotKeys.insert(HotAction::delayTest, binding(HotAction::delayTest, 0x70007, {KeyboardModifier::shift}));
    // Modifiers without a key do not make a usable shortcut, so this binding must leave the start
    // row without a detail.
    state.hotKeys.insert(HotAction::start, binding(HotAction::start, std::nullopt, controlAlt));
    update(state);

    const QVariantList menu = lastShow().value("menu").toList();
    // The view action belongs to the row labelled "show". The expected text comes from
    // ShortcutLabels itself, so the test checks that the right binding reaches the row and not how
    // it is spelled.
    EXPECT_EQ(entryLabelled(menu, "show").value("detail"), ShortcutLabels().text(controlAlt, 0x70019));
    EXPECT_EQ(entryLabelled(menu, "actionDelayTest").value("detail"),
              ShortcutLabels().text({KeyboardModifier::shift}, 0x70007));
    EXPECT_FALSE(entryLabelled(menu, "start").contains("detail"));
    // No hot key was given for exit, which must look the same as one without a key.
    EXPECT_FALSE(entryLabelled(menu, "exit").contains("detail"));
}

TEST_F(AppTrayTest, ChosenRowsRunTheirCommands)
{
    windowHost.answers["isVisible"] = false;
    TrayState state;
    // Running, because the tun and systemProxy rows exist only then and the first checkbox reads
    // "stop".
    state.isStart = true;
    state.groups = {trayGroup("Proxy", {"a", "b"}), trayGroup("Auto", {"c"})};
    update(state);
    // This one menu serves all the choices below: no update comes in between, so its ids are still
    // those of the menu last shown.
    const QVariantList menu = lastShow().value("menu").toList();

    const struct
    {
        const char *label;
        const char *command;
    } cases[] = {
        {"stop", "toggleRunning"},          {"speedStatistics", "updateSpeedStatistics"},
        {"direct", "changeMode direct"},    {"actionDelayTest", "delayTestGroups Proxy,Auto"},
        {"tun", "updateTun"},               {"systemProxy", "updateSystemProxy"},
        {"autoLaunch", "updateAutoLaunch"}, {"copyEnvVar", "copyProxyEnv"},
        {"exit", "handleExit"},
    };
    for (const auto &c : cases) {
        // Cleared for each row, so the comparison shows that a choice runs exactly one command and
        // nothing else.
        reader->commands.clear();
        select(entryLabelled(menu, c.label));
        EXPECT_EQ(reader->commands, QStringList({c.command})) << c.label;
    }
    reader->commands.clear();
    // A member's row has to carry its group as well, since the command names both: "changeProxy
    // Proxy b".
    select(entryLabelled(entryLabelled(menu, "Proxy").value("items").toList(), "b"));
    EXPECT_EQ(reader->commands, QStringList({"changeProxy Proxy b"}));

    select(entryLabelled(menu, "show"));
    // The window's calls may still be on their way when select returns. setSkipTaskbar is the last
    // of the three, so once it is there the whole list can be compared.
    ASSERT_TRUE(spinUntil([&] { return windowHost.methods().contains("setSkipTaskbar"); }));
    // No isVisible among the calls: the row shows the window outright and does not toggle it.
    EXPECT_EQ(windowHost.methods(), QStringList({"show", "focus", "setSkipTaskbar"}));
}

TEST_F(AppTrayTest, SafeModeChangesTheIconAndTheToolTip)
{
    const struct
    {
        bool safeMode;
        const char *asset;
        const char *toolTip;
    } cases[] = {
        {false, "assets/images/tray/macos/status_1.png", "Larkmoor"},
        {true, "assets/images/tray/macos/status_4.png", "safeModeAppTitle(Larkmoor)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppTray::getTrayIcon(c.safeMode), c.asset);
        TrayState state;
        state.safeMode = c.safeMode;
        update(state);
        const QVariantMap shown = lastShow();
        EXPECT_EQ(shown.value("toolTip"), c.toolTip);
        const QVariantMap icon = shown.value("icon").toMap();
        EXPECT_EQ(icon.value("isTemplate"), true);
        EXPECT_EQ(icon.value("size"), 18);
        // The packaged image itself, at 1x and 2x.
        QFile packaged(QStringLiteral(":/") + c.asset);
        // The test stops here if the image cannot be opened, since the comparison below would
        // otherwise be made against no bytes at all.
        ASSERT_TRUE(packaged.open(QIODevice::ReadOnly)) << c.asset;
        const QVariantList reps = icon.value("reps").toList();
        ASSERT_EQ(reps.size(), 2) << c.asset;
        // Images travel as base64 text. The first entry must be the unscaled file, byte for byte;
        // of the second only its presence is checked.
        EXPECT_EQ(reps[0].toMap().value("bytes").toString(), QString::fromLatin1(packaged.readAll().toBase64()));
    }
}

TEST_F(AppTrayTest, TitleShowsTheTrafficOnlyWhileSwitchedOn)
{
    const Traffic traffic{.up = 2048, .down = 512};
    TrayState state;
    state.showTrayTitle = true;
    // With the switch on, one update sends the title as a call of its own besides "show".
    update(state, traffic);
    ASSERT_EQ(trayHost.callsOf("setTitle").size(), 1);
    EXPECT_EQ(trayHost.callsOf("setTitle")[0].argument.toMap().value("title"), traffic.trayTitle());

    // Switching off sends an empty title instead of sending nothing, because the old text would
    // otherwise stay in the tray.
    awaitTask(appTray.updateTitle(false, traffic));
    ASSERT_EQ(trayHost.callsOf("setTitle").size(), 2);
    EXPECT_EQ(trayHost.callsOf("setTitle")[1].argument.toMap().value("title"), "");
    // Each sent title holds its own reference: copies of it come and go.
    for (int i = 0; i < 2; ++i) {
        QStringList titles;
        for (const FakeHost::Call &call : trayHost.callsOf("setTitle"))
            titles.append(call.argument.toMap().value("title").toString());
        EXPECT_EQ(titles, (QStringList{traffic.trayTitle(), QString()}));
    }
}

// The title's text outlives the tray that sent it: a title freed one time
// too many shows as a fault under ASan here, or as a wrong title below.
TEST_F(AppTrayTest, TitleOnThroughShutdownAndDestructionShowsNoFault)
{
    // This test has its own host and trays because it destroys the trays midway, while the host
    // must live on to be examined.
    FakeHost host{"tray"};
    host.answers["show"] = true;
    auto ownTray = std::make_unique<Tray>(host.app(), std::make_shared<FolderTrayAssets>(":"), "larkmoor");
    auto ownAppTray = std::make_unique<AppTray>(*ownTray, window);
    TrayState state;
    state.showTrayTitle = true;
    QStringList sent;
    // Each round turns the title on, off and on again, so two rounds send six titles. The list
    // named sent is filled alongside, in the same order.
    for (const Traffic &traffic : {Traffic{.up = 2048, .down = 512}, Traffic{.up = 1, .down = 1 << 20}}) {
        awaitTask(ownAppTray->update(reader, traffic, state));
        sent.append(traffic.trayTitle());
        awaitTask(ownAppTray->updateTitle(false, traffic));
        sent.append(QString());
        awaitTask(ownAppTray->updateTitle(true, traffic));
        sent.append(traffic.trayTitle());
    }
    awaitTask(ownAppTray->shutdown());
    // Deliberately not added to sent: after shutdown this title must be dropped, which the
    // comparison at the end confirms.
    awaitTask(ownAppTray->updateTitle(true, Traffic{.up = 7}));
    // The app tray holds on to the tray it was given, so it has to go first.
    ownAppTray.reset();
    ownTray.reset();

    QStringList titles;
    for (const FakeHost::Call &call : host.callsOf("setTitle"))
        titles.append(call.argument.toMap().value("title").toString());
    EXPECT_EQ(titles, sent);
    // With "hide" as the last call, neither the late title nor the destructors sent anything more.
    EXPECT_EQ(host.methods().last(), "hide");
}

TEST_F(AppTrayTest, AfterShutdownNothingIsSent)
{
    TrayState state;
    update(state);
    awaitTask(appTray.shutdown());
    // An update with the title switched off sends "show" alone, so these two calls are the
    // complete list.
    EXPECT_EQ(trayHost.methods(), QStringList({"show", "hide"}));

    // Switched on so that the next update would send both a menu and a title if the shutdown did
    // not hold them back.
    state.showTrayTitle = true;
    update(state, Traffic{.up = 1});
    awaitTask(appTray.updateTitle(true, Traffic{.up = 1}));
    EXPECT_EQ(trayHost.methods(), QStringList({"show", "hide"}));
}

} // namespace
