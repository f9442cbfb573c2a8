// The account portal's kit pieces and the plan card as the user sees them,
// light and dark, narrow and wide, and what the plan card shows for each
// kind of content.

#include "app/icons/account_glyphs.h"
#include "app/widgets/account_portal/lm_account_card.h"
#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/inputs/input.h"

#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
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
        // Painting the whole rectangle gives the translucent field fill a known colour to blend
        // with; the edge test below computes its expected colour from this same lmPageColor.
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
    // The card adds its own 20 px around this widget, so a margin here would count twice.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(10);
    badges->addWidget(new LmRoundIcon(accountglyphs::accountCircle(), lmAccent(look), 44), 0, Qt::AlignVCenter);
    badges->addWidget(new LmRoundIcon(accountglyphs::accountCircle(), lmGood(look), 30), 0, Qt::AlignVCenter);
    // Each pair is a text and the colour its chip is built with. 128 lies in the 1 to 199 band
    // that lm_kit_test.cpp pins to lmGood, so the last chip has the colour of the first, and only
    // the middle one is orange.
    for (const auto &[text, colour] : {std::pair{QStringLiteral("生效中"), lmGood(look)},
                                       std::pair{QStringLiteral("已暂停"), kLmOrange},
                                       std::pair{QStringLiteral("128 ms"), lmDelayColor(look, 128)}})
        badges->addWidget(new TonalChip(lmPillContent(text, colour), {}, nullptr, lmPill), 0, Qt::AlignVCenter);
    badges->addStretch(1);
    column->addLayout(badges);
    auto *filled = new LmButton(ButtonKind::filled, QStringLiteral("登录"), 48);
    filled->setOnPressed([] {});
    column->addWidget(filled);
    auto *tonal = new LmButton(ButtonKind::tonal, QStringLiteral("切换套餐"), 44);
    tonal->setOnPressed([] {});
    // Aligned left, the button keeps the width it asks for, while the filled one above stretches
    // over the whole column.
    column->addWidget(tonal, 0, Qt::AlignLeft);
    outer->addWidget(new LmCard(inner, QMarginsF(20, 20, 20, 20)));
    // The stretch takes the height left over in the 300 px scene, so the card stays at the top at
    // its own height.
    outer->addStretch(1);
    return panel;
}

TEST(LmKitScreens, TheKitPiecesOnACard)
{
    ScreenScene scene("account_portal");
    for (const int width : {400, 1000}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (dark ? " dark" : " light"));
            // The brightness has to be set before kitPanel runs, because the panel hands the
            // colours of scene.look() to its icons and chips while it is built. That is also why
            // each round builds a new panel.
            scene.setBrightness(dark ? colour::Brightness::dark : colour::Brightness::light);
            scene.mount(kitPanel(scene.look()), QSize(width, 300));
            // The name tells the four pictures apart: kit-400, kit-400-dark, kit-1000 and
            // kit-1000-dark.
            scene.expectLooksLike(QStringLiteral("kit-%1%2").arg(width).arg(dark ? "-dark" : ""));
        }
    }
}

