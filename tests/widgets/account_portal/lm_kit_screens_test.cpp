// The account portal's kit pieces and the plan card as the user sees them,
// light and dark, narrow and wide, and what the plan card shows for each
// kind of content.

#include "app/icons/account_glyphs.h"
#include "app/widgets/account_portal/lm_account_card.h"
#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_loading_page.h"
#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/loading.h"

#include "tests/support/screen_scene.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lmkitscreenstest {

// The portal's page colour behind what a test shows.
class Page final : public ui::View
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), lmPageColor(look()));
    }
};

// The kit's pieces on one card, their colours from `look`.
QWidget *kitPanel(const ui::Look &look)
{
    auto *panel = new Page;
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(10);
    badges->addWidget(new LmRoundIcon(accountglyphs::accountCircle(), lmAccent(look), 44), 0, Qt::AlignVCenter);
    badges->addWidget(new LmRoundIcon(accountglyphs::accountCircle(), lmGood(look), 30), 0, Qt::AlignVCenter);
    badges->addWidget(new LmPill(QStringLiteral("生效中"), lmGood(look)), 0, Qt::AlignVCenter);
    badges->addWidget(new LmPill(QStringLiteral("已暂停"), kLmOrange), 0, Qt::AlignVCenter);
    badges->addWidget(new LmPill(QStringLiteral("128 ms"), lmDelayColor(look, 128)), 0, Qt::AlignVCenter);
    badges->addStretch(1);
    column->addLayout(badges);
    auto *filled = new LmFilledButton(QStringLiteral("登录"), 48);
    filled->setOnTap([] {});
    column->addWidget(filled);
    auto *tonal = new LmTonalButton(QStringLiteral("切换套餐"), 44);
    tonal->setOnTap([] {});
    column->addWidget(tonal, 0, Qt::AlignLeft);
    outer->addWidget(new LmCard(inner, QMarginsF(20, 20, 20, 20)));
    outer->addStretch(1);
    return panel;
}

TEST(LmKitScreens, TheKitPiecesOnACard)
{
    ScreenScene scene("account_portal");
    for (const int width : {400, 1000}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (dark ? " dark" : " light"));
            scene.setBrightness(dark ? colour::Brightness::dark : colour::Brightness::light);
            scene.mount(kitPanel(scene.look()), QSize(width, 300));
            scene.expectLooksLike(QStringLiteral("kit-%1%2").arg(width).arg(dark ? "-dark" : ""));
        }
    }
}

TEST(LmKitScreens, TheGatesSpinnerPage)
{
    ScreenScene scene("account");
    scene.mount(new LmLoadingPage, QSize(400, 600));
    scene.expectLooksLike(QStringLiteral("gate-spinner"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(QStringLiteral("gate-spinner-dark"));
}

LmAccountPlanContent planOf(const QString &status, bool active, bool canSwitch)
{
    return LmAccountPlanContent{.name = QStringLiteral("Basic"),
                                .statusText = status,
                                .active = active,
                                .usedFraction = 0.25,
                                .usedText = QStringLiteral("已用 25.0 GB / 100 GB"),
                                .remainingText = QStringLiteral("剩余 75.0 GB"),
                                .expiryText = QStringLiteral("到期 2025-03-07（剩 6 天）"),
                                .canSwitch = canSwitch};
}

TEST(LmAccountCardTest, EachContentShowsItsBodyAndButtons)
{
    ScreenScene scene("account_portal");
    auto *card = scene.mount(new LmAccountCard, QSize(400, 300));
    const struct
    {
        const char *name;
        LmAccountCardContent content;
        bool spinner;
        bool refreshEnabled;
        bool switchShown;
        colour::Argb colour::ColorScheme::*chip;
    } cases[] = {
        {"no plan", {.header = QStringLiteral("a@b.c"), .noPlanText = QStringLiteral("账号下还没有可用套餐")},
         false, true, false, nullptr},
        {"busy", {.header = QStringLiteral("a@b.c"), .busy = true, .noPlanText = QStringLiteral("正在获取订阅…")},
         true, false, false, nullptr},
        {"active",
         {.header = QStringLiteral("a@b.c"), .plan = planOf(QStringLiteral("生效中"), true, false)},
         false, true, false, &colour::ColorScheme::primaryContainer},
        {"exhausted",
         {.header = QStringLiteral("a@b.c"), .plan = planOf(QStringLiteral("流量用尽"), false, true)},
         false, true, true, &colour::ColorScheme::errorContainer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        card->setContent(c.content);
        scene.settle();
        EXPECT_EQ(card->spinner()->isVisibleTo(card), c.spinner);
        EXPECT_EQ(card->refreshIcon()->isVisibleTo(card), !c.spinner);
        if (c.content.plan) {
            EXPECT_FALSE(card->buyButton()->isVisibleTo(card));
            EXPECT_TRUE(card->renewButton()->isVisibleTo(card));
            EXPECT_EQ(card->switchButton()->isVisibleTo(card), c.switchShown);
            EXPECT_DOUBLE_EQ(card->usageBar()->content().value.value_or(-1), 0.25);
            EXPECT_EQ(card->statusColor(), scene.look().color(c.chip));
        } else {
            EXPECT_TRUE(card->buyButton()->isVisibleTo(card));
            EXPECT_TRUE(card->refreshButton()->isVisibleTo(card));
            EXPECT_EQ(card->refreshButton()->hasOnPressed(), c.refreshEnabled);
            EXPECT_FALSE(card->renewButton()->isVisibleTo(card));
        }
    }
}

TEST(LmAccountCardTest, TheButtonsReachTheirIntents)
{
    ScreenScene scene("account_portal");
    auto *card = scene.mount(new LmAccountCard, QSize(400, 300));
    QStringList heard;
    card->onRefresh = [&heard] { heard << "refresh"; };
    card->onRenew = [&heard] { heard << "renew"; };
    card->onSwitchPlan = [&heard] { heard << "switch"; };
    card->setContent({.header = QStringLiteral("a@b.c"), .noPlanText = QStringLiteral("x")});
    scene.settle();
    card->refreshIcon()->click();
    card->refreshButton()->click();
    card->buyButton()->click();
    card->setContent({.header = QStringLiteral("a@b.c"), .plan = planOf(QStringLiteral("生效中"), true, true)});
    scene.settle();
    card->renewButton()->click();
    card->switchButton()->click();
    EXPECT_EQ(heard, (QStringList{"refresh", "refresh", "renew", "renew", "switch"}));
}

} // namespace lmkitscreenstest
