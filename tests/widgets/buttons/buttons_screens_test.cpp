/*
 * Lays out buttons, cards and chips in the looks they can take and checks the pages by picture
 * name. Most tests build one page per layout direction, mount it in a ScreenScene and let
 * expectLightThenDark check it in both brightnesses; colours that a page sets itself go along as a
 * callback, since they have to be read again from each look. The two motion tests keep a single
 * direction, step the scene's clock by hand and check chosen frames. Forced states, focus and
 * presses are applied after the mount.
 */
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/text/text.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/motion.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QGridLayout>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using ui::WidgetState;
using ui::WidgetStates;

namespace {

const Glyph &plusGlyph()
{
    // Built on first use and kept until the program ends, so the pointers that the tests take to
    // it in their loops stay valid. The arms run from 5 to 19 and cross at (12, 12).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{5, 12}, {19, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &heartGlyph()
{
    // A circle of radius 7 about (12, 12) spans 5 to 19, the same extent as the plus.
    static const Glyph glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 7}});
    return glyph;
}

// One grid column each. The empty set is the idle look, and the disabled entry also makes the test
// build its button without a press handler.
const WidgetStates kStateColumns[] = {
    {}, {WidgetState::hovered}, {WidgetState::focused}, {WidgetState::pressed}, {WidgetState::disabled}};

Button *makeButton(ButtonKind kind, bool enabled)
{
    auto *button = new Button(kind);
    if (kind == ButtonKind::icon || kind == ButtonKind::fab || kind == ButtonKind::fabExtended)
        button->setIcon(plusGlyph());
    // Only the extended kind passes both conditions and gets icon and label together; icon and fab
    // have just the glyph, the remaining kinds just the text.
    if (kind != ButtonKind::icon && kind != ButtonKind::fab)
        button->setLabel(kind == ButtonKind::fabExtended ? QStringLiteral("Add") : QStringLiteral("Save"));
    // No enabled flag is set anywhere: the button meant to be disabled is the one left without a
    // handler.
    if (enabled)
        button->setOnPressed([] {});
    return button;
}

TEST(ButtonScreens, EveryKindInEveryState)
{
    const ButtonKind kinds[] = {ButtonKind::icon,     ButtonKind::filled, ButtonKind::tonal,      ButtonKind::outlined,
                                ButtonKind::text,     ButtonKind::fab,    ButtonKind::fabExtended};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("buttons");
        auto *page = kittest::pageIn(direction);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        QList<std::pair<Button *, WidgetStates>> forced;
        int row = 0;
        for (const ButtonKind kind : kinds) {
            int column = 0;
            for (const WidgetStates states : kStateColumns) {
                Button *button = makeButton(kind, !states.disabled());
                grid->addWidget(button, row, column++, Qt::AlignCenter);
                forced.append({button, states});
            }
            ++row;
        }
        scene.mount(page, QSize(560, 520));
        // Forces the look of each column without pointer or focus events. The disabled flag is
        // taken from the button itself, so a forced set such as {hovered} cannot contradict
        // whether the button is really enabled.
        for (const auto &[button, states] : forced)
            button->statesController()->setValue(states.with(WidgetState::disabled, button->widgetStates().disabled()));
        kittest::expectLightThenDark(scene, "kinds", direction);
    }
}

TEST(ButtonScreens, TonalGroupsMoreActionAndCornerBadge)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("buttons");
        auto *page = kittest::pageIn(direction);
        auto *column = new QVBoxLayout(page);
        // No side margins, so the MoreActionButton can reach both page edges; the other rows add
        // their 16 px themselves.
        column->setContentsMargins(0, 16, 0, 16);
        column->setSpacing(12);
        for (const TonalButtonSize size : {TonalButtonSize::bar, TonalButtonSize::section, TonalButtonSize::compact}) {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(16, 0, 16, 0);
            row->setSpacing(8);
            QList<QWidget *> icons;
            for (const Glyph *glyph : {&plusGlyph(), &heartGlyph(), &plusGlyph()}) {
                auto *button = new Button(ButtonKind::icon);
                button->setIcon(*glyph);
                button->setOnPressed([] {});
                icons.append(button);
            }
            row->addWidget(new TonalButtonGroup(size, icons));
            auto *alone = new TonalButtonTheme(false, size);
            auto *single = new Button(ButtonKind::icon);
            single->setIcon(heartGlyph());
            single->setOnPressed([] {});
            alone->setChild(single);
            row->addWidget(alone);
            auto *labelled = new TonalButtonTheme(false, size);
            labelled->setChild(makeButton(ButtonKind::tonal, true));
            row->addWidget(labelled);
            row->addStretch(1);
            column->addLayout(row);
        }
        column->addWidget(new MoreActionButton(QStringLiteral("Override scripts"), [] {}));
        auto *badges = new QHBoxLayout;
        badges->setContentsMargins(16, 0, 16, 0);
        badges->addWidget(new CornerBadgeButton(plusGlyph(), QStringLiteral("Add"), [] {}));
        badges->addWidget(new CornerBadgeButton(heartGlyph(), QStringLiteral("Remove"), [] {}));
        badges->addStretch(1);
        column->addLayout(badges);
        column->addStretch(1);
        scene.mount(page, QSize(400, 300));
        kittest::expectLightThenDark(scene, "families", direction);
    }
}

