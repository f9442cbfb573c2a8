// The desktop preferences read from a tiny fake of the desktop portal's
// settings on a private session bus (the program runs inside
// dbus-run-session): the values at load, the SettingChanged notices, and
// the brightness cell following a switch of the colour scheme.

#include "app/bootstrap/desktop_appearance.h"
#include "app/manager/app_state_manager.h"
#include "app/models/config.h"
#include "app/providers/action/theme_action.h"
#include "app/providers/app_state.h"
#include "app/providers/icon_sets.h"
#include "app/providers/settings_cells.h"
#include "tests/support/await_task.h"
#include "tests/support/manual_frames.h"

#include "platform/cells/cells.h"
#include "platform/ui/motion/motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString desktopInterface = QStringLiteral("org.gnome.desktop.interface");

// Answers ReadOne on its own bus connection and sends SettingChanged.
class FakePortal final : public QDBusVirtualObject
{
public:
    FakePortal()
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        registered = _bus.isConnected() && _bus.registerService(service)
                     && _bus.registerVirtualObject(path, this, QDBusConnection::SingleNode);
    }
    ~FakePortal() override
    {
        _bus.unregisterObject(path);
        _bus.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    QString introspect(const QString &) const override { return {}; }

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
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(found->second))));
        return true;
    }

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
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
    while (spy.size() < count) {
        if (!spy.wait(10'000))
            return false;
    }
    return true;
}

class PortalAppearanceTest : public ::testing::Test
{
protected:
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
    EXPECT_EQ(motion.size(), 1);

    portal.change(appearance, QStringLiteral("reduced-motion"), QVariant::fromValue(uint(0)));
    ASSERT_TRUE(waitFor(motion, 2));
    EXPECT_FALSE(desktop.reduceMotion()) << "the appearance key did not win over the desktop's";
    EXPECT_EQ(motion.last().at(0).toBool(), false);
}

TEST_F(PortalAppearanceTest, AnUnrelatedSettingSendsNoNotice)
{
    PortalAppearance desktop;
    awaitTask(desktop.load());
    QSignalSpy brightness(&desktop, &DesktopPreferences::brightnessChanged);
    QSignalSpy motion(&desktop, &DesktopPreferences::reduceMotionChanged);
    portal.change(appearance, QStringLiteral("accent-color"), QVariant::fromValue(uint(3)));
    // A second, relevant change proves the first one was delivered.
    portal.change(appearance, QStringLiteral("reduced-motion"), QVariant::fromValue(uint(1)));
    ASSERT_TRUE(waitFor(motion));
    EXPECT_TRUE(brightness.isEmpty());
    EXPECT_TRUE(desktop.reduceMotion());
}

TEST_F(PortalAppearanceTest, ASwitchOfTheColourSchemeChangesTheBrightnessCellAfterTheNextFrame)
{
    ui::MotionScope motion(false);
    portal.settings[{appearance, QStringLiteral("color-scheme")}] = QVariant::fromValue(uint(2));
    auto desktop = std::make_shared<PortalAppearance>();
    ManualFrames frames;
    {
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

TEST(PortalAppearanceWithoutPortal, TheBrightnessFollowsThePaletteAndMotionStaysOn)
{
    PortalAppearance desktop;
    awaitTask(desktop.load());
    EXPECT_FALSE(desktop.reduceMotion());
    const QPalette before = QGuiApplication::palette();
    const bool wasDark = before.color(QPalette::Window).lightness() < 128;
    QSignalSpy brightness(&desktop, &DesktopPreferences::brightnessChanged);
    QPalette flipped = before;
    flipped.setColor(QPalette::Window, wasDark ? QColor(240, 240, 240) : QColor(30, 30, 30));
    QGuiApplication::setPalette(flipped);
    EXPECT_EQ(brightness.size(), 1);
    EXPECT_EQ(desktop.current(), wasDark ? Brightness::light : Brightness::dark);
    QGuiApplication::setPalette(before);
    EXPECT_EQ(brightness.size(), 2);
}

} // namespace
