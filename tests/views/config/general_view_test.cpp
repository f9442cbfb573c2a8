/*
 * Uses the general page as a user does, tapping rows and typing into dialogs, and then compares
 * the stored settings, the texts on the rows and the two provider values meant for the core: the
 * update parameters and the setup patch. A change is followed by a settle before its result is
 * read, since rows and dialogs catch up only then. The last two tests compare the page and its
 * dialogs with named pictures, at two widths and in both brightnesses.
 */
#include "tests/views/config/general_scene.h"

#include "app/actions/settings_action.h"
#include "app/providers/state/setup_cells.h"
#include "app/widgets/inputs/input.h"
#include "app/views/config/general_rows.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/edit_view.h"
#include "app/models/defaults.h"

#include <QLineEdit>

#include <QTest>

#include <gtest/gtest.h>

namespace generaltest {

using R = GeneralRowId;

TEST(GeneralView, InboundRowsFollowAuthenticationAndTheController)
{
    GeneralScene s;
    // The plan the page reports for the section; `placed` below checks that the widgets really
    // follow it. A missing section gives an empty list, which fails the comparisons.
    const auto inbound = [&s] {
        for (const GeneralSection &section : s.page->sections())
            if (section.id == GeneralSectionId::inbound)
                return section.rows;
        return QList<GeneralRowId>{};
    };
    // Each row placed is inside the inbound section's column, in order.
    const auto placed = [&s](const QList<GeneralRowId> &rows) {
        QWidget *section = s.page->section(GeneralSectionId::inbound);
        // Starts below zero so that a first row at y 0 passes. After that each row must lie
        // strictly lower than the one before, so two rows at the same height fail too.
        int lastY = -1;
        for (const GeneralRowId id : rows) {
            QWidget *row = s.page->row(id);
            // The visibility is asked relative to the section, so the answer doesn't depend on
            // whether the window itself is on screen.
            if (!section->isAncestorOf(row) || !row->isVisibleTo(section))
                return false;
            const int y = row->mapTo(section, QPoint()).y();
            if (y <= lastY)
                return false;
            lastY = y;
        }
        return true;
    };
    EXPECT_EQ(inbound(), (QList<GeneralRowId>{R::port, R::allowLan, R::externalController, R::authentication}));
    EXPECT_TRUE(placed(inbound()));
    // The account row exists even while it isn't placed: it waits as a direct child of the page,
    // outside the section's column.
    EXPECT_EQ(s.page->row(R::account)->parentWidget(), s.page.data());

    // The switch's tap, then one settle: the rows are there in that frame.
    s.item(R::authentication)->tap();
    // The scene's own settle and not GeneralScene::settle(), which would also run posted work and
    // so hide a row that arrives late.
    s.scene.settle();
    const QList<GeneralRowId> withAccount{R::port, R::allowLan, R::externalController, R::authentication, R::account,
                                          R::password};
    EXPECT_EQ(inbound(), withAccount);
    EXPECT_TRUE(placed(withAccount));
    // The generated account shows; the password only as the mask.
    const QString account = s.network().authentication.username;
    EXPECT_EQ(account.size(), 8);
    EXPECT_EQ(s.textsOf(R::account), (QStringList{QStringLiteral("Account"), account}));
    EXPECT_EQ(s.textsOf(R::password), (QStringList{QStringLiteral("Password"), ConfigTextItem::kMask.toString()}));

    s.item(R::externalController)->tap();
    s.scene.settle();
    const QList<GeneralRowId> withSecret{R::port, R::allowLan, R::externalController, R::controllerSecret,
                                         R::authentication, R::account, R::password};
    // The secret goes in below the controller and pushes authentication, account and password
    // down, so rows already placed have to move: 6 rows become 7, with the new one fourth.
    EXPECT_EQ(inbound(), withSecret);
    EXPECT_TRUE(placed(withSecret));
    EXPECT_EQ(s.textsOf(R::controllerSecret),
              (QStringList{QStringLiteral("External controller secret"), ConfigTextItem::kMask.toString()}));

    // Both switches go off before one settle, so the page has to take out three rows in a single
    // update.
    s.item(R::authentication)->tap();
    s.item(R::externalController)->tap();
    s.scene.settle();
    EXPECT_EQ(inbound(), (QList<GeneralRowId>{R::port, R::allowLan, R::externalController, R::authentication}));
    EXPECT_TRUE(placed(inbound()));
    // Off keeps the credentials; the secret goes with the controller.
    EXPECT_EQ(s.network().authentication.username, account);
    EXPECT_EQ(s.core().secret, QString());
}

// Each switch row as the user flips it: the stored value, and whether the
// core takes it in place (update parameters) or by a new setup of the
// profile (the setup patch), or neither. Writing the value shown again
// stores nothing.
TEST(GeneralView, SwitchesStoreTheirFieldAndReachTheCoreTheirWay)
{
    enum class Way { inPlace, apply, none };
    using Stored = QString (*)(GeneralScene &);
    struct Case
    {
        GeneralRowId row;
        // The switch shown for the defaults.
        bool shown;
        // Reads the field as text, so that bool and enum settings fit one table. It is a plain
        // function pointer, which works because the lambdas made by the macros capture nothing.
        Stored stored;
        // The stored value before and after the flip.
        const char *before;
        const char *after;
        Way way;
        // The action behind the switch, called directly in the second half of the test to write a
        // value that is already stored.
        void (SettingsAction::*write)(bool);
    };
// `record` names one of the scene's readers, app, core or network, so the value is read afresh
// from the container at each call.
#define BOOL_FIELD(record, field) [](GeneralScene &s) { return QString(s.record().field ? "true" : "false"); }
#define ENUM_FIELD(record, field) [](GeneralScene &s) { return enumName(s.record().field); }
    // The switch and the stored field need not look alike: externalController goes from "close" to
    // "open", findProcess from "off" to "always", and geoLowMemory, shown as on, goes from
    // "memconservative" to "standard". A new switch row needs an entry here with the way it
    // reaches the core.
    const Case cases[] = {
        {R::autoLaunch, false, BOOL_FIELD(app, autoLaunch), "false", "true", Way::none, &SettingsAction::setAutoLaunch},
        {R::silentLaunch, false, BOOL_FIELD(app, silentLaunch), "false", "true", Way::none,
         &SettingsAction::setSilentLaunch},
        {R::autoRun, false, BOOL_FIELD(app, autoRun), "false", "true", Way::none, &SettingsAction::setAutoRun},
        {R::minimizeOnExit, true, BOOL_FIELD(app, minimizeOnExit), "true", "false", Way::none,
         &SettingsAction::setMinimizeOnExit},
        {R::checkCertificate, true, BOOL_FIELD(app, checkCertificate), "true", "false", Way::inPlace,
         &SettingsAction::setCheckCertificate},
        {R::autoCheckUpdate, true, BOOL_FIELD(app, autoCheckUpdate), "true", "false", Way::none,
         &SettingsAction::setAutoCheckUpdate},
        {R::allowLan, false, BOOL_FIELD(core, allowLan), "false", "true", Way::inPlace, &SettingsAction::setAllowLan},
        {R::externalController, false, ENUM_FIELD(core, externalController), "close", "open", Way::inPlace,
         &SettingsAction::setExternalController},
        {R::unifiedDelay, true, BOOL_FIELD(core, unifiedDelay), "true", "false", Way::inPlace,
         &SettingsAction::setUnifiedDelay},
        {R::tcpConcurrent, true, BOOL_FIELD(core, tcpConcurrent), "true", "false", Way::inPlace,
         &SettingsAction::setTcpConcurrent},
        {R::findProcess, false, ENUM_FIELD(core, findProcessMode), "off", "always", Way::inPlace,
         &SettingsAction::setFindProcess},
        {R::autoCloseConnections, true, BOOL_FIELD(app, closeConnections), "true", "false", Way::none,
         &SettingsAction::setCloseConnections},
        {R::onlyStatisticsProxy, false, BOOL_FIELD(app, onlyStatisticsProxy), "false", "true", Way::none,
         &SettingsAction::setOnlyStatisticsProxy},
        {R::ipv6, false, BOOL_FIELD(core, ipv6), "false", "true", Way::inPlace, &SettingsAction::setIpv6},
        {R::appendSystemDns, false, BOOL_FIELD(network, appendSystemDns), "false", "true", Way::apply,
         &SettingsAction::setAppendSystemDns},
        {R::geoLowMemory, true, ENUM_FIELD(core, geodataLoader), "memconservative", "standard", Way::apply,
         &SettingsAction::setGeoLowMemory},
        {R::logcat, false, BOOL_FIELD(app, openLogs), "false", "true", Way::none, &SettingsAction::setOpenLogs},
    };
#undef BOOL_FIELD
#undef ENUM_FIELD
    for (const Case &c : cases) {
        // A new scene per case, so that each flip starts from the defaults and an earlier case
        // can't colour the comparisons.
        GeneralScene s;
        SCOPED_TRACE(generalRowTitle(c.row, currentAppLocalizations()).toStdString());
        auto &container = s.scene.container();
        auto params = container.listen(updateParamsProvider, [](const auto &) {});
        auto patch = container.listen(setupPatchProvider, [](const auto &) {});
        // Snapshots from before the tap; the two comparisons after it only ask whether these
        // values moved.
        const UpdateParams paramsBefore = container.read(updateParamsProvider);
        const SetupPatch patchBefore = container.read(setupPatchProvider);
        ListItem *row = s.item(c.row);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->toggleControl(), nullptr);
        EXPECT_EQ(row->toggleControl()->value(), c.shown);
        EXPECT_EQ(c.stored(s), QLatin1String(c.before));

        row->tap();
        s.settle();
        EXPECT_EQ(c.stored(s), QLatin1String(c.after));
        EXPECT_EQ(s.item(c.row)->toggleControl()->value(), !c.shown);
        // Both directions are checked. For ipv6 the parameters must differ and the patch must not;
        // for appendSystemDns it is the other way round; for autoLaunch neither may differ. A
        // setting that takes both ways would fail.
        EXPECT_EQ(container.read(updateParamsProvider) != paramsBefore, c.way == Way::inPlace);
        EXPECT_EQ(container.read(setupPatchProvider) != patchBefore, c.way == Way::apply);

        int changes = 0;
        // Registered after the flip has settled, so the count covers nothing but the repeated
        // write below.
        auto config = container.listen(configProvider, [&changes](const auto &) { ++changes; });
        const UpdateParams paramsAfter = container.read(updateParamsProvider);
        ((*container.read(settingsActionProvider)).*c.write)(!c.shown);
        s.settle();
        // An equal value must not count as a change of the configuration, otherwise every listener
        // of the config would react to a write that alters nothing.
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(container.read(updateParamsProvider), paramsAfter);
    }
}

