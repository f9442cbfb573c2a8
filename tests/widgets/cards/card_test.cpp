/*
 * Checks the card and its header: which colours, border and shape a card gets from its appearance
 * and states, and how focus moves into, past and between cards. The colour and border rules are
 * mostly tested as plain functions of look, appearance and states, then confirmed on mounted cards
 * driven by mouse input. The focus tests build a row of cards in an active window and send keys.
 * The header tests look for the label and glyph inside the mounted widgets and compare their
 * colours and positions.
 */
#include "app/screen_support/layout_constants.h"
#include "app/icons/glyph_icon.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look_styles.h"

#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using colour::ColorScheme;
using ui::WidgetState;
using ui::WidgetStates;

namespace {

using kittest::activate;
using kittest::dotGlyph;

// Content that gives a card some height and takes no focus, so that an arrow or Tab key cannot
// stop on it.
QWidget *filler(int height = 40)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

// The read-only card has a handler and so gets the live colours, while the card without one gets
// the disabled ones. Having a handler decides the look; readOnly decides whether input is taken.
TEST(CommonCard, WithoutOnPressedLooksDisabledAndReadOnlyLooksLiveButIgnoresClicks)
{
    ScreenScene scene("cards");
    const ui::Look &look = scene.look();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    int presses = 0;
    auto *idle = new CommonCard({.type = CommonCardType::plain}, filler());
    // This card and the live one share a counter. It must stay at 0 after the first click and
    // reach 1 after the second, so just one of the two handlers runs.
    auto *readOnly =
        new CommonCard({.type = CommonCardType::plain, .onPressed = [&] { ++presses; }, .readOnly = true}, filler());
    auto *live = new CommonCard({.type = CommonCardType::plain, .onPressed = [&] { ++presses; }}, filler());
    for (QWidget *w : {idle, readOnly, live})
        column->addWidget(w);
    scene.mount(page, QSize(300, 200));

    const QColor onSurface = look.color(&ColorScheme::onSurface);
    EXPECT_EQ(idle->colors().background, QColor(Qt::transparent));
    EXPECT_EQ(idle->colors().foreground, ColorExtension::opacity38(onSurface));
    EXPECT_EQ(readOnly->colors().background, look.color(&ColorScheme::surfaceContainerLow));
    EXPECT_EQ(readOnly->colors().foreground, look.color(&ColorScheme::onSurfaceVariant));
    EXPECT_EQ(readOnly->colors().icon, look.color(&ColorScheme::primary));
    EXPECT_EQ(readOnly->colors().foreground, live->colors().foreground);

    QTest::mouseClick(readOnly, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    // A read-only card must not enter the pressed state either, or it would show a reaction to a
    // click it ignores.
    EXPECT_FALSE(readOnly->widgetStates().pressed());
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

// create can return two different widget types, so callers get a QWidget and must not assume it is
// the card. Here the results have no parent, and the unique_ptrs delete them.
TEST(CommonCard, EnterAnimationWrapsTheCardInAFadeScaleEnterBox)
{
    std::unique_ptr<QWidget> plain(CommonCard::create({}, filler()));
    EXPECT_NE(dynamic_cast<CommonCard *>(plain.get()), nullptr);
    std::unique_ptr<QWidget> entering(CommonCard::create({.enterAnimation = true}, filler()));
    // The wrapper has to be the outer widget and the card its child; the card is reached through
    // child().
    auto *box = dynamic_cast<FadeScaleEnterBox *>(entering.get());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<CommonCard *>(box->child()), nullptr);
}

// The order is explicit shape, then radius, then 16. In the first case both are given and the
// shape's four corners must come through unchanged. The shape needs no look, so no scene is built.
TEST(CommonCard, ShapeWinsOverRadiusAndTheDefaultRadiusIs16)
{
    const ui::BorderRadius explicitShape{1, 2, 3, 4};
    EXPECT_EQ(CommonCard({.radius = 24.0, .shape = explicitShape}, nullptr).shape(), explicitShape);
    EXPECT_EQ(CommonCard({.radius = 24.0}, nullptr).shape(), AppRadius::all(24));
    EXPECT_EQ(CommonCard({}, nullptr).shape(), AppRadius::all(16));
}

// Runs each appearance through the border function with nothing active, with selected alone, and
// with each of the three active states.
TEST(CommonCard, BorderTableAtRestAndWhileHoveredFocusedOrPressed)
{
    ScreenScene scene("cards");
    const ui::Look &look = scene.look();
    const QColor error = look.color(&ColorScheme::error);
    const QColor primary = look.color(&ColorScheme::primary);
    const QColor highest = look.color(&ColorScheme::surfaceContainerHighest);
    using O = std::optional<QColor>;
    struct Row
    {
        const char *name;
        CardAppearance appearance;
        // The border expected while hovered, focused or pressed; an empty value means no border at
        // all.
        O active;
        // The border expected when none of those three states is set.
        O rest;
    };
    // Error is judged before selection, so a selected card in error has an error border. Filled
    // cards have a border just for errors, and a full one in both columns. Activity strengthens a
    // plain card's border, for example from 60 % to 80 % of the error colour when selected, except
    // for a selected card without an error, which goes from full primary down to 80 %.
    const Row rows[] = {
        {"error filled", {.type = CommonCardType::filled, .isError = true}, error, error},
        {"error filled selected", {.type = CommonCardType::filled, .isSelected = true, .isError = true}, error, error},
        {"error plain selected", {.type = CommonCardType::plain, .isSelected = true, .isError = true},
         ColorExtension::opacity80(error), ColorExtension::opacity60(error)},
        {"error plain", {.type = CommonCardType::plain, .isError = true}, ColorExtension::opacity38(error),
         ColorExtension::opacity30(error)},
        {"filled", {.type = CommonCardType::filled}, std::nullopt, std::nullopt},
        {"filled selected", {.type = CommonCardType::filled, .isSelected = true}, std::nullopt, std::nullopt},
        {"plain selected", {.type = CommonCardType::plain, .isSelected = true}, ColorExtension::opacity80(primary),
         primary},
        {"plain", {.type = CommonCardType::plain}, ColorExtension::opacity60(primary), highest},
    };
    const WidgetStates activeStates[] = {{WidgetState::hovered}, {WidgetState::focused}, {WidgetState::pressed}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cardBorderOf(look, row.appearance, {}), row.rest);
        // The selected state does not count as active. Whether a card is drawn as selected comes
        // from the appearance, so passing the state alone must leave the rest border.
        EXPECT_EQ(cardBorderOf(look, row.appearance, {WidgetState::selected}), row.rest);
        for (const WidgetStates states : activeStates)
            EXPECT_EQ(cardBorderOf(look, row.appearance, states), row.active);
    }

    // The card's own states choose the row's column.
    auto states = std::make_shared<ui::WidgetStatesController>();
    // The card is given the shared controller, so the test can watch the same states that the card
    // uses to choose its border.
    auto *page = new QWidget;
    auto *card = new CommonCard({.type = CommonCardType::plain, .onPressed = [] {}, .interactionStates = states},
                                filler());
    card->setParent(page);
    card->setGeometry(10, 10, 200, 60);
    scene.mount(page, QSize(300, 100));
    EXPECT_EQ(card->border(), highest);
    // Press and release are sent separately because the active border exists only between them.
    // Going back to the rest colour also shows that nothing active is left behind: by the table, a
    // remaining hover or focus would keep the 60 % primary.
    QTest::mousePress(card, Qt::LeftButton);
    EXPECT_TRUE(states->has(WidgetState::pressed));
    EXPECT_EQ(card->border(), ColorExtension::opacity60(primary));
    QTest::mouseRelease(card, Qt::LeftButton);
    EXPECT_EQ(card->border(), highest);
}

// The two types differ when selected: a filled card uses the container colour at 80 %, a plain one
// uses it in full. With both flags set, error takes the foreground and icon from selection.
TEST(CommonCard, FilledBackgroundsAndForegroundsFollowSelectionAndError)
{
    ScreenScene scene("cards");
    const ui::Look &look = scene.look();
    const CardColors selected = cardColorsOf(look, {.type = CommonCardType::filled, .isSelected = true}, {});
    EXPECT_EQ(selected.background, ColorExtension::opacity80(look.color(&ColorScheme::secondaryContainer)));
    EXPECT_EQ(selected.foreground, look.color(&ColorScheme::onSecondaryContainer));
    const CardColors error = cardColorsOf(look, {.type = CommonCardType::filled, .isSelected = true, .isError = true}, {});
    EXPECT_EQ(error.foreground, look.color(&ColorScheme::error));
    EXPECT_EQ(error.icon, look.color(&ColorScheme::error));
    EXPECT_EQ(cardColorsOf(look, {.type = CommonCardType::filled}, {}).background,
              look.color(&ColorScheme::surfaceContainerHigh));
    EXPECT_EQ(cardColorsOf(look, {.type = CommonCardType::plain, .isSelected = true}, {}).background,
              look.color(&ColorScheme::secondaryContainer));
}

// Three cards in a row; the middle one holds what the case puts in it.
struct ArrowScene
{
    // Puts the given content in the first card, which lets the arrow key enter it, and a plain
    // second card to its right as the next target. The window is activated last, once the cards
    // are mounted, so a test can set focus as soon as the scene exists.
    explicit ArrowScene(QWidget *inner)
        : scene("cards")
    {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        first = new CommonCard({.onPressed = [] {}, .arrowEntersContent = true}, inner);
        second = new CommonCard({.onPressed = [] {}}, filler());
        row->addWidget(first);
        row->addWidget(second);
        scene.mount(page, QSize(400, 120));
        activate(scene.window());
    }

