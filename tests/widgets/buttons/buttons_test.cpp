/*
 * Checks how the button widgets turn a kind, a theme and their interaction states into concrete
 * colours, sizes and overlays, and how they react to input. The style tests call the resolver
 * directly or read the result back from a mounted button, where the button's own style lies over
 * the enclosing scope's and that over the kind's defaults. The widget tests build a page, mount it
 * in a ScreenScene, then send mouse or key events or move the scene's clock. Tests that move
 * keyboard focus activate the window first.
 */
#include "app/icons/glyph_icon.h"
#include "app/widgets/style/button_style.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scaffold/inherited.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/motion/motion.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using colour::ColorScheme;
using ui::WidgetState;
using ui::WidgetStates;

namespace {

using kittest::activate;
using kittest::dotGlyph;

// The empty handler matters: a button without onPressed counts as disabled and would resolve to
// disabled colours. Without a parent, the caller hands the button to a theme box or group, which
// puts it in the tree.
Button *iconButton(QWidget *parent = nullptr)
{
    auto *button = new Button(ButtonKind::icon, parent);
    button->setIcon(dotGlyph());
    button->setOnPressed([] {});
    return button;
}

// Resolving the bare defaults with no theme or own style on top pins the base that the other
// layers build on.
TEST(ButtonStyle, DefaultsOfEachKind)
{
    ScreenScene scene("buttons");
    const ui::Look &look = scene.look();
    struct Case
    {
        ButtonKind kind;
        QSizeF minimumSize;
        std::optional<QSizeF> fixedSize;
        double iconSize;
        QMarginsF padding;
        double radius;
    };
    // The radius is compared as given, not cut down to the button's size, so the rounded kinds
    // must resolve to 1000 itself. Only the fab has a fixed size; the others may grow from their
    // minimum.
    const Case cases[] = {
        {ButtonKind::icon, {40, 40}, std::nullopt, 24, {8, 8, 8, 8}, 1000},
        {ButtonKind::filled, {64, 40}, std::nullopt, 18, {24, 0, 24, 0}, 1000},
        {ButtonKind::tonal, {64, 40}, std::nullopt, 18, {24, 0, 24, 0}, 1000},
        {ButtonKind::outlined, {64, 40}, std::nullopt, 18, {24, 0, 24, 0}, 1000},
        {ButtonKind::text, {64, 40}, std::nullopt, 18, {12, 0, 12, 0}, 1000},
        {ButtonKind::fab, {56, 56}, QSizeF(56, 56), 24, {}, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The empty state set means a button at rest and enabled.
        const ResolvedButtonStyle s = resolveButtonStyle(ButtonStyle::defaultsOf(c.kind, look), {});
        EXPECT_EQ(s.minimumSize, c.minimumSize);
        EXPECT_EQ(s.fixedSize, c.fixedSize);
        EXPECT_EQ(s.iconSize, c.iconSize);
        EXPECT_EQ(s.padding, c.padding);
        EXPECT_EQ(s.shape, AppRadius::all(c.radius));
        if (c.kind != ButtonKind::icon && c.kind != ButtonKind::fab) {
            EXPECT_EQ(s.textStyle, look.textTheme().labelLarge);
        }
    }

    const QColor onSurface = look.color(&ColorScheme::onSurface);
    const ButtonStyle filled = ButtonStyle::defaultsOf(ButtonKind::filled, look);
    const QColor onPrimary = look.color(&ColorScheme::onPrimary);
    struct Overlay
    {
        WidgetStates states;
        double alpha;
    };
    // The tolerance leaves room for alpha kept in eight bits: 0.08 becomes 20/255, about 0.0784,
    // which is 0.0016 off and still within 0.003.
    for (const Overlay &o : {Overlay{{WidgetState::hovered}, 0.08}, Overlay{{WidgetState::focused}, 0.1},
                             Overlay{{WidgetState::pressed}, 0.1}, Overlay{{}, 0}}) {
        const QColor overlay = resolveButtonStyle(filled, o.states).overlay;
        EXPECT_NEAR(overlay.alphaF(), o.alpha, 0.003);
        // rgb() leaves alpha out, so this compares the hue alone. At zero alpha the hue cannot be
        // seen and is not checked.
        if (o.alpha > 0) {
            EXPECT_EQ(overlay.rgb(), onPrimary.rgb());
        }
    }
    const ResolvedButtonStyle disabled = resolveButtonStyle(filled, {WidgetState::disabled});
    EXPECT_EQ(disabled.foreground, ColorExtension::opacity38(onSurface));
    EXPECT_EQ(disabled.background, ColorExtension::opacity12(onSurface));
}

// Each property is set at a chosen layer, so the layer that supplied the result can be told from
// its value. Background is set in two layers, red on the button and green in the scope, and must
// come out red.
TEST(ButtonStyle, TheWidgetsStyleWinsOverTheScopeAndTheScopeOverTheDefaults)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    ButtonThemeData theme;
    ButtonStyle &scoped = theme.of(ButtonThemeData::iconSlot);
    scoped.background = QColor(Qt::green);
    scoped.padding = QMarginsF(2, 2, 2, 2);
    scoped.iconSize = 30.0;
    // The scope is attached to the page and the button is a child of that page, so the button
    // finds this theme when it looks up its surroundings.
    new ButtonThemeScope(page, theme);
    auto *button = iconButton(page);
    ButtonStyle own;
    own.background = QColor(Qt::red);
    own.minimumSize = QSizeF(50, 44);
    button->setStyle(own);
    scene.mount(page, QSize(200, 100));

    // Read after mounting, because the defaults layer takes its colours from the scene's look.
    const ResolvedButtonStyle s = button->resolved();
    struct Row
    {
        const char *property;
        bool matches;
    };
    // The comparisons run while the table is built; the loop below only reports them, with the
    // name of the property that failed.
    const Row rows[] = {
        {"background: own over scope", s.background == QColor(Qt::red)},
        {"minimum size: own over defaults", s.minimumSize == QSizeF(50, 44)},
        {"padding: scope over defaults", s.padding == QMarginsF(2, 2, 2, 2)},
        {"icon size: scope over defaults", s.iconSize == 30},
        {"shape: the defaults'", s.shape == AppRadius::all(1000)},
        {"foreground: the defaults'", s.foreground == scene.look().color(&ColorScheme::onSurfaceVariant)},
    };
    for (const Row &row : rows)
        EXPECT_TRUE(row.matches) << row.property;
    // The resolved size of 30 must also reach the icon, both through the icon theme it looks up
    // and in the size it uses itself.
    EXPECT_EQ(IconTheme::of(button->iconWidget()).size, 30.0);
    EXPECT_EQ(button->iconWidget()->iconSize(), 30);
}

TEST(Button, IsAButtonToAccessibilityAndInactiveWithoutOnPressed)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    auto *button = new Button(ButtonKind::filled, page);
    button->setLabel(QStringLiteral("Save"));
    scene.mount(page, QSize(200, 100));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Save"));
    // No handler has been set yet, and that alone makes the button disabled and gives it the 12 %
    // onSurface background.
    EXPECT_TRUE(button->widgetStates().disabled());
    EXPECT_EQ(button->resolved().background,
              ColorExtension::opacity12(scene.look().color(&ColorScheme::onSurface)));

