/*
 * Drives the tray plug-in through its "tray" channel and checks the answers, the events sent back
 * and what ends up on the tray icon. In the fixture the desktop's tray is replaced by a fake whose
 * state sits in a shared `FakeTrayDesk`: a call travels from the application's end through the
 * plug-in to that desk, and `desk->click` travels the other way and comes out as an event. The
 * `SystemTrayPluginTest` cases use the QSystemTrayIcon backend instead. A menu counts as attached
 * to the item just while it is open, which several tests check from both sides.
 */
#include "host/tray/system_tray_backend.h"
#include "host/tray/tray_plugin.h"

#include "tests/host/host_test_support.h"
#include "tests/host/tray/tray_test_support.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using hosttray::TrayPlugin;

QVariantMap iconOf(const QVariantList &reps, int size = 18)
{
    return {{"size", size}, {"reps", reps}, {"isTemplate", true}, {"position", "leading"}};
}

QVariantMap repOf(const QVariant &bytes)
{
    return {{"scale", 1.0}, {"bytes", bytes}};
}

QVariantMap redIcon()
{
    return iconOf({repOf(pngBase64(Qt::red, 18))});
}

QVariantMap rowOf(qint64 id, const QString &label)
{
    return {{"id", id}, {"type", "action"}, {"label", label}, {"enabled", true}};
}

// The size is in logical pixels, so a ratio of 2 asks for 36 device pixels. The middle is taken
// from the image that came back, because QIcon may hand out a smaller one than was asked for.
QColor centreOf(const QIcon &icon, qreal pixelRatio)
{
    const QImage image = icon.pixmap(QSize(18, 18), pixelRatio).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The plug-in on a fake tray, and the application's end of its channel,
// which records every event.
class TrayPluginTest : public ::testing::Test
{
protected:
    TestRegistrar registrar{nullptr};
    std::shared_ptr<FakeTrayDesk> desk = std::make_shared<FakeTrayDesk>();
    // Members are initialised in the order of declaration, so the registrar and the desk have to
    // stand above the plug-in that is built from them.
    std::unique_ptr<TrayPlugin> plugin = TrayPlugin::registerWith(registrar, fakeTrayBackends(desk));
    MethodChannel &app = registrar.appEnd("tray");
    QStringList events;
    QVariantList selected;

    void SetUp() override
    {
        // Each event gets an empty answer. Of the arguments just the id of a chosen row is kept,
        // still as a QVariant so that its type can be checked as well.
        app.setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
            events.append(method);
            if (method == QLatin1String("onMenuItemSelected"))
                selected.append(argument.toMap().value("id"));
            co_return QVariant();
        });
    }
    void TearDown() override
    {
        // The handler captures `this` and goes first, so that nothing sent while the plug-in is
        // destroyed is recorded. The deferred deletions run last, since destroying the plug-in can
        // queue one more menu.
        app.setHandler({});
        plugin.reset();
        deleteDroppedMenus();
    }

    QVariant call(const QString &method, const QVariant &argument = {})
    {
        return awaitTask(app.invokeMethod(method, argument));
    }
    QVariant show(const QVariantMap &argument) { return call("show", argument); }
    // Null stands for two cases: no menu has been sent, or there is one but it is not on the
    // screen.
    [[nodiscard]] QMenu *openedMenu() const
    {
        QMenu *menu = plugin->menu() ? &plugin->menu()->menu() : nullptr;
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

TEST_F(TrayPluginTest, CallsWithoutAnItemAnswerFalse)
{
    const std::pair<const char *, QVariant> calls[] = {
        {"show", QVariant()},          {"show", "Larkmoor"},
        {"show", QVariantList{}},      {"setTitle", QVariantMap{{"title", "1 KB/s"}}},
        {"openMenu", QVariant()},      {"setTitle", QVariant()},
    };
    for (const auto &[method, argument] : calls)
        EXPECT_EQ(call(method, argument), false) << method;
    // A refused `show` must not leave an item behind, so the factory was never asked for a
    // backend.
    EXPECT_EQ(desk->created, 0);
    EXPECT_EQ(call("hide"), true);
    EXPECT_EQ(plugin->statusItem(), nullptr);

    // Method names are matched with their case, and an event name is no method in this direction.
    for (const char *method : {"Show", "openmenu", "onMenuRequested", "setIcon"})
        EXPECT_EQ(failureOf(app, method).code(), channelcodes::notImplemented) << method;
}

TEST_F(TrayPluginTest, ADesktopWithoutATrayGetsFalseAnswers)
{
    // The factory reads this flag when an item is about to be made, not at registration, so
    // clearing it here is early enough.
    desk->available = false;
    EXPECT_EQ(show({{"icon", redIcon()}, {"menu", QVariantList{rowOf(1024, "Open")}}}), false);
    EXPECT_EQ(call("setTitle", QVariantMap{{"title", "x"}}), false);
    EXPECT_EQ(call("openMenu"), false);
    EXPECT_EQ(call("hide"), true);
    // The menu that came with the refused `show` is not kept either.
    EXPECT_EQ(plugin->menu(), nullptr);
}

TEST(SystemTrayPluginTest, NoTrayOnTheDesktopMeansShowAnswersFalse)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    TestRegistrar registrar(nullptr);
    const auto plugin = TrayPlugin::registerWith(registrar);
    MethodChannel &app = registrar.appEnd("tray");
    EXPECT_EQ(awaitTask(app.invokeMethod("show", QVariantMap{{"icon", redIcon()}})), false);
    EXPECT_EQ(awaitTask(app.invokeMethod("openMenu")), false);
    EXPECT_EQ(awaitTask(app.invokeMethod("hide")), true);
}