    ScreenScene scene;
    CommonCard *first = nullptr;
    CommonCard *second = nullptr;
};

// Three cases of the same key, each with a fresh scene: content that can be entered, content that
// cannot, and focus already inside an ordinary control.
TEST(CommonCard, ArrowRightEntersASkipTraversalControlElseMovesToTheNextCard)
{
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *delay = new Button(ButtonKind::text);
        delay->setLabel(QStringLiteral("120 ms"));
        delay->setOnPressed([] {});
        // The mark takes the button out of Tab traversal, yet the card's arrow key can still reach
        // it.
        SkipTraversalFocusNode::mark(delay);
        column->addWidget(delay);
        ArrowScene s(content);
        s.first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.first, Qt::Key_Right);
        EXPECT_TRUE(delay->hasFocus()) << "into the content";
        // A second Right finds nothing further inside the card, and focus must stay where it is
        // rather than jump to the second card.
        QTest::keyClick(delay, Qt::Key_Right);
        EXPECT_TRUE(delay->hasFocus()) << "a skip-traversal control lets the key go";
    }
    {
        // The filler takes no focus, so there is nothing to enter and the key has to carry on to
        // the neighbour.
        ArrowScene s(filler());
        s.first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.first, Qt::Key_Right);
        EXPECT_TRUE(s.second->hasFocus()) << "on to the next card";
    }
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *icon = new Button(ButtonKind::icon);
        icon->setIcon(dotGlyph());
        icon->setOnPressed([] {});
        column->addWidget(icon);
        ArrowScene s(content);
        // Focus starts on the inner button itself, so this covers a key pressed inside the content
        // and not the card's own entry step.
        icon->setFocus(Qt::TabFocusReason);
        QTest::keyClick(icon, Qt::Key_Right);
        EXPECT_TRUE(icon->hasFocus()) << "inside an icon button the key is not taken";
    }
}