    int presses = 0;
    button->setOnPressed([&] { ++presses; });
    // The page has no layout, so the button must take its size from its hint. mouseClick without a
    // position aims at the widget's centre, which has to lie inside a properly sized button.
    button->adjustSize();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->resolved().background, scene.look().color(&ColorScheme::primary));
}

// Inside a theme the button itself carries the container colour when it stands alone, while
// buttons in a group stay transparent.
TEST(TonalButtons, APressedFocusedButtonShowsTheFocusOverlayAndGroupsHaveTransparentButtons)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *alone = new TonalButtonTheme(false, TonalButtonSize::bar);
    auto *single = iconButton();
    alone->setChild(single);
    row->addWidget(alone);
    auto *first = iconButton();
    auto *second = iconButton();
    row->addWidget(new TonalButtonGroup(TonalButtonSize::compact, {first, second}));
    scene.mount(page, QSize(300, 100));
    // Key focus is given to widgets in an active window, so this has to come before the setFocus
    // calls below.
    activate(scene.window());

    const QColor container = scene.look().color(&ColorScheme::secondaryContainer);
    const QColor on = scene.look().color(&ColorScheme::onSecondaryContainer);
    EXPECT_EQ(single->resolved().background, container);
    EXPECT_EQ(first->resolved().background, QColor(Qt::transparent));
    EXPECT_EQ(second->resolved().background, QColor(Qt::transparent));
    EXPECT_EQ(single->size(), QSize(40, 40));
    EXPECT_EQ(first->size(), QSize(32, 32));
    EXPECT_EQ(first->iconWidget()->iconSize(), 20);
    EXPECT_EQ(first->iconWidget()->emphasis(), 1) << "icons under the theme are filled";

    first->setFocus(Qt::MouseFocusReason);
    single->setFocus(Qt::TabFocusReason);
    // The key is pressed and not released, which holds the button in its pressed state while the
    // states and overlay are read.
    QTest::keyPress(single, Qt::Key_Space);
    EXPECT_EQ(single->widgetStates(), (WidgetStates{WidgetState::focused, WidgetState::pressed}));
    // Pressed alone resolves to a transparent overlay, as the mouse press below shows, so the 10 %
    // here comes from the focused state.
    EXPECT_EQ(single->resolved().overlay, ColorExtension::opacity10(on));
    QTest::keyRelease(single, Qt::Key_Space);

    QTest::mousePress(first, Qt::LeftButton);
    EXPECT_EQ(first->resolved().overlay.alpha(), 0) << "a plain press is transparent";
    QTest::mouseRelease(first, Qt::LeftButton);
}