TEST(SystemTrayPluginTest, LeftAndRightClicksAskForTheMenu)
{
    // The number is how many menu requests one activation of that kind must cause. A new backend
    // for each reason keeps the counts apart.
    const std::pair<QSystemTrayIcon::ActivationReason, int> reasons[] = {
        {QSystemTrayIcon::Trigger, 1},     {QSystemTrayIcon::Context, 1}, {QSystemTrayIcon::DoubleClick, 0},
        {QSystemTrayIcon::MiddleClick, 0}, {QSystemTrayIcon::Unknown, 0},
    };
    for (const auto &[reason, asks] : reasons) {
        int requests = 0;
        hosttray::SystemTrayBackend backend([&requests] { ++requests; });
        emit backend.icon().activated(reason);
        EXPECT_EQ(requests, asks) << reason;
    }
}

TEST_F(TrayPluginTest, AClickWithNoMenuEverSentOnlyAsks)
{
    ASSERT_EQ(show({{"icon", redIcon()}, {"toolTip", "Larkmoor"}}), true);
    EXPECT_TRUE(desk->visible);
    desk->click();
    // The event has arrived by the time the click returns, with no turn of the event loop in
    // between.
    EXPECT_EQ(events, QStringList{"onMenuRequested"});
    EXPECT_EQ(call("openMenu"), false);
    EXPECT_EQ(plugin->statusItem()->attachedMenu(), nullptr);
}

