/*
 * Checks the live preview on its own and the whole theme page against the stored settings.
 * PreviewScene mounts a ThemeLivePreview with motion switched on; its tests tap destinations or
 * set new content, advance the scene's clock by fixed steps, and read the running state from the
 * miniature's content. ThemeScene runs ThemeView in a navigator and counts changes of the theme
 * and app sections in one counter, so a test can tell a tap that writes once from one that writes
 * nothing. Both scenes settle in their constructors, so each test starts from rest.
 */
#include "app/views/theme/theme_view.h"

#include "app/l10n/l10n.h"
#include "app/providers/settings_cells.h"
#include "app/views/theme/font_family_item.h"
#include "app/views/theme/mini_screen_thumb.h"
#include "app/views/theme/preview/mini_screen.h"
#include "app/views/theme/preview/mini_tap_area.h"
#include "app/views/theme/preview/theme_live_preview.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/text.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/open_container.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <chrono>

namespace themeviewtest {

using namespace std::chrono_literals;

colour::ColorScheme schemeOf(colour::Brightness brightness)
{
    return colour::ColorScheme::fromSeed(0xFF6750A4, brightness, colour::SchemeVariant::tonalSpot);
}

// The live preview alone, with motion on the scene's clock.
struct PreviewScene
{
    // The motion member is already built when this body runs, so the preview is mounted with
    // motion on; settling ends whatever the first content starts.
    explicit PreviewScene(TabAnimation animation = TabAnimation::slide)
        : scene(QStringLiteral("theme"))
    {
        preview = scene.mount(new ThemeLivePreview(&scene.window()), QSize(400, 380));
        preview->setContent({.scheme = schemeOf(colour::Brightness::light), .tabAnimation = animation});
        scene.settle();
    }

    // Clicks the destination's tap area, numbered 0 to 3 from the left, so the preview is driven
    // through its own buttons.
    void tap(int destination) { preview->miniScreen()->tapArea(destination)->click(); }
    [[nodiscard]] const MiniScreenContent &mini() const { return preview->miniScreen()->content(); }

    ScreenScene scene;
    // After the scene, which reduces motion for its own life.
    ui::MotionScope motion{false};
    // A child of the scene's window, which deletes it; this pointer does not own it.
    ThemeLivePreview *preview;
};

TEST(ThemeLivePreview, TapsChangeThePageWithTheStoredAnimation)
{
    for (const TabAnimation animation : {TabAnimation::slide, TabAnimation::fade}) {
        PreviewScene s(animation);
        // The shown destination does nothing.
        s.tap(0);
        // Rest means no previous page and progress 1, so a tap that started a run would show up
        // here as previousPage being set.
        EXPECT_EQ(s.preview->previousPage(), std::nullopt);
        EXPECT_EQ(s.mini().progress, 1);

        s.tap(2);
        EXPECT_EQ(s.mini().page, 2);
        EXPECT_EQ(s.mini().previousPage, 0);
        EXPECT_EQ(s.mini().animation, animation);
        // 100 ms is inside the run, so progress lies strictly between its ends; settling then
        // finishes it and clears previousPage.
        s.scene.clock().advance(100ms);
        EXPECT_GT(s.mini().progress, 0);
        EXPECT_LT(s.mini().progress, 1);
        s.scene.settle();
        EXPECT_EQ(s.mini().page, 2);
        EXPECT_EQ(s.mini().previousPage, std::nullopt);
        EXPECT_EQ(s.mini().progress, 1);
    }
}

TEST(ThemeLivePreview, ASecondTapRestartsFromThePageThenShown)
{
    PreviewScene s;
    s.tap(1);
    s.scene.clock().advance(120ms);
    // The page being left is now 1, the target of the first tap, not 0 from which that run began;
    // progress starts over at 0.
    s.tap(3);
    EXPECT_EQ(s.mini().page, 3);
    EXPECT_EQ(s.mini().previousPage, 1);
    EXPECT_EQ(s.mini().progress, 0);
    // The first run's end does not cut the second one short.
    s.scene.clock().advance(200ms);
    // This is 200 ms into the second run but 320 ms after the first tap, so an end still pending
    // from the first run would have cleared previousPage by now.
    EXPECT_EQ(s.mini().previousPage, 1);
    s.scene.settle();
    EXPECT_EQ(s.mini().page, 3);
    EXPECT_EQ(s.mini().previousPage, std::nullopt);
}

TEST(ThemeLivePreview, ANewTabAnimationPlaysOnTheNextPage)
{
    PreviewScene s;
    s.tap(3);
    s.scene.settle();
    // Page 3 is the last one, so the next page wraps round to 0; the scheme stays the same and
    // only the animation differs.
    s.preview->setContent({.scheme = schemeOf(colour::Brightness::light), .tabAnimation = TabAnimation::fade});
    EXPECT_EQ(s.mini().page, 0);
    EXPECT_EQ(s.mini().previousPage, 3);
    EXPECT_EQ(s.mini().animation, TabAnimation::fade);
    s.scene.settle();

    // From page 3 to 0 with slide: the lower page enters from the left.
    s.tap(3);
    s.scene.settle();
    s.preview->setContent({.scheme = schemeOf(colour::Brightness::light), .tabAnimation = TabAnimation::slide});
    EXPECT_EQ(s.mini().page, 0);
    EXPECT_EQ(s.mini().previousPage, 3);
    EXPECT_EQ(s.mini().animation, TabAnimation::slide);
}

TEST(ThemeLivePreview, SchemesBlendAndBarStylesCrossFade)
{
    PreviewScene s;
    const colour::ColorScheme light = schemeOf(colour::Brightness::light);
    const colour::ColorScheme dark = schemeOf(colour::Brightness::dark);
    EXPECT_EQ(s.mini().scheme, light);

    s.preview->setContent({.scheme = dark});
    // 150 ms is part way through the blend, so the scheme equals neither end; 350 ms in all is
    // past it.
    s.scene.clock().advance(150ms);
    EXPECT_NE(s.mini().scheme, light);
    EXPECT_NE(s.mini().scheme, dark);
    s.scene.clock().advance(200ms);
    EXPECT_EQ(s.mini().scheme, dark);

    // The miniature takes the new bar style at once; only the fade from the old look runs on, past
    // 150 ms and done by 350 ms.
    s.preview->setContent({.scheme = dark, .floating = false});
    EXPECT_FALSE(s.mini().floating);
    EXPECT_TRUE(s.preview->isCrossFading());
    s.scene.clock().advance(150ms);
    EXPECT_TRUE(s.preview->isCrossFading());
    s.scene.clock().advance(200ms);
    EXPECT_FALSE(s.preview->isCrossFading());
}

TEST(ThemeLivePreview, DestinationsAreButtonsOverTheBar)
{
    PreviewScene s;
    for (int i = 0; i < 4; ++i) {
        MiniTapArea *area = s.preview->miniScreen()->tapArea(i);
        ASSERT_NE(area, nullptr);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(area);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);
    }
    // Side by side from the left.
    EXPECT_LT(s.preview->miniScreen()->tapArea(0)->x(), s.preview->miniScreen()->tapArea(3)->x());
}