// resolvedAt answers for a given set of states, so no pointer has to be moved. With pressed and
// hovered together the overlay is still clear, which means pressed has to be judged before
// hovered.
TEST(ElasticButton, PressesShowNoOverlayWhileHoverKeepsTheAmbientOne)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    auto *button = iconButton();
    auto *elastic = new ElasticButton(true, button, page);
    elastic->setGeometry(10, 10, 48, 48);
    scene.mount(page, QSize(200, 100));

    EXPECT_EQ(button->resolvedAt({WidgetState::pressed}).overlay.alpha(), 0);
    EXPECT_EQ(button->resolvedAt({WidgetState::pressed, WidgetState::hovered}).overlay.alpha(), 0);
    EXPECT_NEAR(button->resolvedAt({WidgetState::hovered}).overlay.alphaF(), 0.08, 0.003);
    EXPECT_TRUE(button->isElastic());
    // The wrapper and the button share one press object, so both follow the same press.
    EXPECT_EQ(elastic->press(), button->elasticPress());
}

TEST(CommonFloatingActionButton, ExtendedWithoutAProviderAndNoSwellWithoutOnPressed)
{
    ScreenScene scene("buttons");
    ui::MotionScope motion(false);
    auto *page = new QWidget;
    // The empty handler leaves the button without onPressed, and the page holds no provider that
    // could tell it to collapse.
    auto *idle = new CommonFloatingActionButton(dotGlyph(), QStringLiteral("Add"), {}, page);
    idle->move(10, 10);
    idle->adjustSize();
    scene.mount(page, QSize(300, 100));
    EXPECT_TRUE(idle->isExtended());
    EXPECT_GT(idle->width(), 56);

    // The press is held while the clock moves 100 ms, long enough for a swell to show if one had
    // started. The release comes only after the check.
    QTest::mousePress(idle, Qt::LeftButton, {}, QPoint(20, 20));
    scene.clock().advance(100ms);
    EXPECT_FALSE(idle->elasticPress()->isTransformed());
    QTest::mouseRelease(idle, Qt::LeftButton, {}, QPoint(20, 20));
}

