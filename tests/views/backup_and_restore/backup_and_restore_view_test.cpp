// The backup page on a navigator: the Remote section by the account, the
// account form, the restore options and strategy dialogs, with golden
// images. The connection check of a bound account goes to the test HTTP
// server on 127.0.0.1, which answers OPTIONS, refuses it or holds it.

#include "app/views/backup_and_restore/backup_and_restore_view.h"

#include "app/common/system/picker.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/backup_and_restore/restore_options_dialog.h"
#include "app/views/backup_and_restore/webdav_form_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/connection_mark.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace backupviewtest {

// Records what the page asked of the pickers; cancels every one.
class RecordingPicker final : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override
    {
        ++picks;
        co_return std::optional<PickedFile>();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override
    {
        ++saves;
        co_return std::optional<QString>();
    }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::optional<QString>(); }

    // Counts the file requests, so a test can tell a dialog that was dismissed from one that went
    // on to ask for a file. `pickImage` is not counted.
    int picks = 0;
    int saves = 0;
};

// How the server treats the connection check: status 200, status 401, or a request held open so
// that the check stays pending.
enum class Server { answers, refuses, holds };

// Mounts the real page on a navigator, with a local server for the account and a recording picker
// for files. The server is declared before the scene and so outlives it: a page that is going away
// still has its server.
struct BackupScene
{
    explicit BackupScene(QSize size, std::optional<Server> account = std::nullopt)
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("backup_and_restore"))
    {
        // The handler reads `serverMode` on every request, so the mode may be set after the server
        // has started.
        server.setHandler([this](const ReceivedRequest &) {
            if (serverMode == Server::holds)
                return TestReply{.hold = true};
            return TestReply{.status = serverMode == Server::answers ? 200 : 401};
        });
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which GoogleTest
        // does not allow in a constructor.
        EXPECT_TRUE(server.start());
        // The picker is shared beyond this scene, so the destructor takes the service out again.
        picker().setService(pickerService);
        auto &container = scene.container();
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = double(size.width()), .height = 800});
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<BackupAndRestore>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        // Written while the page watches it: an unwatched cell starts again
        // from its default.
        if (account) {
            // The mode is set before the account, because storing the account is what makes the
            // page check the connection. No file name is given, so the account keeps the default
            // `backup.zip`.
            serverMode = *account;
            container.notifier(davSettingProvider).setValue(DAVProps{
                .uri = server.url(QStringLiteral("/")), .user = QStringLiteral("alice@example.org"),
                .password = QStringLiteral("secret")});
        }
        scene.settle();
    }

    // The root scope ends while its navigator still exists, and then the navigator goes, taking
    // the page with it. Settling and running posted work lets what is left finish while the
    // container and server are alive. The picker service is removed last, so late work still finds
    // it.
    ~BackupScene()
    {
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
        picker().setService(nullptr);
    }

    // Looks in the topmost route alone. The result is null when that route holds no `D`, which is
    // how tests also see that a dialog has closed.
    template <class D>
    [[nodiscard]] D *openDialog() const
    {
        ui::Route *route = navigator->currentRoute();
        return route ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    // Posted work can change widgets after the first pass, so the scene is settled a second time
    // before anything is read or painted.
    void settle()
    {
        scene.settle();
        runPosted();
        scene.settle();
    }

    // Waits for the connection mark to leave the loader.
    void awaitCheck()
    {
        // The value stays empty while a check is pending, so this must not be called with
        // `Server::holds`: the wait would run out and fail.
        ASSERT_TRUE(spinUntil([this] { return page->connection().value().has_value(); }));
        settle();
    }

    // Compares two images, `name` in light and `name-dark` in dark, and goes back to light so that
    // the next steps start from the same look.
    void looks(const QString &name)
    {
        scene.expectLooksLike(name);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }

    [[nodiscard]] std::optional<DAVProps> stored() { return scene.container().read(davSettingProvider); }

    bool english;
    Server serverMode = Server::answers;
    TestHttpServer server;
    std::shared_ptr<RecordingPicker> pickerService = std::make_shared<RecordingPicker>();
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<BackupAndRestore> page;
};