// Tab is tried in both directions, since skipping forwards alone would still stop on the card on
// the way back.
TEST(CommonCard, TabPassesOverASkipTraversalCardWhichAClickStillFocuses)
{
    ScreenScene scene("cards");
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *before = new CommonCard({.onPressed = [] {}}, filler());
    auto *skipped = new CommonCard({.onPressed = [] {}, .skipTraversal = true}, filler());
    auto *after = new CommonCard({.onPressed = [] {}}, filler());
    for (QWidget *w : {before, skipped, after})
        row->addWidget(w);
    scene.mount(page, QSize(400, 120));
    activate(scene.window());

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());
    // The policy still allows focus by Tab and by click, so the skipping is done during traversal
    // and not by a weaker policy. That is why the click below still works.
    EXPECT_EQ(skipped->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(skipped, Qt::LeftButton);
    EXPECT_TRUE(skipped->hasFocus());
    // Traversal must also work from the skipped card itself: once a click has focused it, Tab goes
    // on to the next card and does not get stuck.
    QTest::keyClick(skipped, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
}

// The header's label is made, and here polished, before the card joins a
// tree: it must follow the tree's look (dark too), and on a selected card
// read on its container.
TEST(InfoHeader, TheLabelFollowsTheLookAndASelectedCardsContainer)
{
    ScreenScene scene("cards");
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *idle = new CommonCard({.onPressed = [] {}, .info = Info{QStringLiteral("Script"), dotGlyph()}}, nullptr);
    auto *chosen = new CommonCard(
        {.onPressed = [] {}, .info = Info{QStringLiteral("Standard"), dotGlyph()}, .isSelected = true}, nullptr);
    idle->ensurePolished();
    chosen->ensurePolished();
    column->addWidget(idle);
    column->addWidget(chosen);
    scene.mount(page, QSize(300, 200));
    // The colour sits behind two optional values. If either is missing this yields an invalid
    // QColor, so the comparison fails instead of reading an empty value.
    const auto labelColour = [](CommonCard *card) {
        auto *label = testsupport::descendantOf<TooltipText>(card);
        return label->content().style.value_or(ui::TextStyle{}).color.value_or(QColor());
    };
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene.setBrightness(brightness);
        // The new look has to reach the labels before their colours are read.
        scene.settle();
        const ui::Look &look = scene.look();
        SCOPED_TRACE(brightness == colour::Brightness::dark ? "dark" : "light");
        EXPECT_EQ(labelColour(idle), BuildContextExtension::sectionHeaderStyle(look.theme()).color);
        EXPECT_EQ(labelColour(chosen), look.color(&ColorScheme::onSecondaryContainer));
        // Selection is taken away and put back in every pass, so the label must follow it both
        // ways and the next brightness starts with the card selected again.
        chosen->setSelected(false);
        EXPECT_EQ(labelColour(chosen), labelColour(idle)) << "no longer selected";
        chosen->setSelected(true);
    }
}

