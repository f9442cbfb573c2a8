// What the gate, the login page, the dashboard's account card and the tools
// page's account row read of the sign-in state, and the link opener's
// scheme check.

#include "app/views/account/gate_content.h"
#include "app/views/account/login_content.h"
#include "app/views/dashboard/account_card_content.h"
#include "app/views/tools/tools_content.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/account_portal/lm_format.h"

#include "platform/cells/cells.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace accountcontenttest {

// The LL suffix makes the product 64 bits wide, which the sizes here need: 100 * GiB is
// 107374182400. The texts under test call this unit GB, so 25 * GiB reads "25.0 GB".
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// A fixed moment in UTC, so that the days left on a plan do not depend on when the test runs.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2025-03-01T00:00:00Z"), Qt::ISODate);

// The content functions need a cells::Ref, which a provider supplies. Wrapping each one in a cell
// lets a test read it through a container and see it worked out again after the state has changed.
const cells::Provider<GateContent> gateCell{"gateContentTest", [](cells::Ref &ref) { return gateContent(ref); }};
const cells::Provider<LoginContent> loginCell{"loginContentTest", [](cells::Ref &ref) { return loginContent(ref); }};
const cells::Provider<std::optional<LmAccountCardContent>> cardCell{
    "accountCardContentTest", [](cells::Ref &ref) { return accountCardContent(ref, kNow); }};
const cells::Provider<LmAccountItemContent> itemCell{"accountItemContentTest",
                                                     [](cells::Ref &ref) { return toolsAccountItem(ref); }};

// Builds a plan with 25 of 100 GiB used and 75 left. The three sizes are separate fields, so a
// test that changes the quota or the used amount leaves the remaining amount at 75 GiB.
LmSubscription plan(const QString &id, const QString &name, const QString &status = QStringLiteral("active"),
                    std::optional<QDateTime> expiresAt = std::nullopt)
{
    LmSubscription s;
    s.id = id;
    s.planName = name;
    s.status = status;
    s.quotaBytes = 100 * GiB;
    s.usedBytes = 25 * GiB;
    s.remainingBytes = 75 * GiB;
    s.servesConfig = true;
    s.clashUrl = QStringLiteral("https://portal.test/sub/") + id;
    s.expiresAt = expiresAt;
    return s;
}

// Leaves subscriptionId unset. The tests of switching and of the tools row still expect a plan to
// be shown, so the content must choose one by itself in that case.
LmAccountState signedIn(QList<LmSubscription> subscriptions = {})
{
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("a@b.c");
    state.subscriptions = std::move(subscriptions);
    return state;
}

// Keeps the four content cells listened to from the start, so a later change of state goes through
// live cells. The tables build a new one per case where a leftover state could hide a mistake.
struct AccountFixture
{
    AccountFixture()
    {
        subs.push_back(container.listen(gateCell, [](const GateContent &) {}));
        subs.push_back(container.listen(loginCell, [](const LoginContent &) {}));
        subs.push_back(container.listen(cardCell, [](const std::optional<LmAccountCardContent> &) {}));
        subs.push_back(container.listen(itemCell, [](const LmAccountItemContent &) {}));
    }

    void setAccount(const LmAccountState &state) { container.notifier(lmAccountStateProvider).setValue(state); }
    void setAgreed(bool agreed)
    {
        container.notifier(appSettingProvider).update([agreed](AppSettingProps p) {
            // Agreement is stored as the accepted version of the disclaimer: 1 counts as agreed, 0
            // as not yet.
            p.acceptedDisclaimerVersion = agreed ? 1 : 0;
            return p;
        });
    }

    // Declared before the subscriptions, so that they are destroyed first and end while the
    // container still exists.
    cells::ProviderContainer container;
    std::vector<cells::Subscription> subs;
};

TEST(AccountContentTest, TheGateShowsTheProgramUnlessASetUpPortalWaitsForTheUser)
{
    using S = LmAuthStage;
    using G = GateShows;
    // The stage matters only when the portal is set up and the user has agreed; otherwise the
    // program is shown. With both true, initializing gives the loading view, loggedOut and
    // twoFactor give the login page, and loggedIn gives the program.
    const struct
    {
        bool setUp;
        bool agreed;
        S stage;
        G shows;
    } cases[] = {
        {false, true, S::initializing, G::program}, {false, false, S::loggedOut, G::program},
        {false, true, S::loggedOut, G::program},    {true, false, S::initializing, G::program},
        {true, false, S::loggedOut, G::program},    {true, true, S::initializing, G::loading},
        {true, true, S::loggedOut, G::login},       {true, true, S::twoFactor, G::login},
        {true, true, S::loggedIn, G::program},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "set up " << c.setUp << ", agreed " << c.agreed << ", stage "
                                        << int(c.stage));
        AccountFixture f;
        LmAccountState state;
        state.setUp = c.setUp;
        state.stage = c.stage;
        f.setAccount(state);
        f.setAgreed(c.agreed);
        EXPECT_EQ(f.container.read(gateCell).shows, c.shows);
    }
}