// Only the status text, the active flag and the switch permission vary between cases. The usage
// stays at 25 of 100 GB, given as the fraction 0.25 that the test below reads back from the usage
// bar. Texts and fraction are set separately, so a change to one needs the others changed by hand.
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
    // One card goes through all the cases, so each setContent must also take back what the case
    // before it showed: after "busy", the "active" case fails if the spinner is still there.
    auto *card = scene.mount(new LmAccountCard, QSize(400, 300));
    const struct
    {
        const char *name;
        LmAccountCardContent content;
        bool spinner;
        bool refreshEnabled;
        bool switchShown;
        // A pointer to a member names the colour role, and the scene's look turns it into a colour
        // at the check. It is null for the cases without a plan, whose branch does not read it.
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
        // isVisibleTo asks whether the child would show if the card did, so the answer depends on
        // the card's own hiding and showing and not on the state of the window.
        EXPECT_EQ(card->spinner()->isVisibleTo(card), c.spinner);
        EXPECT_EQ(card->refreshIcon()->isVisibleTo(card), !c.spinner);
        if (c.content.plan) {
            EXPECT_FALSE(card->buyButton()->isVisibleTo(card));
            EXPECT_TRUE(card->renewButton()->isVisibleTo(card));
            EXPECT_EQ(card->switchButton()->isVisibleTo(card), c.switchShown);
            // A bar without a value yields -1 here, which fails the comparison with 0.25 instead
            // of reading an empty optional.
            EXPECT_DOUBLE_EQ(card->usageBar()->content().value.value_or(-1), 0.25);
            EXPECT_EQ(card->statusColor(), scene.look().color(c.chip));
        } else {
            EXPECT_TRUE(card->buyButton()->isVisibleTo(card));
            EXPECT_TRUE(card->refreshButton()->isVisibleTo(card));
            // While busy, the refresh button stays in view but has no handler; in the "no plan"
            // case it has one.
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
    // Without a plan the card offers refresh and buy; the second setContent below brings a plan
    // with canSwitch set, so that renew and switch can be clicked too.
    card->setContent({.header = QStringLiteral("a@b.c"), .noPlanText = QStringLiteral("x")});
    scene.settle();
    card->refreshIcon()->click();
    card->refreshButton()->click();
    // Buying has no callback of its own here: the click is expected to arrive through onRenew,
    // just as the renew button's does.
    card->buyButton()->click();
    card->setContent({.header = QStringLiteral("a@b.c"), .plan = planOf(QStringLiteral("生效中"), true, true)});
    scene.settle();
    card->renewButton()->click();
    card->switchButton()->click();
    // The order is that of the clicks: the icon and the refresh button give "refresh" twice, buy
    // and renew give "renew" twice, and switch comes last.
    EXPECT_EQ(heard, (QStringList{"refresh", "refresh", "renew", "renew", "switch"}));
}

// The portal's field at rest (empty, and holding a text), focused and in
// error, one under another on the page colour.
struct FieldPanel
{
    // Plain pointers that own nothing: the layout makes the fields children of the panel, so they
    // are valid as long as the panel lives.
    QWidget *panel = nullptr;
    TextFormField *restEmpty = nullptr;
    TextFormField *rest = nullptr;
    TextFormField *focused = nullptr;
    SecretTextFormField *error = nullptr;
};

// Builds the fields without focus or error. The caller brings those about after mounting, with
// setFocus on the focused field's editor and validate on the error field.
FieldPanel fieldPanel()
{
    FieldPanel f;
    f.panel = new Page;
    auto *column = new QVBoxLayout(f.panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // A returned text is the error message and nullopt means valid. The password field is created
    // without a text, so its first validate() fails with this message.
    const auto required = [](const QString &text) {
        return text.isEmpty() ? std::optional<QString>(QStringLiteral("请输入密码")) : std::nullopt;
    };
    f.restEmpty = new TextFormField({.label = QStringLiteral("邮箱"), .leadingGlyph = &accountglyphs::envelope()},
                                    nullptr, lmTextInput);
    f.rest = new TextFormField(
        {.text = QStringLiteral("a@b.c"), .label = QStringLiteral("邮箱"), .leadingGlyph = &accountglyphs::envelope()},
        nullptr, lmTextInput);
    f.focused = new TextFormField({.text = QStringLiteral("123456"),
                                   .label = QStringLiteral("两步验证码"),
                                   .leadingGlyph = &accountglyphs::shieldCheck()},
                                  nullptr, lmTextInput);
    f.error = new SecretTextFormField(
        {.label = QStringLiteral("密码"), .validator = required, .leadingGlyph = &accountglyphs::padlock()}, nullptr,
        lmTextInput);
    // The list type is spelled out because the pointers are of two classes, TextFormField and
    // SecretTextFormField, from which a bare braced list could not deduce one element type.
    for (QWidget *field : std::initializer_list<QWidget *>{f.restEmpty, f.rest, f.focused, f.error})
        column->addWidget(field);
    column->addStretch(1);
    return f;
}

TEST(PortalTextFieldScreens, AtRestFocusedAndInError)
{
    ScreenScene scene("account_portal");
    for (const int width : {400, 1000}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (dark ? " dark" : " light"));
            scene.setBrightness(dark ? colour::Brightness::dark : colour::Brightness::light);
            FieldPanel f = fieldPanel();
            scene.mount(f.panel, QSize(width, 470));
            // Qt gives keyboard focus only within the active window; otherwise setFocus is merely
            // remembered and focusWidget() below would not return the editor.
            QApplication::setActiveWindow(&scene.window());
            f.error->validate();
            f.focused->editor()->setFocus(Qt::OtherFocusReason);
            scene.settle();
            // Stops the test before a picture of an unfocused field is compared under the name of
            // the focused state.
            ASSERT_EQ(QApplication::focusWidget(), f.focused->editor());
            scene.expectLooksLike(QStringLiteral("field-%1%2").arg(width).arg(dark ? "-dark" : ""));
        }
    }
}