TEST(ButtonScreens, FloatingActionButtonExtendedCollapsedAndFocused)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("buttons");
        auto *page = kittest::pageIn(direction);
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        row->addWidget(new CommonFloatingActionButton(plusGlyph(), QStringLiteral("New profile"), [] {}));
        auto *collapsedBox = new QWidget;
        // The provider is given collapsedBox and not the page, so it concerns the button inside
        // that box while the other two stay outside its reach.
        new CommonScaffoldFabExtendedProvider(collapsedBox, false);
        auto *collapsedRow = new QHBoxLayout(collapsedBox);
        collapsedRow->setContentsMargins(0, 0, 0, 0);
        collapsedRow->addWidget(new CommonFloatingActionButton(plusGlyph(), QStringLiteral("New profile"), [] {}));
        row->addWidget(collapsedBox);
        auto *focused = new CommonFloatingActionButton(plusGlyph(), QStringLiteral("Sync"), [] {});
        row->addWidget(focused);
        row->addStretch(1);
        scene.mount(page, QSize(440, 88));
        // A widget has keyboard focus only in an active window, so the window is activated first,
        // and both steps come after the mount. The tab reason marks the focus as coming from the
        // keyboard.
        kittest::activate(scene.window());
        focused->setFocus(Qt::TabFocusReason);
        kittest::expectLightThenDark(scene, "fab", direction);
    }
}

TEST(ButtonScreens, ATonalGroupSwellsAsOnePieceWithItsButtonsPaintedOnce)
{
    ScreenScene scene("buttons");
    // False means that motion is not reduced, so the swell runs through its frames and can be
    // caught on the way.
    ui::MotionScope motion(false);
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *row = new QHBoxLayout(page);
    QList<QWidget *> icons;
    for (const Glyph *glyph : {&plusGlyph(), &heartGlyph(), &plusGlyph()}) {
        auto *button = new Button(ButtonKind::icon);
        button->setIcon(*glyph);
        button->setOnPressed([] {});
        icons.append(button);
    }
    auto *group = new TonalButtonGroup(TonalButtonSize::bar, icons);
    row->addWidget(group);
    scene.mount(page, QSize(200, 80));
    QTest::mousePress(icons[0], Qt::LeftButton, {}, QPoint(5, 5));
    // A drag from (5, 5) to (30, 20) with the left button held. No button causes a move, hence
    // NoButton, and the held one goes into the argument after it.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 20), icons[0]->mapToGlobal(QPointF(30, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(icons[0], &move);
    scene.clock().advance(std::chrono::milliseconds(300));
    // The picture below is meant to show a swollen group, so the test stops here if the group has
    // not moved. The pressed button's own overlay must be fully transparent, as the press is shown
    // by the group as a whole.
    ASSERT_TRUE(group->press()->isTransformed());
    EXPECT_EQ(static_cast<Button *>(icons[0])->resolved().overlay.alpha(), 0);
    kittest::expectFrameLooksLike(scene, QStringLiteral("group-swelling"));
    QTest::mouseRelease(icons[0], Qt::LeftButton, {}, QPoint(30, 20));
    // 120 steps of 16 ms give the group 1920 ms, in frame-sized steps and not one jump, to come to
    // rest before the last picture.
    for (int frame = 0; frame < 120; ++frame)
        scene.clock().advance(std::chrono::milliseconds(16));
    EXPECT_FALSE(group->press()->isTransformed());
    kittest::expectFrameLooksLike(scene, QStringLiteral("group-settled"));
}

TEST(ButtonScreens, FloatingActionButtonLabelCollapsingFrames)
{
    ScreenScene scene("buttons");
    ui::MotionScope motion(false);
    auto *page = new kittest::Surface;
    auto *provider = new CommonScaffoldFabExtendedProvider(page, true);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(new CommonFloatingActionButton(plusGlyph(), QStringLiteral("New profile"), [] {}));
    row->addStretch(1);
    scene.mount(page, QSize(200, 88));
    // Changed after the mount, so the button starts out extended and the change has a run to show.
    provider->setValue(false);
    // The variable only names the picture. Each pass adds 50 ms to the same run, which puts the
    // pictures at 50, 100 and 150 ms; other times in this list would need the step below to change
    // with them.
    for (const int ms : {50, 100, 150}) {
        scene.clock().advance(std::chrono::milliseconds(50));
        kittest::expectFrameLooksLike(scene, QStringLiteral("fab-collapsing-%1ms").arg(ms));
    }
    provider->setValue(true);
    scene.clock().advance(std::chrono::milliseconds(120));
    kittest::expectFrameLooksLike(scene, QStringLiteral("fab-extending-120ms"));
}

