// The login page over a container whose sign-in state the test sets: the
// field checks that keep a request from leaving, the form that follows the
// stage, and the service's links through a recording opener.

#include "app/views/account/login_page.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/account_portal/lm_submit_button.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QUrl>

#include <gtest/gtest.h>

namespace loginpagetest {

// Shows a real LmLoginPage in a plain window over a container whose account state is written
// directly, with an opener that records addresses instead of opening them. The constructor fills
// in the state before it makes the page, so the page starts with the last email and the service's
// links. Tests then click buttons or write a new state and read the page at once, without running
// the event loop. Members are destroyed in reverse order, so the window and its page go before the
// container, and the container before the list its opener writes to.
struct LoginFixture
{
    LoginFixture()
        : container({lmUrlOpenerProvider.overrideWithValue(
            LmUrlOpener([this](const QUrl &url) { opened.append(url.toString()); }))})
    {
        LmAccountState state;
        state.setUp = true;
        state.stage = LmAuthStage::loggedOut;
        state.email = QStringLiteral("last@b.c");
        state.links.registerUrl = QStringLiteral("https://portal.test/register");
        state.links.forgotPassword = QStringLiteral("https://portal.test/forgot-password");
        state.links.support = QStringLiteral("https://portal.test/support");
        setAccount(state);
        cells::provideContainer(&window, container);
        page = makeScreen<LmLoginPage>(&window);
        window.resize(400, 800);
        window.show();
        // Qt reports a focus widget only for the active window, and the stage test checks which
        // field has the focus.
        QApplication::setActiveWindow(&window);
    }

    void setAccount(const LmAccountState &state) { container.notifier(lmAccountStateProvider).setValue(state); }

    QStringList opened;
    cells::ProviderContainer container;
    QWidget window;
    LmLoginPage *page = nullptr;
};

TEST(LoginPageTest, FieldChecksShowUnderTheFieldsAndSendNothing)
{
    // An empty expected text means that field must show no error: `a@bc` fails for the email while
    // its password passes.
    const struct
    {
        const char *name;
        QString email, password;
        QString emailError, passwordError;
    } cases[] = {
        {"both empty", QString(), QString(), QStringLiteral("请输入邮箱"), QStringLiteral("请输入密码")},
        {"no full stop", QStringLiteral("a@bc"), QStringLiteral("pw"), QStringLiteral("邮箱格式不正确"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoginFixture f;
        // The fixture's state prefills the email, so the empty case has to overwrite it.
        f.page->emailField()->setText(c.email);
        f.page->passwordField()->setText(c.password);
        f.page->loginButton()->click();
        EXPECT_EQ(f.page->emailField()->errorText(), c.emailError);
        EXPECT_EQ(f.page->passwordField()->errorText(), c.passwordError);
        // Read right after the click, so a request that had started would still show as busy.
        EXPECT_FALSE(f.page->isBusy());
    }
}

TEST(LoginPageTest, TheFormFollowsTheStageAndKeepsTheFields)
{
    LoginFixture f;
    EXPECT_EQ(f.page->emailField()->text(), QStringLiteral("last@b.c"));
    // The inner space shows that the password comes back exactly as typed.
    f.page->passwordField()->setText(QStringLiteral("a b"));
    // Works on a copy of the current state, so only the stage differs and the email and links stay
    // as they were.
    LmAccountState state = f.container.read(lmAccountStateProvider);
    state.stage = LmAuthStage::twoFactor;
    f.setAccount(state);
    EXPECT_EQ(f.page->form(), LoginForm::twoFactor);
    EXPECT_TRUE(f.page->codeField()->isVisible());
    EXPECT_FALSE(f.page->emailField()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.page->codeField()->editor());

    // The code field is still empty, so the check stops the press before the page turns busy.
    f.page->verifyButton()->click();
    EXPECT_EQ(f.page->codeField()->errorText(), QStringLiteral("请输入两步验证码"));
    EXPECT_FALSE(f.page->isBusy());

    // Going back must return to the same fields: the email and the password typed before the code
    // step are both still there.
    state.stage = LmAuthStage::loggedOut;
    f.setAccount(state);
    EXPECT_EQ(f.page->form(), LoginForm::password);
    EXPECT_EQ(f.page->emailField()->text(), QStringLiteral("last@b.c"));
    EXPECT_EQ(f.page->passwordField()->text(), QStringLiteral("a b"));
}

TEST(LoginPageTest, TheLinksOpenTheServicesWebPagesOnly)
{
    LoginFixture f;
    f.page->registerButton()->click();
    f.page->forgotButton()->click();
    f.page->supportButton()->click();
    // Each button opens its own link, once and in the order of the clicks.
    EXPECT_EQ(f.opened, (QStringList{QStringLiteral("https://portal.test/register"),
                                     QStringLiteral("https://portal.test/forgot-password"),
                                     QStringLiteral("https://portal.test/support")}));

    // Cleared so that the last check sees only what the next click opens.
    f.opened.clear();
    LmAccountState state = f.container.read(lmAccountStateProvider);
    // Only the scheme matters here: the link is set, but a `file` address is not a web page, so
    // the click must not reach the opener.
    state.links.registerUrl = QStringLiteral("file:///etc/passwd");
    f.setAccount(state);
    f.page->registerButton()->click();
    EXPECT_TRUE(f.opened.isEmpty());
}

} // namespace loginpagetest