TEST(AccountContentTest, TheLoginFormFollowsTheStageAndStartsWithTheLastEmail)
{
    AccountFixture f;
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedOut;
    f.setAccount(state);
    EXPECT_EQ(f.container.read(loginCell), (LoginContent{LoginForm::password, QString()}));
    // The same container is kept on purpose: the form and the e-mail must follow the change of
    // state, not just be right on the first read.
    state.stage = LmAuthStage::twoFactor;
    state.email = QStringLiteral("two@b.c");
    f.setAccount(state);
    EXPECT_EQ(f.container.read(loginCell), (LoginContent{LoginForm::twoFactor, QStringLiteral("two@b.c")}));
}

TEST(AccountContentTest, FieldChecks)
{
    using Check = std::optional<QString> (*)(const QString &);
    // An empty optional means that the input is accepted; otherwise the check returns the message
    // to show.
    const std::optional<QString> pass;
    // Spaces are judged differently by field. A blank e-mail or code counts as missing and spaces
    // around a filled one do no harm, while a single space is accepted as a password, because
    // there it may be a real character.
    const struct
    {
        const char *name;
        Check check;
        QString input;
        std::optional<QString> message;
    } cases[] = {
        {"e-mail with spaces", &checkLoginEmail, QStringLiteral("  a@b.c  "), pass},
        {"e-mail without a dot", &checkLoginEmail, QStringLiteral("a@bc"), QStringLiteral("邮箱格式不正确")},
        {"e-mail without an at", &checkLoginEmail, QStringLiteral("ab.c"), QStringLiteral("邮箱格式不正确")},
        {"empty e-mail", &checkLoginEmail, QString(), QStringLiteral("请输入邮箱")},
        {"blank e-mail", &checkLoginEmail, QStringLiteral("   "), QStringLiteral("请输入邮箱")},
        {"a space password", &checkLoginPassword, QStringLiteral(" "), pass},
        {"empty password", &checkLoginPassword, QString(), QStringLiteral("请输入密码")},
        {"code", &checkLoginCode, QStringLiteral(" 123456 "), pass},
        {"blank code", &checkLoginCode, QStringLiteral("  "), QStringLiteral("请输入两步验证码")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.check(c.input), c.message) << c.name;
}

TEST(AccountContentTest, TheCardIsAbsentUnlessSignedInToASetUpPortal)
{
    AccountFixture f;
    // Starts from a state that would show the card and spoils one thing, so the missing card can
    // be put down to that one thing.
    LmAccountState state = signedIn();
    state.setUp = false;
    f.setAccount(state);
    EXPECT_FALSE(f.container.read(cardCell));
    for (const LmAuthStage stage : {LmAuthStage::initializing, LmAuthStage::loggedOut, LmAuthStage::twoFactor}) {
        // Built anew in each round, which also sets setUp back to true after the check above.
        state = signedIn();
        state.stage = stage;
        f.setAccount(state);
        EXPECT_FALSE(f.container.read(cardCell)) << int(stage);
    }
}

TEST(AccountContentTest, TheCardWithoutAPlanSaysWhy)
{
    // The cases show which text wins. A running sync hides an older error, so busy with lastError
    // "old" still reads as fetching; an error in turn comes before the plain message that there is
    // no plan.
    const struct
    {
        const char *name;
        bool busy;
        std::optional<QString> lastError;
        QString text;
    } cases[] = {
        {"no usable plan", false, std::nullopt, QStringLiteral("账号下还没有可用套餐")},
        {"a failed sync", false, QStringLiteral("订阅同步失败，请稍后重试"), QStringLiteral("订阅同步失败，请稍后重试")},
        {"a running sync", true, QStringLiteral("old"), QStringLiteral("正在获取订阅…")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        LmAccountState state = signedIn();
        state.busy = c.busy;
        state.lastError = c.lastError;
        f.setAccount(state);
        const std::optional<LmAccountCardContent> card = f.container.read(cardCell);
        // Ends the test here if there is no card, since the lines below read through the optional.
        ASSERT_TRUE(card);
        EXPECT_EQ(card->header, QStringLiteral("a@b.c"));
        EXPECT_EQ(card->busy, c.busy);
        EXPECT_EQ(card->noPlanText, c.text);
        EXPECT_FALSE(card->plan);
    }
}

TEST(AccountContentTest, ThePlanBodyTexts)
{
    // 6 * 86400 + 43200 seconds are six and a half days, and the text expected below says 6, so
    // the half day is dropped.
    const QDateTime expiry = kNow.addSecs(6 * 86400 + 43200);
    // The fraction is used over quota: 25 / 100 gives 0.25, and 12 / 10 is held at 1.0. A quota of
    // 0 means no limit and gives 0.0 instead of a division by zero. A status without a translation
    // is shown as it came. Sizes keep three digits, as in 3.00, 25.0 and 100.
    const struct
    {
        const char *name;
        LmSubscription subscription;
        qint64 quota, used;
        QString status;
        bool active;
        double fraction;
        QString usedText;
    } cases[] = {
        {"active", plan("A", "Basic"), 100 * GiB, 25 * GiB, QStringLiteral("生效中"), true, 0.25,
         QStringLiteral("已用 25.0 GB / 100 GB")},
        {"exhausted above the quota", plan("A", "Basic", "exhausted"), 10 * GiB, 12 * GiB,
         QStringLiteral("流量用尽"), false, 1.0, QStringLiteral("已用 12.0 GB / 10.0 GB")},
        {"unknown status, no limit", plan("A", "Basic", "frozen"), 0, 3 * GiB, QStringLiteral("frozen"), false, 0.0,
         QStringLiteral("已用 3.00 GB / 不限量")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LmSubscription s = c.subscription;
        s.quotaBytes = c.quota;
        s.usedBytes = c.used;
        s.expiresAt = expiry;
        AccountFixture f;
        LmAccountState state = signedIn({s});
        state.subscriptionId = s.id;
        f.setAccount(state);
        const std::optional<LmAccountCardContent> card = f.container.read(cardCell);
        ASSERT_TRUE(card && card->plan);
        EXPECT_EQ(card->plan->name, QStringLiteral("Basic"));
        EXPECT_EQ(card->plan->statusText, c.status);
        EXPECT_EQ(card->plan->active, c.active);
        EXPECT_DOUBLE_EQ(card->plan->usedFraction, c.fraction);
        EXPECT_EQ(card->plan->usedText, c.usedText);
        // The same in each case, even with 12 of 10 GiB used: the remaining amount comes from the
        // plan's own field and is not worked out from quota and use.
        EXPECT_EQ(card->plan->remainingText, QStringLiteral("剩余 75.0 GB"));
        // The date goes through lmFormatDate, as its format is not the subject here; the words
        // around it and the day count are.
        EXPECT_EQ(card->plan->expiryText,
                  QStringLiteral("到期 ") + lmFormatDate(expiry) + QStringLiteral("（剩 6 天）"));
    }
}

TEST(AccountContentTest, SwitchingNeedsTwoUsablePlans)
{
    // The expired plan gets this future date too, so it is the status and not the date that makes
    // it unusable.
    const QDateTime later = kNow.addDays(30);
    const struct
    {
        const char *name;
        QList<LmSubscription> subscriptions;
        bool canSwitch;
    } cases[] = {
        {"one usable, one expired", {plan("A", "Basic", "active", later), plan("B", "Old", "expired", later)}, false},
        {"two usable", {plan("A", "Basic", "active", later), plan("B", "Pro", "active", later)}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.setAccount(signedIn(c.subscriptions));
        const std::optional<LmAccountCardContent> card = f.container.read(cardCell);
        ASSERT_TRUE(card && card->plan);
        EXPECT_EQ(card->plan->canSwitch, c.canSwitch);
    }
}

TEST(AccountContentTest, TheToolsRowReadsTheAccount)
{
    // A default state is one without a portal, and its row has false as the last value. The other
    // two have true, with or without a plan.
    const struct
    {
        const char *name;
        LmAccountState state;
        LmAccountItemContent item;
    } cases[] = {
        {"not set up", LmAccountState{}, {QStringLiteral("我的账号"), QStringLiteral("账号服务未设置"), false}},
        {"signed in with a plan", signedIn({plan("A", "Basic")}),
         {QStringLiteral("a@b.c"), QStringLiteral("Basic · 剩余 75.0 GB"), true}},
        {"signed in without a plan", signedIn(), {QStringLiteral("a@b.c"), QStringLiteral("暂无可用套餐"), true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.setAccount(c.state);
        EXPECT_EQ(f.container.read(itemCell), c.item);
    }
}

TEST(AccountContentTest, OnlyWebLinksAreOpened)
{
    // Declared before the container, whose opener keeps a reference to it.
    QList<QUrl> opened;
    // Replaces the opener, so the links that pass the check are recorded and none is sent to a
    // browser.
    cells::ProviderContainer container(
        {lmUrlOpenerProvider.overrideWithValue(LmUrlOpener([&opened](const QUrl &url) { opened.append(url); }))});
    const struct
    {
        const char *link;
        bool opens;
    } cases[] = {
        {"https://portal.test/register", true}, {"http://portal.test/plans", true},
        {" HTTPS://portal.test/x ", true},      {"file:///etc/passwd", false},
        {"smb://host/share", false},            {"javascript:alert(1)", false},
        {"", false},                            {"https://", false},
        {"not a link", false},
    };
    for (const auto &c : cases) {
        // Emptied for each link, so the count below is that of this link alone: 1 if it was
        // opened, 0 if not.
        opened.clear();
        openLmUrl(container, QString::fromUtf8(c.link));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.link;
    }
}

} // namespace accountcontenttest