// A card with a one-line text in the card's foreground, as screens set it.
CommonCard *textCard(const CommonCardOptions &options, const QString &text)
{
    // The text starts without colour or direction, because the card's foreground is not known
    // before the card has its look. colourCardTexts fills both in later.
    auto *label = new TooltipText;
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label);
    label->setContent({.text = text, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    return new CommonCard(options, box);
}

// Once the cards know their look.
void colourCardTexts(QWidget *page)
{
    for (CommonCard *card : page->findChildren<CommonCard *>()) {
        // The search starts at the card's child, the box made by textCard, so it finds the label
        // there and not some text outside that box.
        auto *label = card->child()->findChild<TooltipText *>();
        // Works on a copy of the content, so text, line limit and overflow stay while style and
        // direction change. Running it again for another look replaces the earlier colour.
        TooltipTextContent content = label->content();
        content.style = ui::TextStyle{.color = card->colors().foreground};
        content.direction = card->layoutDirection();
        label->setContent(content);
    }
}

TEST(CardScreens, BothTypesSelectedInErrorReadOnlyAndIdleWithAndWithoutHeader)
{
    struct Look
    {
        const char *text;
        bool selected;
        bool error;
        bool readOnly;
        bool pressable;
    };
    // Read only and no press are different rows: the first sets the flag and keeps its handler,
    // the second has neither.
    const Look looks[] = {
        {"Tokyo 01", false, false, false, true},  {"Selected", true, false, false, true},
        {"Error", false, true, false, true},      {"Selected error", true, true, false, true},
        {"Read only", false, false, true, true},  {"No press", false, false, false, false},
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("cards");
        auto *page = kittest::pageIn(direction);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(10);
        int row = 0;
        for (const Look &l : looks) {
            int column = 0;
            for (const CommonCardType type : {CommonCardType::filled, CommonCardType::plain}) {
                CommonCardOptions options{.type = type,
                                          .isSelected = l.selected,
                                          .isError = l.error,
                                          .readOnly = l.readOnly};
                if (l.pressable)
                    options.onPressed = [] {};
                grid->addWidget(textCard(options, QString::fromLatin1(l.text)), row, column++);
                // The second card of each pair has the same options plus a header, which gives
                // four columns: filled, filled with header, plain, plain with header.
                options.info = Info{.label = QStringLiteral("Network"), .glyph = heartGlyph()};
                grid->addWidget(textCard(options, QString::fromLatin1(l.text)), row, column++);
            }
            ++row;
        }
        scene.mount(page, QSize(720, 560));
        kittest::expectLightThenDark(scene, "cards", direction, [page] { colourCardTexts(page); });
    }
}

TEST(ChipScreens, ChipsSelectIconAndChipTitlesWideAndNarrow)
{
    // A fixed present keeps the pictures the same on whatever day the test runs: the chip at -3
    // days always lies in the past and the one at 40 days ahead.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
    WallClockScope clock([now] { return now.toMSecsSinceEpoch(); });
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // With margins of 16 px on both sides the column gets 388 px in the wide page and 218 in
        // the narrow one, where the long title has far less room.
        for (const auto &[width, name] : {std::pair{420, "chips-wide"}, std::pair{250, "chips-narrow"}}) {
            ScreenScene scene("chips");
            auto *page = kittest::pageIn(direction);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(10);
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new SelectIcon);
            // Plain content: the screen gives the colours again with a new look.
            auto *rule = new TonalChip({});
            // Reads the colours from the scene when it is called and not when the page is built,
            // so one callback serves both looks. Until its first call the chip has no label.
            const auto colourRule = [&scene, rule] {
                rule->setContent({.label = QStringLiteral("DOMAIN-SUFFIX"),
                                  .backgroundColor = scene.look().color(&colour::ColorScheme::tertiaryContainer),
                                  .foregroundColor = scene.look().color(&colour::ColorScheme::onTertiaryContainer)});
            };
            row->addWidget(rule);
            row->addStretch(1);
            column->addLayout(row);
            auto *dates = new QHBoxLayout;
            dates->setSpacing(8);
            dates->addWidget(new ExpireChip(now.addDays(-3)));
            dates->addWidget(new ExpireChip(now.addDays(40)));
            dates->addStretch(1);
            column->addLayout(dates);
            auto *keywords = new QHBoxLayout;
            keywords->setSpacing(8);
            keywords->addWidget(new CommonChip(QStringLiteral("tokyo"), [] {}));
            keywords->addWidget(new CommonChip(QStringLiteral("relay"), [] {}));
            keywords->addStretch(1);
            column->addLayout(keywords);
            column->addWidget(new ChipTitle({.title = QStringLiteral("Home"),
                                             .chip = QStringLiteral("Local"),
                                             .expire = now.addDays(40)}));
            column->addWidget(new ChipTitle({.title = QStringLiteral("Premium relay subscription of the team"),
                                             .chip = QStringLiteral("Remote"),
                                             .expire = now.addDays(-1)}));
            column->addWidget(new ChipTitle({.title = QStringLiteral("Only a title with a chip"),
                                             .chip = QStringLiteral("Local"),
                                             .style = ui::TextStyle{.fontSize = 16, .weight = 500}}));
            column->addStretch(1);
            scene.mount(page, QSize(width, 220));
            kittest::expectLightThenDark(scene, name, direction, colourRule);
        }
    }
}

} // namespace
