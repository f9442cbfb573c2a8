// The login page through the real account session against the portal's
// stand-in on 127.0.0.1: what is sent, one request for two quick clicks,
// the two-step form and the service's refusals in the error line; and the
// page's golden images, light and dark, narrow and wide.

#include "app/views/account/login_page.h"

#include "app/models/account_portal.h"
#include "app/models/lookup_endpoints.h"
#include "app/actions/lm_account.h"
#include "app/actions/store_action.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/account_portal/lm_submit_button.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"

#include "app/widgets/scroll/scroll_bar.h"

#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/portal_test_server.h"
#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace loginportaltest {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("a@b.c");

// The service as a build ships it: the page without the way out of a
// service the user set.
ScreenScene::Options optionsFor(const QString &apiBase, QList<cells::Override> more = {})
{
    QList<cells::Override> overrides{builtAccountPortalProvider.overrideWithValue(AccountPortalEndpoints{.apiBase = apiBase}),
                                     lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([](const QUrl &) {}))};
    overrides.append(std::move(more));
    return ScreenScene::Options{.overrides = std::move(overrides)};
}

struct PortalScene
{
    explicit PortalScene(QList<cells::Override> more = {})
    {
        EXPECT_TRUE(portal.start());
        portal.addAccount({.email = kEmail, .password = QStringLiteral(" "), .twoFactorCode = QStringLiteral("123456")});
        portal.addAccount({.email = QStringLiteral("plain@b.c"), .password = QStringLiteral("pw")});
        scene = std::make_unique<ScreenScene>("account", optionsFor(portal.apiBase(), std::move(more)));
        // The outbound gate lets the portal's requests go once the terms
        // are agreed.
        scene->container().notifier(appSettingProvider).update([](AppSettingProps p) {
            p.acceptedDisclaimerVersion = 1;
            return p;
        });
        LmAccountState state = scene->container().read(lmAccountStateProvider);
        state.stage = LmAuthStage::loggedOut;
        scene->container().notifier(lmAccountStateProvider).setValue(state);
        page = scene->mount(makeScreen<LmLoginPage>(&scene->window()), QSize(400, 800));
    }

    [[nodiscard]] QList<nlohmann::json> signIns() const
    {
        QList<nlohmann::json> bodies;
        for (const ReceivedRequest &request : portal.requestsTo(QStringLiteral("auth/login")))
            bodies.append(nlohmann::json::parse(request.body.toStdString(), nullptr, false));
        return bodies;
    }

    void signIn(const QString &email, const QString &password)
    {
        page->emailField()->setText(email);
        page->passwordField()->setText(password);
        page->loginButton()->click();
    }

    PortalTestServer portal;
    std::unique_ptr<ScreenScene> scene;
    LmLoginPage *page = nullptr;
};

TEST(LoginPortalTest, TheTrimmedEmailAndTheUntrimmedPasswordGoOnceAndTheCodeFormFollows)
{
    PortalScene s;
    s.portal.hold(QStringLiteral("auth/login"));
    s.signIn(QStringLiteral("  a@b.c  "), QStringLiteral(" "));
    ASSERT_TRUE(spinUntil([&] { return s.portal.requestsTo(QStringLiteral("auth/login")).size() == 1; }));
    EXPECT_TRUE(s.page->isBusy());
    EXPECT_TRUE(s.page->loginButton()->isBusy());
    // A second press while the first runs sends nothing.
    s.page->loginButton()->click();
    s.scene->clock().advance(10ms);
    s.portal.release(QStringLiteral("auth/login"));
    ASSERT_TRUE(spinUntil([&] { return s.page->form() == LoginForm::twoFactor; }));
    ASSERT_EQ(s.signIns().size(), 1);
    EXPECT_EQ(s.signIns().front().value("email", std::string()), "a@b.c");
    EXPECT_EQ(s.signIns().front().value("password", std::string()), " ");
    EXPECT_FALSE(s.page->isBusy());
    EXPECT_EQ(QApplication::focusWidget(), s.page->codeField()->editor());
}

TEST(LoginPortalTest, RefusalsShowTheServicesTextAndKeepTheForm)
{
    PortalScene s;
    s.signIn(kEmail, QStringLiteral(" "));
    ASSERT_TRUE(spinUntil([&] { return s.page->form() == LoginForm::twoFactor; }));

    const int sent = int(s.portal.requests().size());
    s.page->verifyButton()->click();
    EXPECT_EQ(s.page->codeField()->errorText(), QStringLiteral("请输入两步验证码"));
    EXPECT_EQ(int(s.portal.requests().size()), sent) << "an empty code sends nothing";

    s.page->codeField()->setText(QStringLiteral("000000"));
    s.page->verifyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !s.page->errorText().isEmpty(); }));
    EXPECT_EQ(s.page->errorText(), QStringLiteral("两步验证码不正确"));
    EXPECT_EQ(s.page->form(), LoginForm::twoFactor);

    s.portal.expireChallenges();
    s.page->codeField()->setText(QStringLiteral("123456"));
    s.page->verifyButton()->click();
    ASSERT_TRUE(spinUntil([&] { return s.page->errorText() == QStringLiteral("验证已超时，请重新登录"); }));

    // Back: the password form with both fields kept and the code emptied.
    s.page->backButton()->click();
    ASSERT_TRUE(spinUntil([&] { return s.page->form() == LoginForm::password; }));
    EXPECT_EQ(s.page->emailField()->text(), kEmail);
    EXPECT_EQ(s.page->passwordField()->text(), QStringLiteral(" "));
    EXPECT_TRUE(s.page->codeField()->text().isEmpty());
    EXPECT_TRUE(s.page->errorText().isEmpty());
}

