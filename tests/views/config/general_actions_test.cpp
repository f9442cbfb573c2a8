/*
 * Drives the settings actions against a bare provider container and reads the result back from the
 * providers, with no widgets or database. The cases cover which secrets and credentials are
 * generated, kept or dropped, and how often listeners are told when ports change. Settings holds
 * the container for one test, so nothing carries over between them.
 */
#include "app/actions/settings_action.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace generalactionstest {

// The pattern alone would also match an empty string; the length check is what rules that out.
bool lettersAndDigits(const QString &text, int length)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]*$"));
    return text.size() == length && shape.match(text).hasMatch();
}

// The container is declared before the subscription, because the constructor listens through it
// and the subscription must be destroyed first.
struct Settings
{
    Settings()
        : watching(container.listen(configProvider, [](const auto &) {}))
    {
    }
    [[nodiscard]] SettingsAction &action() { return *container.read(settingsActionProvider); }
    [[nodiscard]] PatchClashConfig core() { return container.read(patchClashConfigProvider); }
    [[nodiscard]] AuthenticationProps authentication() { return container.read(networkSettingProvider).authentication; }

    cells::ProviderContainer container;
    cells::Subscription watching;
};

TEST(GeneralActions, TheControllerMakesItsSecretOnceAndDropsItClosed)
{
    Settings s;
    s.action().setExternalController(true);
    const QString first = s.core().secret;
    EXPECT_EQ(s.core().externalController, ExternalControllerStatus::open);
    EXPECT_TRUE(lettersAndDigits(first, 16)) << first.toStdString();

    s.action().setExternalController(false);
    EXPECT_EQ(s.core().externalController, ExternalControllerStatus::close);
    EXPECT_EQ(s.core().secret, QString());

    s.action().setExternalController(true);
    EXPECT_TRUE(lettersAndDigits(s.core().secret, 16));
    // Closing dropped the old secret, so opening again has to make a new one.
    EXPECT_NE(s.core().secret, first);

    s.action().setControllerSecret(QStringLiteral("mine"));
    // A secret that is already set is kept, even one typed by the user; a new one is made just
    // when it is empty.
    s.action().setExternalController(true);
    EXPECT_EQ(s.core().secret, QStringLiteral("mine"));
}

TEST(GeneralActions, AuthenticationMakesCredentialsOnlyWithoutAUserName)
{
    Settings s;
    // A password without a user name is replaced with the new name.
    s.action().setProxyPassword(QStringLiteral("left over"));
    s.action().setAuthenticationEnabled(true);
    const AuthenticationProps made = s.authentication();
    EXPECT_TRUE(made.enable);
    EXPECT_TRUE(lettersAndDigits(made.username, 8)) << made.username.toStdString();
    EXPECT_TRUE(lettersAndDigits(made.password, 16));

    s.action().setAuthenticationEnabled(false);
    // Switching off changes the flag alone. The credentials stay, so switching on again finds a
    // user name and brings back the same pair.
    EXPECT_EQ(s.authentication(), made.copyWith([](AuthenticationProps &a) { a.enable = false; }));
    s.action().setAuthenticationEnabled(true);
    EXPECT_EQ(s.authentication(), made);
}

TEST(GeneralActions, PortsAndResetAreOneWriteEach)
{
    Settings s;
    int changes = 0;
    // Counts notifications: five ports set one after another would give up to five, while a single
    // write gives one.
    auto counting = s.container.listen(patchClashConfigProvider, [&changes](const auto &) { ++changes; });
    s.action().setPorts(PortSet{.mixed = 7000, .http = 7001, .socks = 7002, .redir = 7003, .tproxy = 7004});
    EXPECT_EQ(changes, 1);
    const PatchClashConfig c = s.core();
    EXPECT_EQ((PortSet{c.mixedPort, c.port, c.socksPort, c.redirPort, c.tproxyPort}),
              (PortSet{.mixed = 7000, .http = 7001, .socks = 7002, .redir = 7003, .tproxy = 7004}));
    s.action().resetPorts();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(s.core().mixedPort, 7890);
    EXPECT_EQ(s.core().tproxyPort, 0);
    s.action().resetPorts();
    EXPECT_EQ(changes, 2) << "the same ports again write nothing";
}

} // namespace generalactionstest