// The theme page in a navigator, over the scene's container.
struct ThemeScene
{
    // Both listeners share changes, so a choice that wrote to both sections would count 2. The
    // reset comes after settling, so that changes made while the page is built do not count. The
    // listeners capture this, so the object must not move.
    explicit ThemeScene(QSize size = {400, 800})
        : scene(QStringLiteral("theme"))
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<ThemeView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        themeChanges = scene.container().listen(themeSettingProvider, [this](const auto &) { ++changes; });
        appChanges = scene.container().listen(appSettingProvider, [this](const auto &) { ++changes; });
        scene.settle();
        changes = 0;
    }

    ~ThemeScene()
    {
        // Runs before the members are destroyed, so the page goes while the scene still exists; if
        // the navigator were already gone, deleting the null pointer would do nothing.
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    [[nodiscard]] ThemeProps theme() { return scene.container().read(themeSettingProvider); }
    [[nodiscard]] AppSettingProps app() { return scene.container().read(appSettingProvider); }

    static void tap(ChoiceGroup *group, int index) { group->buttons()[index]->card()->click(); }

    // Call it only for groups whose buttons carry a MiniScreenThumb, as the cast's result is used
    // directly. The order follows the buttons.
    [[nodiscard]] static QList<MiniThumbContent> thumbsOf(ChoiceGroup *group)
    {
        QList<MiniThumbContent> thumbs;
        for (ChoiceButton *button : group->buttons())
            thumbs.append(dynamic_cast<MiniScreenThumb *>(button->thumb())->content());
        return thumbs;
    }

    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    QPointer<ThemeView> page;
    cells::Subscription themeChanges;
    cells::Subscription appChanges;
    int changes = 0;
};

