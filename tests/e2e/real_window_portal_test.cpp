// The account service within a user's reach, by clicks in the installed
// program: an address set on the Developer page (a refused one first, then
// the portal's stand-in on 127.0.0.1) brings the sign-in, which leads to the
// simple home; a change of address signs out at the old service and never
// hands its token to the new one; after a sign-out the sign-in page clears
// the address, and the program is back without an account.

#include "tests/e2e/real_window_fixture.h"

#include "tests/support/portal_test_server.h"

#include <QFile>
#include <QStandardPaths>

#include <csignal>

namespace realwindowtest {

TEST_F(RealWindow, anAddressSetOnTheDeveloperPageSignsInAndAChangeOrAClearOfItSignsOut)
{
    for (const char *tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    QString why;
    ASSERT_TRUE(startKeyring(why)) << why.toStdString();
    const QString email = QStringLiteral("window@example.com");
    const QString password = QStringLiteral("pw");
    PortalTestServer first;
    PortalTestServer second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    first.addAccount({.email = email,
                      .password = password,
                      .subscriptions = {first.subscription(QStringLiteral("1"), QStringLiteral("Basic"))}});
    second.addAccount({.email = email,
                       .password = password,
                       .subscriptions = {second.subscription(QStringLiteral("2"), QStringLiteral("Other"))}});
    // Developer mode is on already: its five clicks have a test of their own.
    _settings["appSettingProps"]["developerMode"] = true;
    ASSERT_TRUE(savePreferences());

    Program app(_env);
    agreeOnFirstStart(app);
    if (HasFatalFailure())
        return;
    const std::optional<XWindow> window = mainWindow(app);
    ASSERT_TRUE(window);
    const QRect whole = window->rect;
    const auto labelled = [&](const QString &label) { return app.control.settledRect(label, true); };
    const auto shown = [&](const QString &label) { return app.control.shownRect(label, true).has_value(); };
    const auto account = [&] { return app.control.read("account"); };
    const auto storedAddress = [&]() -> std::string {
        QFile preferences(dataDir() + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::ReadOnly))
            return "<none>";
        const json store = json::parse(preferences.readAll().toStdString(), nullptr, false);
        if (!store.is_object() || !store.contains("config"))
            return "<none>";
        const json config = json::parse(store["config"].get<std::string>(), nullptr, false);
        const json portal = config.is_object() ? config["lookupEndpoints"].value("accountPortal", json::object())
                                               : json::object();
        return portal.value("apiBase", std::string());
    };
    const auto pages = [&] {
        QStringList present;
        for (const char *page : {"Dashboard", "Proxies", "Profiles", "Tools"}) {
            if (app.shown(page))
                present.append(QLatin1String(page));
        }
        return present;
    };
    // Tools (unless it shows), then its Developer row, then the address
    // dialog with its text selected; the dialog is up once its Submit
    // button shows.
    const auto openAddressDialog = [&](const char *prefix) -> std::string {
        const std::string tools = std::string(prefix) + "-tools";
        const std::string developer = std::string(prefix) + "-developer";
        const std::string dialog = std::string(prefix) + "-address-dialog";
        std::string failed;
        if (app.control.read("currentPageLabel") != "tools")
            failed = clickUntil(app, app.settled("Tools"), whole, tools.c_str(),
                                [&] { return app.control.read("currentPageLabel") == "tools"; });
        if (!failed.empty())
            return failed;
        failed = clickUntil(app, wheelToRow(app, "Developer mode", whole.center()), whole, developer.c_str(),
                            [&] { return shown(QStringLiteral("Service address")); });
        if (!failed.empty())
            return failed;
        return clickUntil(app, labelled(QStringLiteral("Service address")), whole, dialog.c_str(),
                          [&] { return shown(QStringLiteral("Submit")); });
    };
    // The sign-in page's way out lies below the fold of a small window: the
    // wheel over the page brings it up.
    const auto wayOut = [&]() -> std::optional<QRect> {
        for (int turn = 0; turn < 12 && !app.shown("lmLoginClearService"); ++turn) {
            if (!_desktop.wheel(whole.center(), 3))
                break;
            stillScreen();
        }
        return app.settled("lmLoginClearService");
    };
    const auto signIn = [&](const char *name) -> std::string {
        for (const auto &[field, typed] : {std::pair{"lmLoginEmail", email}, std::pair{"lmLoginPassword", password}}) {
            const std::optional<QRect> place = app.settled(field);
            if (!place || !_desktop.click(place->center()) || !_desktop.keys(QStringLiteral("ctrl+a"))
                || !_desktop.type(typed))
                return std::string("could not type into ") + field;
        }
        return clickUntil(app, app.settled("lmLoginSubmit"), whole, name,
                          [&] { return app.shown("lmConnectButton").has_value(); });
    };

    // Without a service Tools has no account section.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "no-service-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    EXPECT_FALSE(app.shown("toolsSimpleModeSwitch"));
    EXPECT_FALSE(shown(QStringLiteral("我的账号")));
    EXPECT_EQ(account().value("setUp", true), false);

    // A refused address: plain http to another host keeps the dialog open
    // and stores nothing.
    ASSERT_EQ(openAddressDialog("refused"), "");
    ASSERT_TRUE(_desktop.type(QStringLiteral("http://portal.example.test/")));
    stillScreen();
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    stillScreen();
    step("address-refused");
    EXPECT_TRUE(shown(QStringLiteral("Submit"))) << "the dialog closed on a refused address";
    EXPECT_EQ(account().value("setUp", true), false);

    // The stand-in's address, typed over the refused one: the sign-in page
    // takes the window, with the way out of an address the user set.
    ASSERT_TRUE(_desktop.keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(_desktop.type(first.apiBase()));
    stillScreen();
    step("address-typed");
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown("lmLoginEmail").has_value(); }))
        << "no sign-in page after the address was set\n" << app.output().right(3000).constData();
    EXPECT_EQ(account().value("setUp", false), true);
    EXPECT_TRUE(app.waitFor([&] { return storedAddress() == first.apiBase().toStdString(); })) << storedAddress();
    stillScreen();
    step("sign-in-page");
    EXPECT_TRUE(wayOut()) << "no way out of the address on the sign-in page";
    stillScreen();
    step("sign-in-way-out");
    EXPECT_TRUE(first.requestsTo(QStringLiteral("auth/login")).isEmpty());

    // Signed in: the simple home, with Tools beside it.
    ASSERT_EQ(signIn("first-simple-home"), "");
    EXPECT_EQ(app.control.read("simpleMode"), true);
    ASSERT_TRUE(app.waitFor([&] { return pages() == QStringList{"Dashboard", "Tools"}; }))
        << pages().join(u' ').toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        const json profile = app.control.read("currentProfile");
        return profile.is_object() && profile.value("label", std::string()) == "Basic";
    })) << app.control.read("profiles").dump();
    const QStringList firstTokens = first.receivedTokens();
    ASSERT_FALSE(firstTokens.isEmpty());

    // The second stand-in's address, set while signed in at the first: the
    // first revokes its token, the plan's profile goes, the sign-in shows.
    ASSERT_EQ(openAddressDialog("change"), "");
    ASSERT_TRUE(_desktop.type(second.apiBase()));
    ASSERT_TRUE(_desktop.keys(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitFor([&] { return app.shown("lmLoginEmail").has_value(); }))
        << app.output().right(3000).constData();
    ASSERT_TRUE(app.waitFor([&] { return first.requestsTo(QStringLiteral("auth/logout")).size() == 1; }));
    EXPECT_EQ(first.requestsTo(QStringLiteral("auth/logout")).first().header("Authorization"),
              "Bearer " + firstTokens.first().toUtf8());
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("profiles").empty(); }))
        << app.control.read("profiles").dump();
    stillScreen();
    step("changed-sign-in-page");

    ASSERT_EQ(signIn("second-simple-home"), "");
    ASSERT_TRUE(app.waitFor([&] {
        const json profile = app.control.read("currentProfile");
        return profile.is_object() && profile.value("label", std::string()) == "Other";
    })) << app.control.read("profiles").dump();
    EXPECT_FALSE(second.receivedTokens().isEmpty());
    EXPECT_EQ(second.foreignTokens(), QStringList()) << "the new service received the old one's token";

    // Signed out from Tools; then the sign-in page clears the address and
    // the program is back with every page and no account section.
    // Tools keeps its scroll offset: the wheel brings the account row back.
    ASSERT_EQ(clickUntil(app, app.settled("Tools"), whole, "second-tools",
                         [&] { return app.control.read("currentPageLabel") == "tools"; }),
              "");
    for (int turn = 0; turn < 12 && !app.shown("lmSignOut"); ++turn) {
        ASSERT_TRUE(_desktop.wheel(whole.center(), -3));
        stillScreen();
    }
    ASSERT_EQ(clickUntil(app, app.settled("lmSignOut"), whole, "sign-out-question",
                         [&] { return shown(QStringLiteral("退出")); }),
              "");
    ASSERT_EQ(clickUntil(app, labelled(QStringLiteral("退出")), whole, "signed-out",
                         [&] { return app.shown("lmLoginEmail").has_value(); }),
              "");
    ASSERT_TRUE(app.waitFor([&] { return second.requestsTo(QStringLiteral("auth/logout")).size() == 1; }));
    ASSERT_EQ(clickUntil(app, wayOut(), whole, "address-cleared",
                         [&] { return app.shown("Dashboard").has_value() && !app.shown("lmLoginEmail"); }),
              "");
    EXPECT_EQ(account().value("setUp", true), false);
    EXPECT_EQ(app.control.read("simpleMode"), false);
    ASSERT_TRUE(app.waitFor([&] { return pages() == QStringList{"Dashboard", "Proxies", "Profiles", "Tools"}; }))
        << pages().join(u' ').toStdString();
    EXPECT_TRUE(app.waitFor([&] { return storedAddress().empty(); })) << storedAddress();
    EXPECT_EQ(first.foreignTokens(), QStringList()) << "the old service received the new one's token";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.output().right(3000).constData();
}

} // namespace realwindowtest