TEST(LoginPortalTest, AnUnreadableAnswerEndsInTheErrorLineAndKeepsTheForm)
{
    PortalScene s;
    s.portal.force(QStringLiteral("auth/login"), 200, QByteArray("not json"));
    s.signIn(QStringLiteral("plain@b.c"), QStringLiteral("pw"));
    ASSERT_TRUE(spinUntil([&] { return !s.page->errorText().isEmpty(); }));
    EXPECT_FALSE(s.page->errorText().isEmpty());
    EXPECT_EQ(s.page->form(), LoginForm::password);
}

// A failure that is not the service's (here the settings store, which the
// signed-in session is kept through, cannot be opened) shows the general
// text, not the failure's own.
TEST(LoginPortalTest, AFailureOutsideTheServiceShowsTheGeneralText)
{
    PortalScene s({preferencesStoreProvider.overrideWith([](cells::Ref &) -> std::shared_ptr<Preferences> {
        throw std::runtime_error("the settings folder cannot be made");
    })});
    s.signIn(QStringLiteral("plain@b.c"), QStringLiteral("pw"));
    ASSERT_TRUE(spinUntil([&] { return !s.page->errorText().isEmpty(); }));
    EXPECT_EQ(s.page->errorText(), QStringLiteral("操作失败，请稍后重试"));
    EXPECT_FALSE(s.page->isBusy());
}

// Lets a field that grew (its error under it) reach the card and the
// column: each layout level posts its request to the next, until none is
// left.
void flushLayouts()
{
    ASSERT_TRUE(settlePosted());
}

void shoot(PortalScene &s, const QString &name)
{
    flushLayouts();
    for (const int width : {400, 1000}) {
        s.scene->resize(QSize(width, 800));
        flushLayouts();
        s.scene->setBrightness(colour::Brightness::light);
        s.scene->expectLooksLike(QStringLiteral("login-%1-%2").arg(name).arg(width));
        s.scene->setBrightness(colour::Brightness::dark);
        s.scene->expectLooksLike(QStringLiteral("login-%1-%2-dark").arg(name).arg(width));
    }
    s.scene->resize(QSize(400, 800));
    s.scene->setBrightness(colour::Brightness::light);
}

TEST(LoginPortalScreens, TheFormsAsTheUserMeetsThem)
{
    PortalScene s;
    shoot(s, QStringLiteral("empty"));

    s.page->loginButton()->click();
    shoot(s, QStringLiteral("field-errors"));

    s.signIn(QStringLiteral("plain@b.c"), QStringLiteral("wrong"));
    ASSERT_TRUE(spinUntil([&] { return !s.page->errorText().isEmpty(); }));
    shoot(s, QStringLiteral("error-line"));

    s.portal.hold(QStringLiteral("auth/login"));
    s.signIn(kEmail, QStringLiteral(" "));
    ASSERT_TRUE(spinUntil([&] { return s.page->isBusy(); }));
    shoot(s, QStringLiteral("busy"));
    s.portal.release(QStringLiteral("auth/login"));
    ASSERT_TRUE(spinUntil([&] { return s.page->form() == LoginForm::twoFactor; }));
    shoot(s, QStringLiteral("two-step"));
}

// A window too short for the form scrolls it under the kit's bar, which
// paints in the window's look: Qt's own bar keeps the platform's light
// colours on the dark window.
TEST(LoginPortalScreens, AShortWindowScrollsUnderTheKitsBar)
{
    PortalScene s;
    auto *area = testsupport::descendantOf<QScrollArea>(s.page);
    ASSERT_NE(area, nullptr);
    EXPECT_NE(CommonScrollBar::of(area), nullptr);
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        s.scene->resize(QSize(width, 560));
        flushLayouts();
        QScrollBar *bar = area->verticalScrollBar();
        EXPECT_FALSE(bar->isVisible());
        ASSERT_GT(bar->maximum(), 0) << "the form fits: nothing to scroll";
        // Two notches down, where the pointer rests over the form.
        const QPoint at = area->viewport()->rect().center();
        QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
        s.scene->settle();
        EXPECT_GT(bar->value(), 0);
        s.scene->setBrightness(colour::Brightness::light);
        s.scene->expectLooksLike(QStringLiteral("login-short-%1").arg(width));
        s.scene->setBrightness(colour::Brightness::dark);
        s.scene->expectLooksLike(QStringLiteral("login-short-%1-dark").arg(width));
        bar->setValue(0);
    }
}

} // namespace loginportaltest