TEST(ThemeView, EachChoiceWritesItsFieldAndTheChosenOneNothing)
{
    ThemeScene s;
    ThemeView &page = *s.page;
    // Row order matters: the first tap of each row must pick a value not stored yet, or its count
    // would be 0 instead of 1. So light comes before auto, docked before floating and fade before
    // slide.
    const struct
    {
        const char *name;
        ChoiceGroup *group;
        int index;
        std::function<bool(ThemeScene &)> written;
    } cases[] = {
        {"light", page.themeModeGroup(), 1, [](ThemeScene &t) { return t.theme().themeMode == ThemeMode::light; }},
        {"auto", page.themeModeGroup(), 0, [](ThemeScene &t) { return t.theme().themeMode == ThemeMode::system; }},
        {"dark", page.themeModeGroup(), 2, [](ThemeScene &t) { return t.theme().themeMode == ThemeMode::dark; }},
        {"pure black", page.pureBlackGroup(), 1, [](ThemeScene &t) { return t.theme().pureBlack; }},
        {"standard", page.pureBlackGroup(), 0, [](ThemeScene &t) { return !t.theme().pureBlack; }},
        {"docked", page.navigationBarGroup(), 1, [](ThemeScene &t) { return !t.app().floatingNavigationBar; }},
        {"floating", page.navigationBarGroup(), 0, [](ThemeScene &t) { return t.app().floatingNavigationBar; }},
        {"fade", page.tabAnimationGroup(), 1, [](ThemeScene &t) { return t.app().tabAnimation == TabAnimation::fade; }},
        {"slide", page.tabAnimationGroup(), 0,
         [](ThemeScene &t) { return t.app().tabAnimation == TabAnimation::slide; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s.changes = 0;
        ThemeScene::tap(c.group, c.index);
        s.scene.settle();
        EXPECT_TRUE(c.written(s));
        EXPECT_EQ(s.changes, 1);
        EXPECT_TRUE(c.group->buttons()[c.index]->isSelected());
        // Again on the chosen one: nothing changes, so nothing is saved.
        s.changes = 0;
        ThemeScene::tap(c.group, c.index);
        s.scene.settle();
        EXPECT_EQ(s.changes, 0);
    }
}

TEST(ThemeView, ThumbsDrawTheStoredBarExceptTheBottomBarItem)
{
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating);
        ThemeScene s;
        s.scene.container().notifier(appSettingProvider).update([floating](const AppSettingProps &p) {
            AppSettingProps next = p;
            next.floatingNavigationBar = floating;
            return next;
        });
        s.scene.settle();
        for (ChoiceGroup *group : {s.page->themeModeGroup(), s.page->pureBlackGroup(), s.page->tabAnimationGroup()})
            for (const MiniThumbContent &thumb : ThemeScene::thumbsOf(group)) {
                EXPECT_EQ(thumb.first.floating, floating);
                // second is optional and set only for a thumb with two contents; both must then
                // show the same bar.
                if (thumb.second)
                    EXPECT_EQ(thumb.second->floating, floating);
            }
        // This group offers the bar styles themselves, so its thumbs keep floating first and
        // docked second whatever is stored.
        const QList<MiniThumbContent> bar = ThemeScene::thumbsOf(s.page->navigationBarGroup());
        ASSERT_EQ(bar.size(), 2);
        EXPECT_TRUE(bar[0].first.floating);
        EXPECT_FALSE(bar[1].first.floating);
    }
}

TEST(ThemeView, ChoicesReportTheirSelectionAndHideTheirPictures)
{
    ThemeScene s;
    ChoiceGroup *mode = s.page->themeModeGroup();
    // Tapping index 1 stores light, so the loop expects that card alone to be selected.
    s.tap(mode, 1);
    s.scene.settle();
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(mode->buttons()[i]->card());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->state().selected, i == 1) << i;
        EXPECT_EQ(node->text(QAccessible::Name), (QStringList{"Auto", "Light", "Dark"}[i]));
        EXPECT_TRUE(KitAccessibility::isHidden(mode->buttons()[i]->thumb()));
    }
}

TEST(ThemeView, FontCardNamesTheStoredFamily)
{
    ThemeScene s;
    FontFamilyCard *card = s.page->fontFamilyItem()->card();
    ASSERT_NE(card, nullptr);
    // With no family stored the card says Default and the sample uses the family of the scene's
    // titleMedium.
    EXPECT_EQ(card->name()->content().text, QStringLiteral("Default"));
    EXPECT_EQ(card->sample()->content().style->family, s.scene.look().textTheme().titleMedium.family);

    s.scene.container().notifier(themeSettingProvider).update([](const ThemeProps &p) {
        return p.copyWith([](ThemeProps &next) { next.fontFamily = QStringLiteral("DejaVu Serif"); });
    });
    s.scene.settle();
    EXPECT_EQ(card->name()->content().text, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(card->sample()->content().style->family, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(card->name()->content().style->family, QStringLiteral("DejaVu Serif"));
}

TEST(ThemeView, ListScrollsWhenEverythingFits)
{
    ThemeScene s(QSize(1200, 2400));
    // Makes sure that the content really fits; otherwise accepting a user offset would prove
    // nothing.
    ASSERT_LE(s.page->body()->contentHeight(), s.page->body()->viewport()->height());
    ui::ScrubbableScrollPosition *position = s.page->body()->position();
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->physics().shouldAcceptUserOffset(*position));
}

TEST(ThemeView, FontCardOpensTheFontFamilyRoute)
{
    const struct
    {
        int width;
        bool container;
    } cases[] = {{400, true}, {1200, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // Declared before the scene, as is routes, so both outlive the page whose click uses them.
        QList<QPointer<QWidget>> opened;
        ScopedRoutes routes([&](Routes &table) {
            table.fontFamily = [&](QWidget *parent) {
                auto *page = new QWidget(parent);
                opened.append(page);
                return page;
            };
        });
        ThemeScene s(QSize(c.width, 800));
        s.page->fontFamilyItem()->card()->click();
        s.scene.settle();
        runPosted();
        s.scene.settle();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_FALSE(opened[0].isNull());
        // Both widths open the page, but only at 400 does the card's container hold a route; at
        // 1200 that container has none.
        EXPECT_EQ(s.page->fontFamilyItem()->container()->route() != nullptr, c.container);
    }
}

} // namespace themeviewtest