// The golden image names carry the width, so these two sizes need different widths.
const QSize kSizes[] = {QSize(400, 800), QSize(1000, 800)};

// Four account states at two widths, each light and dark, make 16 images. A held check at width
// 400, for example, gives `account-checking-400` and `account-checking-400-dark`.
TEST(BackupAndRestoreView, LooksWithoutAnAccountAndWithEachMark)
{
    const struct
    {
        std::optional<Server> account;
        const char *name;
    } cases[] = {
        {std::nullopt, "no-account"},
        {Server::holds, "account-checking"},
        {Server::answers, "account-reachable"},
        {Server::refuses, "account-unreachable"},
    };
    for (const QSize size : kSizes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            BackupScene s(size, c.account);
            // One of the two sections shows at a time, chosen by whether an account is stored, not
            // by whether its server can be reached.
            EXPECT_EQ(s.page->unboundSection()->isVisible(), !c.account);
            EXPECT_EQ(s.page->boundSection()->isVisible(), c.account.has_value());
            // A held request has no result to wait for. Of the other two, 200 must read as true
            // and 401 as false; a refusal is a result, unlike the empty value of a pending check.
            if (c.account && *c.account != Server::holds) {
                s.awaitCheck();
                EXPECT_EQ(s.page->connectionMark()->content().reachable,
                          std::optional<bool>(*c.account == Server::answers));
            }
            if (c.account == Server::holds)
                EXPECT_EQ(s.page->connectionMark()->content().reachable, std::nullopt);
            s.looks(QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(size.width()));
        }
    }
}

// One scene goes through binding, an unchanged save and deletion, so each part starts from the
// account the previous one left. The form is looked up again after every opening, since each
// opening makes its own dialog.
TEST(BackupAndRestoreView, TheFormBindsEditsAndDeletesTheAccount)
{
    BackupScene s(QSize(1000, 800));
    s.page->bindButton()->click();
    s.settle();
    auto *form = s.openDialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    // With no account stored there is nothing to delete, so the form has no such button; it is
    // there once an account is being edited.
    EXPECT_EQ(form->deleteButton(), nullptr);
    form->addressField()->setText(s.server.url(QStringLiteral("/")));
    form->accountField()->setText(QStringLiteral("alice"));
    form->passwordField()->setText(QStringLiteral("secret"));
    form->submit();
    s.settle();
    const std::optional<DAVProps> bound = s.stored();
    ASSERT_TRUE(bound);
    // The test fills in no file name, so the stored account gets the default one.
    EXPECT_EQ(*bound, (DAVProps{.uri = s.server.url(QStringLiteral("/")), .user = QStringLiteral("alice"),
                                .password = QStringLiteral("secret"), .fileName = QStringLiteral("backup.zip")}));
    s.awaitCheck();
    EXPECT_TRUE(s.page->boundSection()->isVisible());
    EXPECT_EQ(s.page->connectionMark()->content().reachable, std::optional<bool>(true));
    // Taken once the first check is over, so any later request would show up as a difference.
    const qsizetype checks = s.server.requests().size();

    // Saving the form unchanged stores the same value: no new check.
    s.page->editButton()->click();
    s.settle();
    form = s.openDialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->passwordField()->text(), QStringLiteral("secret"));
    form->submit();
    s.settle();
    EXPECT_EQ(s.server.requests().size(), checks);
    EXPECT_EQ(s.page->connectionMark()->content().reachable, std::optional<bool>(true));

    // Delete removes the account at once.
    s.page->editButton()->click();
    s.settle();
    form = s.openDialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->deleteButton(), nullptr);
    form->deleteButton()->click();
    s.settle();
    EXPECT_FALSE(s.stored());
    EXPECT_TRUE(s.page->unboundSection()->isVisible());
    EXPECT_FALSE(s.page->boundSection()->isVisible());
    EXPECT_EQ(s.openDialog<WebDAVFormDialog>(), nullptr);
}