TEST(CommonFloatingActionButton, CollapsingAndExtendingAnimateTheLabelOver200ms)
{
    ScreenScene scene("buttons");
    ui::MotionScope motion(false);
    auto *page = new QWidget;
    auto *provider = new CommonScaffoldFabExtendedProvider(page, true);
    auto *fab = new CommonFloatingActionButton(dotGlyph(), QStringLiteral("New profile"), [] {}, page);
    scene.mount(page, QSize(300, 100));
    // The width of the fully extended label, kept as the reference for the collapse and the
    // return.
    const double full = fab->labelWidth();
    EXPECT_GT(full, 40);
    // Padding 16, icon 24, label and padding 16, rounded up because the label's width can be
    // fractional: a label of 70.3 gives 126.3 and so 127. Without the label the sum is 56, the
    // collapsed width checked below.
    EXPECT_EQ(fab->sizeHint().width(), int(std::ceil(16 + 24 + full + 16)));

    provider->setValue(false);
    EXPECT_TRUE(fab->isAnimating());
    // Half of the 200 ms run. Only bounds are checked, since the exact value depends on the easing
    // curve.
    scene.clock().advance(100ms);
    const double halfWay = fab->labelWidth();
    EXPECT_GT(halfWay, 0);
    EXPECT_LT(halfWay, full);
    EXPECT_GT(fab->labelOpacity(), 0.4);
    EXPECT_LT(fab->labelOpacity(), 1);
    // 100 + 120 = 220 ms is past the end, so the values must now be the exact end values.
    scene.clock().advance(120ms);
    EXPECT_FALSE(fab->isAnimating());
    EXPECT_EQ(fab->labelWidth(), 0);
    EXPECT_EQ(fab->labelOpacity(), 0.4);
    EXPECT_EQ(fab->sizeHint(), QSize(56, 56));
    // The label is no longer drawn, but its text must still name the button to assistive tools.
    EXPECT_EQ(fab->accessibleName(), QStringLiteral("New profile"));

    provider->setValue(true);
    // Three quarters of the way through, the width is already above its target; the next 70 ms
    // bring the total to 220 ms, where it must have come back to it.
    scene.clock().advance(150ms);
    EXPECT_GT(fab->labelWidth(), full) << "ease-out-back overshoots before it settles";
    scene.clock().advance(70ms);
    EXPECT_DOUBLE_EQ(fab->labelWidth(), full);
    EXPECT_EQ(fab->labelOpacity(), 1);
}

TEST(CommonFloatingActionButton, TabAddsTheOutlineAndLeavingRemovesIt)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    // Created before the floating button, so the default tab order, which follows creation, leads
    // from this one to that.
    auto *before = iconButton(page);
    before->setGeometry(0, 0, 48, 48);
    auto *fab = new CommonFloatingActionButton(dotGlyph(), QStringLiteral("Add"), [] {}, page);
    fab->setGeometry(60, 0, 120, 56);
    scene.mount(page, QSize(300, 100));
    activate(scene.window());

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(fab->hasFocus());
    EXPECT_TRUE(fab->isFocused());
    // Focus goes back to the first button, so the click below starts with the floating button
    // unfocused.
    QTest::keyClick(fab, Qt::Key_Backtab);
    EXPECT_FALSE(fab->isFocused());

    QTest::mouseClick(fab, Qt::LeftButton);
    EXPECT_FALSE(fab->hasFocus()) << "a click does not give it focus, so it draws no outline";
}

} // namespace

namespace {

// The widgets are mounted first and the brightness changes afterwards, so colours fixed at
// construction would fail here. Checking painterColor as well as the resolved style shows that the
// new colour got as far as the icon.
TEST(TonalButtons, FollowANewLook)
{
    ScreenScene scene("buttons");
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *grouped = iconButton();
    row->addWidget(new TonalButtonGroup(TonalButtonSize::bar, {grouped}));
    auto *badge = new CornerBadgeButton(dotGlyph(), QStringLiteral("Add"), [] {});
    row->addWidget(badge);
    scene.mount(page, QSize(200, 80));
    scene.setBrightness(colour::Brightness::dark);
    // The change has to settle before the colours are read.
    scene.settle();
    EXPECT_EQ(grouped->resolved().foreground, scene.look().color(&ColorScheme::onSecondaryContainer));
    EXPECT_EQ(grouped->iconWidget()->painterColor(), scene.look().color(&ColorScheme::onSecondaryContainer));
    EXPECT_EQ(badge->button()->iconWidget()->painterColor(), scene.look().color(&ColorScheme::primary));
}

} // namespace
