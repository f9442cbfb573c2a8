// The desktop preferences read from a tiny fake of the desktop portal's
// settings on a private session bus (the program runs inside
// dbus-run-session): the values at load, the SettingChanged notices, and
// the brightness cell following a switch of the colour scheme.

#include "app/bootstrap/desktop_appearance.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/theme_manager.h"
#include "app/models/config.h"
#include "app/actions/theme_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/system_text_scale.h"
#include "tests/support/await_task.h"
#include "tests/support/manual_frames.h"

#include "platform/cells/cells.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
// This and the next name are setting namespaces, sent as the first argument of ReadOne and
// SettingChanged. The three names above address the service itself.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString desktopInterface = QStringLiteral("org.gnome.desktop.interface");

// Answers ReadOne on its own bus connection and sends SettingChanged.
class FakePortal final : public QDBusVirtualObject
{
public:
    // A connection of its own makes the fake a separate peer on the bus, so requests and notices
    // travel as real messages instead of staying within the program's default session connection.
    FakePortal()
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        // The steps stop at the first failure, so the flag is true only if the bus was reached,
        // the service name was obtained and the object was registered. SingleNode limits the
        // object to this exact path, without child paths.
        registered = _bus.isConnected() && _bus.registerService(service)
                     && _bus.registerVirtualObject(path, this, QDBusConnection::SingleNode);
    }
    ~FakePortal() override
    {
        // Gives up the path and the service name before the connection, so that the fixture of the
        // next test can claim the same names again.
        _bus.unregisterObject(path);
        _bus.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    QString introspect(const QString &) const override { return {}; }

    // Returning false leaves the message to QtDBus, which answers it with an error of its own.
    // Returning true means a reply was already sent, and that includes the NotFound error for a
    // key missing from the map.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != settingsInterface || message.member() != u"ReadOne"
            || message.arguments().size() != 2)
            return false;
        const auto found = settings.find({message.arguments()[0].toString(), message.arguments()[1].toString()});
        if (found == settings.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // The QDBusVariant wrapper makes the reply carry the D-Bus variant type. Without it the
        // bare value would be sent, for example a plain unsigned integer.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(found->second))));
        return true;
    }

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        // Stored before the notice goes out, so a ReadOne that follows the notice gets the new
        // value.
        settings[{nameSpace, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(path, settingsInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        _bus.send(signal);
    }

    bool registered = false;
    std::map<std::pair<QString, QString>, QVariant> settings;

private:
    QDBusConnection _bus;
};

// Waits until a notice was sent `count` times in all (a guard ends a wait
// that never ends; it measures nothing).
bool waitFor(QSignalSpy &spy, qsizetype count = 1)
{
    // The count covers everything since the spy was made, so a notice that arrived before this
    // call is not waited for again. With one already recorded, a count of 2 waits for just one
    // more.
    while (spy.size() < count) {
        if (!spy.wait(10'000))
            return false;
    }
    return true;
}

class PortalAppearanceTest : public ::testing::Test
{
protected:
    // The portal member is built before this runs. A missing bus skips the test, while a bus on
    // which the fake could not register fails it.
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus: run inside dbus-run-session";
        ASSERT_TRUE(portal.registered);
    }

    FakePortal portal;
};

TEST_F(PortalAppearanceTest, LoadReadsTheSchemeAndTheMotionWishWithTheAppearanceKeyFirst)
{
    portal.settings[{appearance, QStringLiteral("color-scheme")}] = QVariant::fromValue(uint(1));
    portal.settings[{desktopInterface, QStringLiteral("enable-animations")}] = false;
    PortalAppearance desktop;
    QSignalSpy motion(&desktop, &DesktopPreferences::reduceMotionChanged);
    awaitTask(desktop.load());
    EXPECT_EQ(desktop.current(), Brightness::dark);
    EXPECT_TRUE(desktop.reduceMotion()) << "animations off on the desktop";
    // Loading sends one notice by itself, which is why the next wait asks for 2 in all.
    EXPECT_EQ(motion.size(), 1);

    // The animations key still says false, which alone means reduced motion. The two keys now
    // disagree, so a result of false can only come from the appearance key.
    portal.change(appearance, QStringLiteral("reduced-motion"), QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitFor(motion, 2));
    EXPECT_FALSE(desktop.reduceMotion()) << "the appearance key did not win over the desktop's";
    EXPECT_EQ(motion.last().at(0).toBool(), false);
}

TEST_F(PortalAppearanceTest, AnUnrelatedSettingSendsNoNotice)
{
    PortalAppearance desktop;
    awaitTask(desktop.load());
    // Both spies start after the load, so notices sent by the load are not counted.
    QSignalSpy brightness(&desktop, &DesktopPreferences::brightnessChanged);
    QSignalSpy motion(&desktop, &DesktopPreferences::reduceMotionChanged);
    portal.change(appearance, QStringLiteral("accent-color"), QVariant::fromValue(uint(3)));
    // A second, relevant change proves the first one was delivered.
    portal.change(appearance, QStringLiteral("reduced-motion"), QVariant::fromValue(uint(1)));
    // The bus keeps the order of messages from one sender to one receiver. Once the second change
    // shows its effect, the first has already been handled, and the empty brightness spy means
    // something.
    ASSERT_TRUE(waitFor(motion));
    EXPECT_TRUE(brightness.isEmpty());
    EXPECT_TRUE(desktop.reduceMotion());
}

TEST_F(PortalAppearanceTest, ASwitchOfTheColourSchemeChangesTheBrightnessCellAfterTheNextFrame)
{
    ui::MotionScope motion(false);
    portal.settings[{appearance, QStringLiteral("color-scheme")}] = QVariant::fromValue(uint(2));
    auto desktop = std::make_shared<PortalAppearance>();
    // Frames end only when the test says so, which makes the moment between the notice and the end
    // of the frame observable.
    ManualFrames frames;
    {
        // The inner block destroys the state and the cells before the frames and the desktop
        // declared outside it.
        QList<cells::Override> overrides = buildConfigOverrides(Config{});
        overrides.append(platformBrightnessProvider.overrideWithValue(std::shared_ptr<const PlatformBrightness>(desktop)));
        overrides.append(systemBrightnessProvider.overrideWithValue(awaitTask(desktop->brightness())));
        overrides.append(iconSetsProvider.overrideWithValue(QList<IconSet>{}));
        cells::ProviderContainer cells(overrides);
        ASSERT_EQ(cells.read(systemBrightnessProvider), Brightness::light);

        AppStateManagerServices services;
        services.desktop = desktop.get();
        const auto state = AppStateManagerState::create(cells, services);
        QSignalSpy switched(desktop.get(), &DesktopPreferences::brightnessChanged);
        state->setUp();
        portal.change(appearance, QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
        ASSERT_TRUE(waitFor(switched));
        EXPECT_EQ(cells.read(systemBrightnessProvider), Brightness::light) << "changed before the frame ended";
        frames.endFrame();
        EXPECT_EQ(cells.read(systemBrightnessProvider), Brightness::dark);
        state->dispose();
    }
}

TEST_F(PortalAppearanceTest, TheDesktopTextScaleMovesTheCellAndTheWindowWhileTheSettingFollowsIt)
{
    ui::MotionScope motion(false);
    portal.settings[{desktopInterface, QStringLiteral("text-scaling-factor")}] = 1.25;
    auto desktop = std::make_shared<PortalAppearance>();
    {
        QList<cells::Override> overrides = buildConfigOverrides(Config{});
        overrides.append(iconSetsProvider.overrideWithValue(QList<IconSet>{}));
        cells::ProviderContainer cells(overrides);
        QWidget window;
        window.resize(400, 300);
        new ThemeManager(cells, &window, new QWidget, {}, &window);
        const auto windowScale = [&window] { return ui::WindowScopes::of(&window)->look()->textScale(); };
        // The portal already offers 1.25, but the cell holds 1 until setUp brings the desktop's
        // value in.
        EXPECT_EQ(cells.read(systemTextScaleProvider), 1);

        AppStateManagerServices services;
        services.desktop = desktop.get();
        const auto state = AppStateManagerState::create(cells, services);
        // Made before setUp so that the first notice cannot be missed. That notice brings 1.25,
        // and the later change to 1.5 is the second.
        QSignalSpy changed(desktop.get(), &DesktopPreferences::textScaleChanged);
        state->setUp();
        ASSERT_TRUE(waitFor(changed));
        EXPECT_DOUBLE_EQ(cells.read(systemTextScaleProvider), 1.25);
        EXPECT_DOUBLE_EQ(windowScale(), 1.25);

        portal.change(desktopInterface, QStringLiteral("text-scaling-factor"), 1.5);
        ASSERT_TRUE(waitFor(changed, 2));
        EXPECT_DOUBLE_EQ(cells.read(systemTextScaleProvider), 1.5);
        // The cell keeps the desktop's 1.5, and only the window's look is limited. Since 1.25 came
        // through unchanged above, the limit lies between 1.25 and 1.5.
        EXPECT_DOUBLE_EQ(windowScale(), ui::Look::kMaxTextScale) << "the window clamps it";

        // A scale of the user's own wins over the desktop's.
        cells.notifier(themeSettingProvider).update([](const ThemeProps &props) {
            return props.copyWith([](ThemeProps &p) { p.textScale = TextScale{.enable = true, .scale = 0.9}; });
        });
        // The user's scale replaces the desktop's and is not multiplied with it: 0.9 is expected,
        // not 0.9 of 1.5, which would be 1.35.
        EXPECT_DOUBLE_EQ(windowScale(), 0.9);
        state->dispose();
        // The current look is static and would outlast this test, so it is cleared while the
        // window still exists.
        ui::Look::setCurrent(nullptr);
    }
}

TEST(PortalAppearanceText, ScaleValuesThatAreNoPositiveNumberCountAsNone)
{
    EXPECT_EQ(textScaleFromPortal(1.25), 1.25);
    // An integer is accepted too and comes back as a double.
    EXPECT_EQ(textScaleFromPortal(QVariant::fromValue(uint(2))), 2.0);
    EXPECT_EQ(textScaleFromPortal(0.0), std::nullopt);
    EXPECT_EQ(textScaleFromPortal(-1.0), std::nullopt);
    // A check for "zero or less" would let this and the infinity below through, as NaN compares
    // false with everything and infinity is greater than zero.
    EXPECT_EQ(textScaleFromPortal(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(textScaleFromPortal(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(textScaleFromPortal(QStringLiteral("large")), std::nullopt);
}

// Uses no fixture, so no fake portal is running and the brightness has to come from the
// application's palette.
TEST(PortalAppearanceWithoutPortal, TheBrightnessFollowsThePaletteAndMotionStaysOn)
{
    PortalAppearance desktop;
    awaitTask(desktop.load());
    EXPECT_FALSE(desktop.reduceMotion());
    EXPECT_EQ(desktop.textScale(), 1) << "no portal: the scale stays 1";
    const QPalette before = QGuiApplication::palette();
    // Lightness runs from 0 to 255, so 128 splits it in half. The greys below, 240 and 30, lie
    // clearly on either side, and choosing the opposite one forces a change whatever palette the
    // platform starts with.
    const bool wasDark = before.color(QPalette::Window).lightness() < 128;
    QSignalSpy brightness(&desktop, &DesktopPreferences::brightnessChanged);
    QPalette flipped = before;
    flipped.setColor(QPalette::Window, wasDark ? QColor(240, 240, 240) : QColor(30, 30, 30));
    QGuiApplication::setPalette(flipped);
    // No event loop runs in between, so the notice has to be sent from within setPalette.
    EXPECT_EQ(brightness.size(), 1);
    EXPECT_EQ(desktop.current(), wasDark ? Brightness::light : Brightness::dark);
    // The palette belongs to the whole application. Putting it back protects later tests and also
    // checks the switch in the other direction.
    QGuiApplication::setPalette(before);
    EXPECT_EQ(brightness.size(), 2);
}

} // namespace