// Submitting either stores the account or leaves an error on each field at fault. The first case
// is the one that stores; the others must store nothing.
TEST(BackupAndRestoreView, TheFormRefusesWhatItCannotStore)
{
    const struct
    {
        const char *name;
        QString address;
        QString account;
        QString password;
        QString addressError;
        QString accountError;
        QString passwordError;
    } cases[] = {
        {"ftp with a host passes", QStringLiteral("ftp://h"), QStringLiteral("a"), QStringLiteral("p"), {}, {}, {}},
        {"no scheme", QStringLiteral("h.com"), QStringLiteral("a"), QStringLiteral("p"),
         QStringLiteral("Please enter a valid WebDAV address"), {}, {}},
        {"no host", QStringLiteral("http://"), QStringLiteral("a"), QStringLiteral("p"),
         QStringLiteral("Please enter a valid WebDAV address"), {}, {}},
        {"empty account and password", QStringLiteral("https://h"), {}, {}, {},
         QStringLiteral("Account cannot be empty"), QStringLiteral("Password cannot be empty")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BackupScene s(QSize(1000, 800));
        s.page->bindButton()->click();
        s.settle();
        auto *form = s.openDialog<WebDAVFormDialog>();
        ASSERT_NE(form, nullptr);
        form->addressField()->setText(c.address);
        form->accountField()->setText(c.account);
        form->passwordField()->setText(c.password);
        form->submit();
        s.settle();
        // A case counts as valid when it expects no error text at all, so the table needs no
        // separate column for it.
        const bool valid = c.addressError.isEmpty() && c.accountError.isEmpty() && c.passwordError.isEmpty();
        EXPECT_EQ(s.stored().has_value(), valid);
        // A stored account ends the form's work, so its fields are not read after that.
        if (valid)
            continue;
        // All three fields are compared, so an error on a field that was filled in correctly fails
        // the test too.
        EXPECT_EQ(form->addressField()->errorText(), c.addressError);
        EXPECT_EQ(form->accountField()->errorText(), c.accountError);
        EXPECT_EQ(form->passwordField()->errorText(), c.passwordError);
    }
}

// The field is filled to the limit and one more key is typed into the line editor, as a user
// would. The typed `q` differs from the `p` characters, so replacing one would be noticed as well
// as appending a 513th.
TEST(BackupAndRestoreView, ThePasswordTakesNoMoreThan512Characters)
{
    BackupScene s(QSize(1000, 800));
    s.page->bindButton()->click();
    s.settle();
    auto *form = s.openDialog<WebDAVFormDialog>();
    ASSERT_NE(form, nullptr);
    form->passwordField()->setText(QString(512, u'p'));
    QLineEdit *line = form->passwordField()->lineEditor();
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Q);
    EXPECT_EQ(form->passwordField()->text(), QString(512, u'p'));
}