// Action buttons bring height of their own, so the header gives up 8 above and 8 below: a base top
// of 16 would become 8, while left and right stay. Padding passed in by the caller is used as it
// is.
TEST(InfoHeader, FullPaddingWithoutActionsAndEightLessAboveAndBelowWithThem)
{
    ScreenScene scene("cards");
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *plain = new InfoHeader({.label = QStringLiteral("Network")});
    auto *action = new Button(ButtonKind::icon);
    action->setIcon(dotGlyph());
    auto *withActions = new InfoHeader({.label = QStringLiteral("Network"), .glyph = dotGlyph()}, {action});
    auto *given = new InfoHeader({.label = QStringLiteral("Network")}, {}, QMarginsF(4, 6, 4, 2));
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(withActions), static_cast<QWidget *>(given)})
        column->addWidget(w);
    scene.mount(page, QSize(300, 240));

    const QMarginsF base = baseInfoEdgeInsets();
    EXPECT_EQ(plain->effectivePadding(), base);
    EXPECT_EQ(withActions->effectivePadding(), QMarginsF(base.left(), base.top() - 8, base.right(), base.bottom() - 8));
    EXPECT_EQ(given->effectivePadding(), QMarginsF(4, 6, 4, 2));
}

// Actions make the header taller than its line: the label keeps its own
// height and sits on the glyph's centre line, with or without them.
TEST(InfoHeader, TheLabelIsCentredOnTheGlyph)
{
    ScreenScene scene("cards");
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *action = new Button(ButtonKind::icon);
    action->setIcon(dotGlyph());
    auto *withActions = new InfoHeader({.label = QStringLiteral("Text scaling"), .glyph = dotGlyph()}, {action});
    auto *plain = new InfoHeader({.label = QStringLiteral("Network"), .glyph = dotGlyph()});
    column->addWidget(withActions);
    column->addWidget(plain);
    // The stretch takes the spare height of the column, so the headers are not pulled apart by the
    // layout.
    column->addStretch();
    scene.mount(page, QSize(300, 240));
    for (InfoHeader *header : {withActions, plain}) {
        auto *label = testsupport::descendantOf<TooltipText>(header);
        GlyphIcon *glyph = nullptr;
        // The action button can hold a glyph of its own, so a search of all descendants may find
        // more than one. The header's own glyph is the one whose parent is the header itself.
        for (GlyphIcon *icon : testsupport::descendantsOf<GlyphIcon>(header))
            glyph = icon->parentWidget() == header ? icon : glyph;
        // Both pointers are used below, so the test stops here if either was not found.
        ASSERT_TRUE(label && glyph);
        EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << "the label is not stretched";
        // One pixel is allowed because positions are whole numbers: a 19-pixel label beside a
        // 24-pixel glyph leaves 5 spare pixels, which cannot be split evenly.
        EXPECT_NEAR(label->geometry().center().y(), glyph->geometry().center().y(), 1);
    }
}

} // namespace