TEST_F(TrayPluginTest, EveryClickAsksAgainAndEveryOpenPopsTheNewestMenu)
{
    ASSERT_EQ(show({{"icon", redIcon()}, {"menu", QVariantList{rowOf(1024, "Open")}}}), true);
    // The second round shows that closing the menu resets the state: the click asks again and the
    // same menu can be opened again.
    for (int round = 0; round < 2; ++round) {
        desk->click();
        EXPECT_EQ(events.count("onMenuRequested"), round + 1);
        ASSERT_EQ(call("openMenu"), true);
        QMenu *menu = openedMenu();
        ASSERT_NE(menu, nullptr) << round;
        EXPECT_EQ(plugin->statusItem()->attachedMenu(), plugin->menu());
        menu->close();
        EXPECT_EQ(plugin->statusItem()->attachedMenu(), nullptr) << round;
    }

    // A new menu while the old one is open: the old one closes and the next
    // opening shows the new one.
    ASSERT_EQ(call("openMenu"), true);
    // QPointer turns null when the menu is destroyed, so the check after `show` proves deletion
    // and not mere closing.
    const QPointer<QMenu> old(openedMenu());
    ASSERT_FALSE(old.isNull());
    // There is no icon in this map; the item keeps the one it has and the call still succeeds.
    ASSERT_EQ(show({{"menu", QVariantList{rowOf(1030, "Quit")}}}), true);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(plugin->statusItem()->attachedMenu(), nullptr);
    ASSERT_EQ(call("openMenu"), true);
    ASSERT_NE(openedMenu(), nullptr);
    EXPECT_EQ(openedMenu()->actions().value(0)->text(), "Quit");
}

TEST_F(TrayPluginTest, AChosenRowClosesTheMenuAndIsSentWithItsId)
{
    ASSERT_EQ(show({{"icon", redIcon()}, {"menu", QVariantList{rowOf(1024, "Open"), rowOf(1025, "Quit")}}}), true);
    ASSERT_EQ(call("openMenu"), true);
    QMenu *menu = openedMenu();
    ASSERT_NE(menu, nullptr);
    clickRow(*menu, menu->actions().at(1));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(plugin->statusItem()->attachedMenu(), nullptr);
    EXPECT_EQ(selected, QVariantList{qint64(1025)});
    // The application's side reads the id as an integer.
    EXPECT_EQ(selected.value(0).typeId(), QMetaType::LongLong);
}

TEST_F(TrayPluginTest, HideAnswersTrueTwiceAndALaterShowMakesANewItem)
{
    ASSERT_EQ(show({{"icon", redIcon()}, {"title", "1 KB/s"}, {"menu", QVariantList{rowOf(1024, "Open")}}}), true);
    ASSERT_EQ(call("openMenu"), true);
    const QPointer<QMenu> menu(openedMenu());
    ASSERT_FALSE(menu.isNull());

    EXPECT_EQ(call("hide"), true);
    EXPECT_TRUE(menu.isNull());
    EXPECT_FALSE(desk->visible);
    // The fake backend's destructor empties this function, so an empty one means the backend is
    // gone, not just hidden.
    EXPECT_FALSE(desk->click);
    EXPECT_EQ(plugin->statusItem(), nullptr);
    EXPECT_EQ(plugin->menu(), nullptr);
    EXPECT_EQ(call("hide"), true);
    EXPECT_EQ(call("openMenu"), false);
    EXPECT_EQ(call("setTitle", QVariantMap{{"title", "2 KB/s"}}), false);

    ASSERT_EQ(show({{"icon", redIcon()}}), true);
    // The second `show` builds a new backend, and neither the title nor the menu of the first item
    // carries over.
    EXPECT_EQ(desk->created, 2);
    EXPECT_EQ(plugin->statusItem()->title(), "");
    EXPECT_EQ(call("openMenu"), false);
}