// The errors appear on submitting, so the errors case submits and the other two do not. The filled
// case reveals its password, so the image shows the text itself.
TEST(BackupAndRestoreView, TheFormLooksEmptyFilledAndWithItsErrors)
{
    for (const QSize size : kSizes) {
        const struct
        {
            const char *name;
            QString address;
            QString account;
            QString password;
            bool reveal;
            bool submit;
        } cases[] = {
            {"form-empty", {}, {}, {}, false, false},
            {"form-filled", QStringLiteral("https://dav.example.org/remote.php/dav/files/alice/"),
             QStringLiteral("alice"), QStringLiteral("c0rrect horse"), true, false},
            {"form-errors", QStringLiteral("h.com"), {}, {}, false, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            BackupScene s(size);
            s.page->bindButton()->click();
            s.settle();
            auto *form = s.openDialog<WebDAVFormDialog>();
            ASSERT_NE(form, nullptr);
            form->addressField()->setText(c.address);
            form->accountField()->setText(c.account);
            form->passwordField()->setText(c.password);
            form->passwordField()->setRevealed(c.reveal);
            if (c.submit)
                form->submit();
            // The fields grow by their error lines; the dialog follows them
            // in its next layout pass.
            s.settle();
            s.looks(QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(size.width()));
        }
    }
}

TEST(BackupAndRestoreView, TheOptionsDialogsLook)
{
    for (const QSize size : kSizes) {
        BackupScene s(size);
        s.page->localRestoreRow()->tap();
        s.settle();
        ASSERT_NE(s.openDialog<RestoreOptionsDialog>(), nullptr);
        s.looks(QStringLiteral("restore-options-%1").arg(size.width()));
        // The first dialog must be closed before the strategy button is used, or the second would
        // open on top of it.
        QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
        s.settle();
        s.page->strategyButton()->click();
        s.settle();
        ASSERT_NE(s.openDialog<OptionsDialogBase>(), nullptr);
        s.looks(QStringLiteral("strategy-options-%1").arg(size.width()));
    }
}

// Tells two ways of not restoring apart. Escape in the options must not reach the file picker at
// all, so `picks` stays 0. Choosing an option reaches it once, and the cancelled pick must leave
// the loading flag off.
TEST(BackupAndRestoreView, DismissingTheRestoreOptionsStartsNoRestore)
{
    BackupScene s(QSize(1000, 800));
    s.page->localRestoreRow()->tap();
    s.settle();
    ASSERT_NE(s.openDialog<RestoreOptionsDialog>(), nullptr);
    QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
    s.settle();
    EXPECT_EQ(s.openDialog<RestoreOptionsDialog>(), nullptr);
    EXPECT_EQ(s.pickerService->picks, 0);
    EXPECT_FALSE(s.scene.container().read(loadingProvider(LoadingTag::backup_restore)));

    // Picking an option asks for the file; cancelling it restores nothing.
    s.page->localRestoreRow()->tap();
    s.settle();
    auto *options = s.openDialog<RestoreOptionsDialog>();
    ASSERT_NE(options, nullptr);
    options->row(RestoreOption::onlyProfiles)->tap();
    s.settle();
    EXPECT_EQ(s.pickerService->picks, 1);
    EXPECT_FALSE(s.scene.container().read(loadingProvider(LoadingTag::backup_restore)));
}

// Index 0 is the compatible strategy and index 1 the override one. Selecting is enough to store
// the choice, and the button's label must follow on the page that is already open.
TEST(BackupAndRestoreView, TheStrategyButtonChoosesAndStores)
{
    BackupScene s(QSize(1000, 800));
    EXPECT_EQ(s.page->strategyButton()->label(), QStringLiteral("Compatible"));
    s.page->strategyButton()->click();
    s.settle();
    auto *dialog = s.openDialog<OptionsDialogBase>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentIndex(), 0);
    dialog->select(1);
    s.settle();
    EXPECT_EQ(s.scene.container().read(appSettingProvider).restoreStrategy, RestoreStrategy::override);
    EXPECT_EQ(s.page->strategyButton()->label(), QStringLiteral("Override"));
}

// Typing a name and pressing Escape must leave the stored one alone; submitting the same text must
// store it.
TEST(BackupAndRestoreView, TheFileNameDialogKeepsTheNameOnCancel)
{
    BackupScene s(QSize(1000, 800), Server::answers);
    s.awaitCheck();
    s.page->fileRow()->tap();
    s.settle();
    auto *dialog = s.openDialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("x.zip"));
    QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
    s.settle();
    ASSERT_TRUE(s.stored());
    EXPECT_EQ(s.stored()->fileName, QStringLiteral("backup.zip"));

    s.page->fileRow()->tap();
    s.settle();
    dialog = s.openDialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("x.zip"));
    // The name is part of the stored account, so that value does change here, yet the count must
    // stay equal: a new file name says nothing about whether the server can be reached.
    const qsizetype checks = s.server.requests().size();
    dialog->submit();
    s.settle();
    EXPECT_EQ(s.stored()->fileName, QStringLiteral("x.zip"));
    EXPECT_EQ(s.server.requests().size(), checks);
}

// Sets the loading flag directly instead of starting a restore, so the busy look stays put while
// the images are compared.
TEST(BackupAndRestoreView, LooksLoadingDuringARun)
{
    for (const QSize size : kSizes) {
        BackupScene s(size);
        s.scene.container().notifier(loadingProvider(LoadingTag::backup_restore)).setValue(true);
        s.settle();
        s.looks(QStringLiteral("loading-%1").arg(size.width()));
    }
}

} // namespace backupviewtest