TEST(GeneralView, RowsShowTheirValues)
{
    GeneralScene s;
    // The update function gets the current value and returns the new one, so the four fields
    // change in one write and the other fields keep their defaults.
    s.scene.container().notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
        c.hosts.insert(QStringLiteral("router.lan"), QStringLiteral("192.168.1.1"));
        c.globalUa = QStringLiteral("agent/1");
        c.mixedPort = 7899;
        c.logLevel = LogLevel::warning;
        return c;
    });
    s.settle();
    EXPECT_EQ(s.textsOf(R::hosts), (QStringList{QStringLiteral("Hosts"), QStringLiteral("1 item")}));
    EXPECT_EQ(s.textsOf(R::userAgent), (QStringList{QStringLiteral("User-Agent"), QStringLiteral("agent/1")}));
    EXPECT_EQ(s.textsOf(R::port), (QStringList{QStringLiteral("Port"), QStringLiteral("7899")}));
    EXPECT_EQ(s.textsOf(R::logLevel), (QStringList{QStringLiteral("Log level"), QStringLiteral("warning")}));
}

TEST(GeneralView, AccountAndPasswordDialogsNormaliseAndRefuse)
{
    struct Case
    {
        const char *name;
        GeneralRowId row;
        // Put into the field as it stands, spaces and colons included, so the clean-up under test
        // is the dialog's.
        QString typed;
        // The stored text after Submit; none: refused with `error`.
        std::optional<QString> stored;
        QString error;
    };
    // The account loses outer spaces and its colons: "  a:b:c  " becomes "abc". A colon can't
    // stay, because it parts name and password in "username:password". For ": :" nothing but a
    // space is left once the colons go, so the emptiness check has to see the cleaned text. The
    // password keeps its inner space.
    const Case cases[] = {
        {"the account is trimmed and loses its colons", R::account, QStringLiteral("  a:b:c  "), QStringLiteral("abc"),
         {}},
        {"colons and spaces only are empty", R::account, QStringLiteral(": :"), std::nullopt,
         QStringLiteral("Account cannot be empty")},
        {"the password is trimmed", R::password, QStringLiteral(" pass word "), QStringLiteral("pass word"), {}},
        {"an empty password is refused", R::password, QStringLiteral("   "), std::nullopt,
         QStringLiteral("Password cannot be empty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralScene s;
        // The account and password rows are placed only while authentication is on. Switching it
        // on also generates the credentials that the dialog is expected to show.
        s.scene.container().read(settingsActionProvider)->setAuthenticationEnabled(true);
        s.settle();
        const NetworkProps before = s.network();
        s.item(c.row)->tap();
        s.settle();
        auto *dialog = s.openDialog<InputDialog>();
        ASSERT_NE(dialog, nullptr);
        // The dialog shows the value it edits.
        EXPECT_EQ(dialog->field()->text(),
                  c.row == R::account ? before.authentication.username : before.authentication.password);
        dialog->field()->setText(c.typed);
        dialog->submit();
        s.settle();
        const AuthenticationProps after = s.network().authentication;
        if (c.stored) {
            // An accepted text closes the dialog, so `dialog` must not be used in this branch any
            // more.
            EXPECT_EQ(s.openDialog<InputDialog>(), nullptr);
            EXPECT_EQ(c.row == R::account ? after.username : after.password, *c.stored);
        } else {
            // A refusal keeps the very same dialog open, with the error on its field and both
            // stored credentials untouched. It is an ASSERT because the next line uses the
            // pointer.
            ASSERT_EQ(s.openDialog<InputDialog>(), dialog);
            EXPECT_EQ(dialog->field()->errorText(), c.error);
            EXPECT_EQ(after, before.authentication);
        }
    }
}

TEST(GeneralView, PasswordAndSecretTakeAtMost512Characters)
{
    GeneralScene s;
    s.scene.container().read(settingsActionProvider)->setAuthenticationEnabled(true);
    s.settle();
    s.item(R::password)->tap();
    s.settle();
    auto *dialog = s.openDialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    QLineEdit *line = dialog->field()->lineEditor();
    ASSERT_NE(line, nullptr);
    // The field opens with the generated password in it. With everything selected the first key
    // replaces it, so the count starts from zero.
    line->selectAll();
    // One key more than the limit: 513 are typed and 512 stay. They go through the line editor as
    // real key presses, as a user's typing would.
    QTest::keyClicks(line, QString(513, u'p'));
    EXPECT_EQ(dialog->field()->text().size(), 512);
}

TEST(GeneralView, TestUrlDialogChecksWhileTypingAndResets)
{
    struct Case
    {
        const char *name;
        QString typed;
        QString error;
    };
    const Case cases[] = {
        {"ftp with a host is a URL", QStringLiteral("ftp://host.test/x"), {}},
        {"no scheme", QStringLiteral("host.test/generate_204"), QStringLiteral("Test URL must be a URL")},
        {"another scheme", QStringLiteral("file:///x"), QStringLiteral("Test URL must be a URL")},
        {"empty", QString(), QStringLiteral("Test URL cannot be empty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralScene s;
        auto &container = s.scene.container();
        auto params = container.listen(updateParamsProvider, [](const auto &) {});
        auto patch = container.listen(setupPatchProvider, [](const auto &) {});
        const UpdateParams paramsBefore = container.read(updateParamsProvider);
        const SetupPatch patchBefore = container.read(setupPatchProvider);
        s.item(R::testUrl)->tap();
        s.settle();
        auto *dialog = s.openDialog<InputDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(c.typed);
        dialog->submit();
        s.settle();
        // An accepted URL is stored exactly as typed and shows on the row as well.
        if (c.error.isEmpty()) {
            EXPECT_EQ(s.app().testUrl, c.typed);
            EXPECT_EQ(s.textsOf(R::testUrl), (QStringList{QStringLiteral("Test URL"), c.typed}));
        } else {
            EXPECT_EQ(dialog->field()->errorText(), c.error);
            // The scene started with the default URL, so finding it here shows that the refused
            // text was not stored.
            EXPECT_EQ(s.app().testUrl, defaultTestUrl());
        }
        // The URL goes with the next setup of the profile, not at once.
        EXPECT_EQ(container.read(updateParamsProvider), paramsBefore);
        // Holds for accepted and refused texts alike: even a newly stored URL leaves both values
        // as they were, so the change by itself gives the core nothing to do.
        EXPECT_EQ(container.read(setupPatchProvider), patchBefore);
    }

    // Reset answers the default and closes.
    GeneralScene s;
    // Another URL is stored first; with the default already in place, a Reset that did nothing
    // would pass.
    s.scene.container().read(settingsActionProvider)->setTestUrl(QStringLiteral("https://probe.test/204"));
    s.settle();
    s.item(R::testUrl)->tap();
    s.settle();
    auto *dialog = s.openDialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    // The button is taken by its position, so its label is checked before the click.
    ASSERT_EQ(dialog->firstButton()->label(), QStringLiteral("Reset"));
    dialog->firstButton()->click();
    s.settle();
    EXPECT_EQ(s.openDialog<InputDialog>(), nullptr);
    EXPECT_EQ(s.app().testUrl, defaultTestUrl());
}

TEST(GeneralView, HostsPageWritesOnlyAChangedMap)
{
    GeneralScene s;
    auto &container = s.scene.container();
    auto patch = container.listen(setupPatchProvider, [](const auto &) {});
    EXPECT_EQ(s.textsOf(R::hosts), (QStringList{QStringLiteral("Hosts"), QStringLiteral("None")}));

    int changes = 0;
    auto config = container.listen(configProvider, [&changes](const auto &) { ++changes; });
    // The row's own type is needed because apply() is called directly, with the map handed over
    // here instead of being edited on the hosts page.
    auto *hosts = dynamic_cast<HostsItem *>(s.page->row(R::hosts));
    ASSERT_NE(hosts, nullptr);
    // The stored map is empty by default, so this one equals it and the listener on the
    // configuration must not hear of a change.
    hosts->apply(TextMap{});
    s.settle();
    EXPECT_EQ(changes, 0);

    const SetupPatch before = container.read(setupPatchProvider);
    const TextMap one{{QStringLiteral("nas.lan"), QStringLiteral("10.0.0.2")}};
    hosts->apply(one);
    s.settle();
    EXPECT_EQ(s.core().hosts, one);
    // Hosts reach the core through the setup patch, so a map that differs has to change it.
    EXPECT_NE(container.read(setupPatchProvider), before);
    EXPECT_EQ(s.textsOf(R::hosts), (QStringList{QStringLiteral("Hosts"), QStringLiteral("1 item")}));
}

TEST(GeneralView, LooksWithTheDefaultsAndWithCredentials)
{
    // Two widths, with and without credentials, in both brightnesses, make eight pictures.
    for (const int width : {400, 1000}) {
        for (const bool credentials : {false, true}) {
            // Much taller than the default 900, so that the picture takes in rows far down the
            // page.
            GeneralScene s({width, 2400});
            if (credentials) {
                // The controller secret and the password are generated too, but they show only as
                // the mask, so the account is the one text that has to be fixed.
                const auto settings = s.scene.container().read(settingsActionProvider);
                settings->setExternalController(true);
                settings->setAuthenticationEnabled(true);
                // The generated name would differ from run to run.
                settings->setProxyAccount(QStringLiteral("alice"));
                s.settle();
            }
            // Gives names such as "general-400" and "general-credentials-1000"; the dark picture
            // adds "-dark" at the end.
            const QString name
                = QStringLiteral("general-%1%2").arg(credentials ? QStringLiteral("credentials-") : QString()).arg(width);
            s.scene.expectLooksLike(name);
            // The same scene is switched over, so the second picture also checks that a page
            // already built takes on the new colours.
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(name + QStringLiteral("-dark"));
        }
    }
}

TEST(GeneralView, DialogsLook)
{
    for (const int width : {400, 1000}) {
        // The width comes last here, after the brightness, as in "test-url-error-dark-400", unlike
        // the names of the page's pictures.
        const QString suffix = QStringLiteral("-%1").arg(width);
        {
            // Each dialog gets a block and a scene of its own, so the one before is torn down,
            // with its open dialog, before the next is built.
            GeneralScene s({width, 900});
            s.item(R::testUrl)->tap();
            s.settle();
            auto *dialog = s.openDialog<InputDialog>();
            ASSERT_NE(dialog, nullptr);
            // A URL without a scheme is refused on submit, so the dialog stays open and the
            // picture shows its error text.
            dialog->field()->setText(QStringLiteral("host.test/generate_204"));
            dialog->submit();
            s.settle();
            s.scene.expectLooksLike(QStringLiteral("test-url-error") + suffix);
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("test-url-error-dark") + suffix);
        }
        {
            GeneralScene s({width, 900});
            s.item(R::logLevel)->tap();
            s.settle();
            s.scene.expectLooksLike(QStringLiteral("log-level") + suffix);
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("log-level-dark") + suffix);
        }
        {
            GeneralScene s({width, 900});
            // Stored before the row is tapped, so that the hosts page opens with two entries to
            // show.
            s.scene.container().read(settingsActionProvider)->setHosts(
                TextMap{{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")},
                        {QStringLiteral("nas.lan"), QStringLiteral("10.0.0.2")}});
            s.settle();
            s.item(R::hosts)->tap();
            s.settle();
            ASSERT_NE(s.navigator->findChild<QWidget *>(), nullptr);
            s.scene.expectLooksLike(QStringLiteral("hosts") + suffix);
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(QStringLiteral("hosts-dark") + suffix);
        }
    }
}

} // namespace generaltest