// The colour on the middle of a field's left edge, just inside the box (the
// side lies there when it has one), and the fill beside it.
TEST(PortalTextFieldScreens, EachStateShowsItsSideAndTheErrorItsMessageInRed)
{
    ScreenScene scene("account_portal");
    FieldPanel f = fieldPanel();
    scene.mount(f.panel, QSize(400, 470));
    QApplication::setActiveWindow(&scene.window());
    f.error->validate();
    // Renders afresh on every call, so a check sees the state at that moment. The inset counts
    // from the field's left edge: 0 is the outermost column, 6 lies past the side.
    const auto edgeOf = [&](QWidget *field, int inset) {
        const QImage shot = scene.render();
        // The point is mapped to the panel and then used as a pixel of the picture, which holds
        // while the panel starts at the picture's corner and one unit is one pixel.
        const QPoint at = field->mapTo(f.panel, QPoint(inset, lmTextInput.top + 28));
        return shot.pixelColor(at);
    };
    // The translucent fill over the page.
    const QColor page = lmPageColor(scene.look());
    const QColor tint = lmFill(scene.look());
    const double a = tint.alphaF();
    // Ordinary source-over blending, channel by channel. With an alpha of 0.1, say, a tint of 0.5
    // over a page of 1.0 gives 0.05 + 0.9 = 0.95.
    const QColor fill = QColor::fromRgbF(tint.redF() * a + page.redF() * (1 - a), tint.greenF() * a + page.greenF() * (1 - a),
                                         tint.blueF() * a + page.blueF() * (1 - a));
    const QColor accent = lmAccent(scene.look());
    // Every channel may differ by at most 11, which leaves room for rounding in the blend. The
    // parameter a is a colour and hides the alpha of the same name outside.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
               && std::abs(a.blue() - b.blue()) < 12;
    };
    // At rest: the fill reaches the edge, no side.
    EXPECT_TRUE(near(edgeOf(f.rest, 0), fill)) << edgeOf(f.rest, 0).name().toStdString();
    EXPECT_TRUE(near(edgeOf(f.rest, 6), fill));
    // In error: red on the edge, the fill inside, the message in red.
    EXPECT_TRUE(near(edgeOf(f.error, 0), kLmRed)) << edgeOf(f.error, 0).name().toStdString();
    // The same fill as at rest: an error changes the side and leaves the inside alone.
    EXPECT_TRUE(near(edgeOf(f.error, 6), fill));
    EXPECT_EQ(f.error->errorText(), QStringLiteral("请输入密码"));
    // Focused: the accent on the edge; a focused field in error stays red.
    f.focused->editor()->setFocus(Qt::OtherFocusReason);
    scene.settle();
    EXPECT_TRUE(near(edgeOf(f.focused, 0), accent)) << edgeOf(f.focused, 0).name().toStdString();
    // One move of the focus serves both checks below: the red must win over the accent on the
    // field that gains it, and the accent must go from the field that loses it.
    f.error->editor()->setFocus(Qt::OtherFocusReason);
    scene.settle();
    EXPECT_TRUE(near(edgeOf(f.error, 0), kLmRed));
    EXPECT_TRUE(near(edgeOf(f.focused, 0), fill)) << "the side stayed after the focus left";
}

} // namespace lmkitscreenstest