TEST_F(TrayPluginTest, AnIconWhoseEveryRepIsBrokenKeepsTheEarlierImage)
{
    ASSERT_EQ(show({{"icon", redIcon()}, {"toolTip", "Larkmoor"}, {"menu", QVariantList{rowOf(1024, "Open")}}}),
              true);
    const hosttray::TrayMenu *menu = plugin->menu();
    // Five ways to be unreadable: a null value, a number, text that is not Base64, Base64 of bytes
    // that are no image, and no bytes at all.
    const QVariantList broken{repOf(QVariant()), repOf(42), repOf("!!!!"), repOf(QString("hello").toLatin1().toBase64()),
                              QVariantMap{{"scale", 2.0}}};
    // One unusable icon refuses the whole call, so the tool tip and the menu beside it must not be
    // applied.
    EXPECT_EQ(show({{"icon", iconOf(broken)}, {"toolTip", "Other"}, {"menu", QVariantList{rowOf(1030, "Quit")}}}),
              false);
    EXPECT_EQ(desk->iconSets, 1);
    EXPECT_EQ(centreOf(desk->icon, 1), QColor(Qt::red));
    EXPECT_EQ(desk->toolTip, "Larkmoor");
    EXPECT_EQ(plugin->menu(), menu);

    // On an item this call made, the item stays, showing nothing yet.
    call("hide");
    EXPECT_EQ(show({{"icon", iconOf(broken)}}), false);
    ASSERT_NE(plugin->statusItem(), nullptr);
    EXPECT_FALSE(plugin->statusItem()->hasImage());
    EXPECT_FALSE(desk->visible);
    EXPECT_EQ(call("setTitle", QVariantMap{{"title", "1 KB/s"}}), true);
}

TEST_F(TrayPluginTest, EachReadableRepServesItsOwnResolution)
{
    // Line breaks inside Base64 are skipped; the broken entry is dropped.
    QString wrapped = pngBase64(Qt::blue, 36);
    // Each inserted break moves the rest by one, so a step of 61 leaves lines of 60 characters:
    // breaks land at 60, 121, 182 and so on.
    for (qsizetype at = 60; at < wrapped.size(); at += 61)
        wrapped.insert(at, u'\n');
    // Both readable entries state a scale of 1.0, yet the 36 pixel one has to serve ratio 2: 36
    // pixels over a size of 18. The pixels decide, not the stated scale.
    ASSERT_EQ(show({{"icon", iconOf({repOf(pngBase64(Qt::red, 18)), repOf("%%%"), repOf(wrapped)})}}), true);
    EXPECT_EQ(centreOf(desk->icon, 1), QColor(Qt::red));
    EXPECT_EQ(centreOf(desk->icon, 2), QColor(Qt::blue));
    EXPECT_TRUE(desk->icon.isMask());
}

TEST_F(TrayPluginTest, TheTitleLinesGoUnderTheToolTip)
{
    struct Step
    {
        const char *method;
        QVariantMap argument;
        const char *toolTip;
        const char *title;
    };
    // The steps run on one item, each from the state the last one left. `show` replaces both
    // texts, so leaving one out clears it, while `setTitle` leaves the tool tip alone. A title
    // that is not a string counts as empty, and the joining line break appears just when both
    // texts are there.
    const Step steps[] = {
        {"show", {{"icon", redIcon()}, {"toolTip", "Larkmoor"}}, "Larkmoor", ""},
        {"setTitle", {{"title", "↑ 1 KB/s\n↓ 2 KB/s"}}, "Larkmoor\n↑ 1 KB/s\n↓ 2 KB/s", "↑ 1 KB/s\n↓ 2 KB/s"},
        {"show", {{"title", "3 KB/s"}}, "3 KB/s", "3 KB/s"},
        {"show", {}, "", ""},
        {"show", {{"toolTip", "Larkmoor"}, {"title", 5}}, "Larkmoor", ""},
        {"setTitle", {{"title", "4 KB/s\n"}}, "Larkmoor\n4 KB/s\n", "4 KB/s\n"},
        {"setTitle", {}, "Larkmoor", ""},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(call(step.method, step.argument), true) << step.method;
        EXPECT_EQ(desk->toolTip, QString::fromUtf8(step.toolTip)) << step.method;
        EXPECT_EQ(plugin->statusItem()->title(), QString::fromUtf8(step.title)) << step.method;
    }

    // The application repeats unchanged titles; the tray is not touched.
    const int sets = desk->toolTipSets;
    call("setTitle", QVariantMap{{"title", ""}});
    call("show", QVariantMap{{"toolTip", "Larkmoor"}});
    EXPECT_EQ(desk->toolTipSets, sets);
}

} // namespace
