/*
 * Checks the values behind the backup page without building a widget. Two local providers wrap the
 * content functions, so a test writes through the settings action and reads back what the page
 * would be given. The fixture watches those cells and the account cell for the whole test, because
 * an unwatched cell starts again from its default. The file name dialog's options and the account
 * form's checks are plain functions and are called directly.
 */
#include "app/views/backup_and_restore/backup_and_restore_content.h"

#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/dialogs/dialog.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace backupcontenttest {

// The content functions need a `cells::Ref`, which a provider's build function receives; wrapping
// them also lets the fixture listen to the result.
const cells::Provider<BackupAndRestoreContent> contentCell{
    "backupContentTest", [](cells::Ref &ref) { return backupAndRestoreContent(ref); }};
const cells::Provider<RestoreStrategyContent> strategyCell{
    "backupStrategyTest", [](cells::Ref &ref) { return restoreStrategyContent(ref); }};

// GoogleTest makes a new fixture for each test, so the container and the change count start
// afresh. The subscriptions are declared after the container and are therefore released before it.
struct BackupContentFixture : ::testing::Test
{
    BackupContentFixture()
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
    {
        contentSub = container.listen(contentCell, [](const BackupAndRestoreContent &) {});
        strategySub = container.listen(strategyCell, [](const RestoreStrategyContent &) {});
        // Counts the account changes that reach a listener, for the test that expects none.
        davSub = container.listen(davSettingProvider, [this](const std::optional<DAVProps> &) { ++davChanges; });
    }

    SettingsAction &settings() { return *container.read(settingsActionProvider); }

    bool english;
    cells::ProviderContainer container;
    cells::Subscription contentSub;
    cells::Subscription strategySub;
    cells::Subscription davSub;
    int davChanges = 0;
};

const DAVProps kAccount{.uri = QStringLiteral("https://dav.example/"), .user = QStringLiteral("alice"),
                        .password = QStringLiteral("secret"), .fileName = QStringLiteral("backup.zip")};

// Walks one account through its life: none, bound, renamed, removed. Renaming must leave the
// address and password as they were, and removal must bring back the default remote content.
TEST_F(BackupContentFixture, TheRemoteSectionFollowsTheAccount)
{
    EXPECT_EQ(container.read(contentCell).remote, BackupRemoteContent{});

    settings().setDavProps(kAccount);
    EXPECT_EQ(container.read(contentCell).remote,
              (BackupRemoteContent{.bound = true, .user = QStringLiteral("alice"), .fileName = QStringLiteral("backup.zip")}));

    settings().setDavFileName(QStringLiteral("x.zip"));
    const std::optional<DAVProps> renamed = container.read(davSettingProvider);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->fileName, QStringLiteral("x.zip"));
    EXPECT_EQ(renamed->uri, kAccount.uri);
    EXPECT_EQ(renamed->password, kAccount.password);

    settings().setDavProps(std::nullopt);
    EXPECT_EQ(container.read(contentCell).remote, BackupRemoteContent{});
    // A file name without an account binds nothing.
    settings().setDavFileName(QStringLiteral("y.zip"));
    EXPECT_FALSE(container.read(davSettingProvider));
}

// The count is compared with its value after the first write, since that write may itself notify.
// Neither an equal account nor an equal file name may raise it.
TEST_F(BackupContentFixture, WritingTheSameAccountAgainTellsNobody)
{
    settings().setDavProps(kAccount);
    const int after = davChanges;
    settings().setDavProps(kAccount);
    settings().setDavFileName(kAccount.fileName);
    EXPECT_EQ(davChanges, after);
}

// Nothing is stored at first, so the first read shows the default. `override` is a legal
// enumerator name because C++ reserves the word only in certain positions.
TEST_F(BackupContentFixture, TheStrategyReadsCompatibleUntilOverrideIsStored)
{
    EXPECT_EQ(container.read(strategyCell),
              (RestoreStrategyContent{.strategy = RestoreStrategy::compatible, .label = QStringLiteral("Compatible")}));
    settings().setRestoreStrategy(RestoreStrategy::override);
    EXPECT_EQ(container.read(strategyCell),
              (RestoreStrategyContent{.strategy = RestoreStrategy::override, .label = QStringLiteral("Override")}));
    // The choice must be in the app settings themselves, not just in the content derived from
    // them.
    EXPECT_EQ(container.read(appSettingProvider).restoreStrategy, RestoreStrategy::override);
}

TEST_F(BackupContentFixture, TheLoadingFlagOfRunsReachesThePage)
{
    EXPECT_FALSE(container.read(contentCell).loading);
    // The flag is kept per tag; the page's content follows the one for `backup_restore`.
    container.notifier(loadingProvider(LoadingTag::backup_restore)).setValue(true);
    EXPECT_TRUE(container.read(contentCell).loading);
}

// The reset value is the fixed default name, whatever name the dialog opens with: `x.zip` here
// still resets to `backup.zip`.
TEST_F(BackupContentFixture, TheFileNameDialogResetsToTheDefaultName)
{
    const InputDialogOptions options = backupFileNameDialog(QStringLiteral("x.zip"));
    EXPECT_EQ(options.title, QStringLiteral("File"));
    EXPECT_EQ(options.value, QStringLiteral("x.zip"));
    EXPECT_EQ(options.maxLength, std::optional<int>(255));
    EXPECT_EQ(options.resetValue, std::optional<QString>(QStringLiteral("backup.zip")));
    EXPECT_FALSE(options.validator);
}

TEST_F(BackupContentFixture, TheAccountFormsChecks)
{
    const std::optional<QString> valid;
    const QString badAddress = QStringLiteral("Please enter a valid WebDAV address");
    const struct
    {
        const char *name;
        std::function<std::optional<QString>(const QString &)> check;
        QString text;
        std::optional<QString> error;
    } cases[] = {
        {"an ftp address with a host", &davAddressError, QStringLiteral("ftp://h"), valid},
        {"an https address", &davAddressError, QStringLiteral("https://dav.example/dav/"), valid},
        {"no scheme", &davAddressError, QStringLiteral("h.com"), badAddress},
        {"no host", &davAddressError, QStringLiteral("http://"), badAddress},
        {"an empty address", &davAddressError, QString(), badAddress},
        {"another scheme", &davAddressError, QStringLiteral("file:///etc"), badAddress},
        {"an account", &davAccountError, QStringLiteral("alice"), valid},
        {"an empty account", &davAccountError, QString(), QStringLiteral("Account cannot be empty")},
        {"a password", &davPasswordError, QStringLiteral(" "), valid},
        {"an empty password", &davPasswordError, QString(), QStringLiteral("Password cannot be empty")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(c.text), c.error);
    }
}

} // namespace backupcontenttest
