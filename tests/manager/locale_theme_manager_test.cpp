// The locale manager's one-frame publishing and the theme manager's look:
// the text scale, the measurer and theme object renewed with it, the view
// size and the top inset.

#include "app/screen_support/font_fallback.h"
#include "app/screen_support/text_scale.h"
#include "app/l10n/l10n.h"
#include "app/manager/locale_manager.h"
#include "app/manager/theme_manager.h"
#include "app/models/config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/scaffold/window_controls.h"
#include "tests/support/manual_frames.h"

#include "platform/cells/cells.h"
#include "platform/ui/controls/view.h"
#include "platform/ui/look/common_theme.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/route/ui_navigation.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A frame ends here only when a test calls frame(), so work that was put off to the frame's end
// can be looked at both before and after it runs.
class FrameFixture : public ::testing::Test
{
protected:
    void frame() { _frames.endFrame(); }

private:
    // Held by the base class, so it is built before the containers and managers of the derived
    // fixtures and is destroyed after them.
    ManualFrames _frames;
};

class LocaleManagerTest : public FrameFixture
{
protected:
    cells::ProviderContainer cells;
    // A listener rather than a read at the end: a value published twice, or one replaced by the
    // next, leaves an extra entry that a single read would miss.
    cells::Subscription heard = cells.listen(loadedLocaleProvider, [this](const std::optional<QLocale> &locale) {
        published.append(locale ? locale->name() : QStringLiteral("none"));
    });
    QStringList published;
    // Declared after the container it works on, so it is destroyed while the container still
    // exists.
    LocaleManager manager{cells, nullptr};
};

TEST_F(LocaleManagerTest, AChangeIsPublishedOneFrameLater)
{
    manager.setResolvedLocale(QLocale(QStringLiteral("ja_JP")));
    // The setter alone publishes nothing; the value reaches the cell when the frame ends.
    EXPECT_TRUE(published.isEmpty());
    frame();
    EXPECT_EQ(published, QStringList{"ja_JP"});

    manager.setResolvedLocale(QLocale(QStringLiteral("ja_JP")));
    frame();
    // The list holds one entry for two requests, so an equal locale does not wake the listeners a
    // second time.
    EXPECT_EQ(published, QStringList{"ja_JP"}) << "the same locale published again";
}

TEST_F(LocaleManagerTest, OfTwoChangesWithinOneFrameOnlyTheSecondIsPublished)
{
    manager.setResolvedLocale(QLocale(QStringLiteral("ru_RU")));
    manager.setResolvedLocale(QLocale(QStringLiteral("zh_CN")));
    frame();
    // Publishing both requests in turn would leave ru_RU ahead of zh_CN in the list. A single
    // entry shows that the later request took the place of the earlier one.
    EXPECT_EQ(published, QStringList{"zh_CN"});
}

TEST_F(LocaleManagerTest, AManagerGoneBeforeTheFramePublishesNothing)
{
    // Allocated by hand so that it can be deleted between the request and the frame. Whatever it
    // left for the frame's end must then neither touch the deleted object nor change the cell.
    auto *gone = new LocaleManager(cells, nullptr);
    gone->setResolvedLocale(QLocale(QStringLiteral("ru_RU")));
    delete gone;
    frame();
    EXPECT_TRUE(published.isEmpty());
}

TEST(ThemeManagerRules, TheTextScaleIsTheUsersOrThePlatformsClamped)
{
    struct Case
    {
        TextScale setting;
        double platform;
        double expected;
    };
    // With the setting enabled, the user's scale counts and the platform's is ignored: 1.2 beside
    // a platform scale of 0.5 stays 1.2. With it disabled, the setting's number is ignored
    // instead: 1.2 beside 1.0 gives 1.0. The result is then held between 0.8 and 1.4, so 2.0
    // becomes 1.4, 0.6 becomes 0.8 and 1.1 passes unchanged.
    const std::vector<Case> cases{
        {{.enable = true, .scale = 2.0}, 1.0, 1.4},  {{.enable = true, .scale = 0.5}, 1.0, 0.8},
        {{.enable = true, .scale = 1.2}, 0.5, 1.2},  {{.enable = false, .scale = 1.2}, 1.0, 1.0},
        {{.enable = false, .scale = 1.0}, 2.0, 1.4}, {{.enable = false, .scale = 1.0}, 0.6, 0.8},
        {{.enable = false, .scale = 1.0}, 1.1, 1.1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(appTextScaleFactor(c.setting, c.platform), c.expected)
            << c.setting.enable << ' ' << c.setting.scale << ' ' << c.platform;
}

TEST(ThemeManagerRules, ATopInsetAboveThirtyPercentOfTheHeightBecomesTwenty)
{
    // The arguments are the inset and the height. 40 of 100 is over the 30 percent limit and is
    // replaced by 20.
    EXPECT_EQ(mediaTopInset(40, 100), 20);
    EXPECT_EQ(mediaTopInset(31, 100), 20);
    // Exactly 30 percent is still kept, so the result drops from 30 to 20 as the inset goes from
    // 30 to 31.
    EXPECT_EQ(mediaTopInset(30, 100), 30);
    EXPECT_EQ(mediaTopInset(25, 100), 25);
    EXPECT_EQ(mediaTopInset(20, 100), 20);
}

class ThemeManagerTest : public FrameFixture
{
protected:
    ThemeManagerTest()
    {
        // The window gets its size before the manager is built and is shown after it, so the
        // manager is in place by the time the window first appears.
        window.resize(800, 600);
        // The platform's scale is passed as a function that reads the fixture's field, not as a
        // fixed number.
        manager = new ThemeManager(cells, &window, child, [this] { return platformScale; }, &window);
        window.show();
    }
    // The current look is static and not tied to the window, so without this the next test would
    // begin with the look of this one.
    ~ThemeManagerTest() override { ui::Look::setCurrent(nullptr); }

    // Goes through the settings cell, as a change made by the user does, and leaves the manager to
    // react. The scale is stored as given; the clamping shows only in the look. copyWith edits a
    // copy, so the other theme properties stay as they were.
    void setUserScale(bool enable, double scale)
    {
        cells.notifier(themeSettingProvider).update([&](const ThemeProps &props) {
            return props.copyWith([&](ThemeProps &p) { p.textScale = TextScale{.enable = enable, .scale = scale}; });
        });
    }

    double platformScale = 1.0;
    // Starts from a default Config, whose dark theme mode the test of the hook before a look
    // change counts on.
    cells::ProviderContainer cells{buildConfigOverrides(Config{})};
    QWidget window;
    // The look, the safe area and the window controls scope are asked for through this widget. A
    // test that gives a second manager a child of its own has to point this field at it before
    // asking again.
    QWidget *child = new QWidget;
    // A plain pointer, because some tests delete this manager and store its successor here.
    ThemeManager *manager = nullptr;
};

TEST_F(ThemeManagerTest, AScaleChangeMakesANewMeasurerAndThemeReachedWithAndWithoutWidgets)
{
    const ui::LookPtr before = ui::LookScope::of(child);
    // The look found through the widget tree and the static one must be the same object, or code
    // with a widget and code without one could work at different scales.
    ASSERT_EQ(before, ui::Look::current());
    EXPECT_DOUBLE_EQ(before->textScale(), 1.0);
    // The addresses are kept to tell a new measurer and theme from old ones that were changed in
    // place.
    const Measure *oldMeasure = &before->measure();
    const CommonTheme *oldTheme = &before->common();

    // 3.0 is over the limit, so 1.4 is expected. Look, measurer and common theme have to agree on
    // it, or text would be measured at one scale and drawn at another.
    setUserScale(true, 3.0);
    const ui::LookPtr after = ui::LookScope::of(child);
    EXPECT_DOUBLE_EQ(after->textScale(), 1.4);
    EXPECT_DOUBLE_EQ(after->measure().textScale(), 1.4);
    EXPECT_DOUBLE_EQ(after->common().textScale(), 1.4);
    EXPECT_NE(&after->measure(), oldMeasure);
    EXPECT_NE(&after->common(), oldTheme);
    EXPECT_EQ(ui::Look::current(), after);
    // The call names no widget, so the scale can only come from shared state. At 1.4 the 10
    // becomes 12 and not 14: this size follows the scale only in part.
    EXPECT_DOUBLE_EQ(NumExt::ap(10), 12) << "code without a widget kept the old scale";

    // The setting goes from 3.0 to 1.9, but both clamp to 1.4. The cell has changed while the look
    // would come out equal, so the same object must stay current.
    const ui::LookPtr kept = ui::Look::current();
    cells.notifier(themeSettingProvider).update([](const ThemeProps &props) {
        return props.copyWith([](ThemeProps &p) { p.textScale = TextScale{.enable = true, .scale = 1.9}; });
    });
    EXPECT_EQ(ui::Look::current(), kept) << "an equal clamped scale made a new look";
}

TEST_F(ThemeManagerTest, TheWindowsContentSizeGoesToTheViewSizeCellAndTheViewMode)
{
    window.resize(500, 400);
    // The frame is ended before the cell is read, so that a size held back until then has arrived.
    frame();
    EXPECT_EQ(cells.read(viewSizeProvider), (ViewSize{.width = 500, .height = 400}));
    EXPECT_TRUE(ui::isMobileView(child));
    // This widget has no parent and lies outside the window, so nothing can be found by walking up
    // from it. The view mode has to come from a hook that does not need the widget tree.
    QWidget outside;
    EXPECT_TRUE(ui::isMobileView(&outside)) << "code outside the window asked no view mode";
    window.resize(1000, 700);
    frame();
    EXPECT_FALSE(ui::isMobileView(&outside));
}

TEST_F(ThemeManagerTest, AnOversizedTopInsetIsReplacedAndAModestOneStays)
{
    // At a height of 100 the limit is 30: the inset of 40 is replaced by 20, while 25 is below the
    // limit and stays.
    window.resize(800, 100);
    manager->setSafeArea(QMarginsF(0, 40, 0, 0));
    EXPECT_EQ(ui::SafeAreaScope::of(child).top(), 20);
    manager->setSafeArea(QMarginsF(0, 25, 0, 0));
    EXPECT_EQ(ui::SafeAreaScope::of(child).top(), 25);
    // The inset of 25 is not set again, so the manager must keep the given value and judge it anew
    // on a resize. At a height of 60 the limit is 18, which makes 25 too large. The replacement is
    // a flat 20, not a fifth of the height, which would be 12.
    window.resize(800, 60);
    EXPECT_EQ(ui::SafeAreaScope::of(child).top(), 20) << "the share follows the height";
}

TEST_F(ThemeManagerTest, TheLoadedLocaleAndTheBrightnessReachTheLook)
{
    // Written to the cell directly, without a locale manager, so no frame has to end before the
    // look is asked.
    cells.notifier(loadedLocaleProvider).setValue(QLocale(QStringLiteral("ja_JP")));
    EXPECT_EQ(ui::LookScope::of(child)->locale().name(), "ja_JP");
    // The theme starts dark, so light, the second step, is the one that has to bring a new look.
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        cells.notifier(themeSettingProvider).update([mode](const ThemeProps &props) {
            return props.copyWith([mode](ThemeProps &p) { p.themeMode = mode; });
        });
        EXPECT_EQ(ui::LookScope::of(child)->isDark(), mode == ThemeMode::dark);
    }
}

// The application's way after a language change: the catalogue is loaded,
// the locale manager publishes the locale a frame later, the theme manager
// makes the look in it, and a view built before reads its texts again, once;
// a brightness switch after it reads none.
TEST_F(ThemeManagerTest, AViewBuiltBeforeALanguageChangeReadsItsTextsAgainInTheNewLanguage)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    // The text is taken from the loaded catalogue instead of being written out, so a reworded
    // translation does not break the test.
    const QString english = currentAppLocalizations().settings();
    LocaleManager locales(cells, nullptr);
    // English is published before the view exists, so the later switch is the only language change
    // the view lives through.
    locales.setResolvedLocale(QLocale(QStringLiteral("en")));
    frame();
    QStringList read;
    auto *view = new ui::View(child);
    view->onTexts([&read] { read.append(currentAppLocalizations().settings()); });
    view->show();
    EXPECT_EQ(read, QStringList{english});

    (void)AppLocalizations::load(Locale(QStringLiteral("ja")));
    const QString japanese = currentAppLocalizations().settings();
    // If both catalogues had the same word here, the list could not show which language was read.
    ASSERT_NE(japanese, english);
    locales.setResolvedLocale(QLocale(QStringLiteral("ja")));
    // The Japanese catalogue is already loaded at this point. Loading alone must not make the view
    // read; the published locale does.
    EXPECT_EQ(read, QStringList{english}) << "read before the locale was published";
    frame();
    EXPECT_EQ(read, (QStringList{english, japanese}));

    cells.notifier(themeSettingProvider).update([](const ThemeProps &props) {
        return props.copyWith([](ThemeProps &p) { p.themeMode = ThemeMode::dark; });
    });
    EXPECT_TRUE(ui::LookScope::of(child)->isDark());
    EXPECT_EQ(read, (QStringList{english, japanese})) << "a new look in the same language";
    // The callback holds a reference to the local `read`, and the view's parent outlives this
    // function, so the view has to go first.
    delete view;
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
}

} // namespace

namespace {

// A rebuilt root makes its new manager before the old one goes.
TEST_F(ThemeManagerTest, AnOlderManagerGoingLaterLeavesTheNewerOnesHooks)
{
    auto *newer = new ThemeManager(cells, &window, new QWidget, {}, &window);
    // The older manager goes while the newer one's hooks are in place. It may take down only hooks
    // that are still its own.
    delete manager;
    manager = newer;
    QWidget outside;
    EXPECT_NO_THROW((void)ui::isMobileView(&outside));
    // The new size can reach the cell only through the newer manager, as the older one is gone by
    // now.
    window.resize(520, 300);
    frame();
    EXPECT_EQ(cells.read(viewSizeProvider), (ViewSize{.width = 520, .height = 300}));
}

} // namespace

namespace windowcontrolstest {

// The root hands the OS major version down for the app bar's clearance of
// the window controls, and follows it; a rebuilt root keeps one scope.
TEST_F(ThemeManagerTest, TheWindowControlsScopeCarriesTheOsVersion)
{
    // The version goes down as well as up, so a scope that kept the highest value seen would fail.
    for (const int version : {11, 10, 14}) {
        cells.notifier(versionProvider).setValue(version);
        frame();
        EXPECT_EQ(WindowControlsScope::osMajorVersionOf(child), version);
    }
    auto *newChild = new QWidget;
    auto *newer = new ThemeManager(cells, &window, newChild, {}, &window);
    delete manager;
    manager = newer;
    child = newChild;
    // Set after the older manager is gone, so the 12 can only have come through the newer one.
    cells.notifier(versionProvider).setValue(12);
    frame();
    EXPECT_EQ(WindowControlsScope::osMajorVersionOf(child), 12);
    int scopes = 0;
    // children() lists direct children only, so this counts the scopes directly under the window;
    // a second manager must not leave a second one there.
    for (QObject *object : window.children()) {
        scopes += dynamic_cast<WindowControlsScope *>(object) ? 1 : 0;
    }
    EXPECT_EQ(scopes, 1);
}

} // namespace windowcontrolstest

namespace thememanagerfonttest {

// A chosen family leads the type scale and falls back on the Han font of
// the loaded locale; with none chosen the default font stays.
TEST_F(ThemeManagerTest, AChosenFamilyFallsBackOnTheHanFontOfTheLoadedLocale)
{
    // The locale is set before the family, so the Japanese candidates already apply when the
    // fallback is chosen.
    cells.notifier(loadedLocaleProvider).setValue(QLocale(QStringLiteral("ja_JP")));
    cells.notifier(themeSettingProvider).update([](const ThemeProps &props) {
        return props.copyWith([](ThemeProps &p) { p.fontFamily = QStringLiteral("DejaVu Serif"); });
    });
    const ui::TextStyle chosen = ui::LookScope::of(child)->theme().textTheme.bodyMedium;
    EXPECT_EQ(chosen.family, QStringLiteral("DejaVu Serif"));
    const QStringList japanese = hanFamilyCandidates(HanVariant::japanese);
    // back() on an empty list is undefined, so the test stops here if there is no fallback.
    ASSERT_FALSE(chosen.fallback.isEmpty());
    // Any of the candidates will do, so the test does not depend on which one the manager picks.
    EXPECT_TRUE(japanese.contains(chosen.fallback.back())) << chosen.fallback.join(", ").toStdString();

    cells.notifier(themeSettingProvider).update([](const ThemeProps &props) {
        return props.copyWith([](ThemeProps &p) { p.fontFamily = std::nullopt; });
    });
    const ui::TextStyle plain = ui::LookScope::of(child)->theme().textTheme.bodyMedium;
    // The locale is still Japanese here, yet the fallback list is empty: without a chosen family
    // the locale alone adds none.
    EXPECT_FALSE(plain.family.has_value());
    EXPECT_TRUE(plain.fallback.isEmpty());
}

// The hook runs while the window still shows the old look, once per change.
TEST_F(ThemeManagerTest, TheHookBeforeALookChangeSeesTheOldLookAndSkipsAnEqualOne)
{
    QList<bool> darkWhenCalled;
    manager->setBeforeLookChange([&] { darkWhenCalled.append(ui::LookScope::of(child)->isDark()); });
    // Three updates leave two entries: the repeated light makes an equal look, so the hook is not
    // called for it.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::light, ThemeMode::dark}) {
        cells.notifier(themeSettingProvider).update([mode](const ThemeProps &props) {
            return props.copyWith([mode](ThemeProps &p) { p.themeMode = mode; });
        });
    }
    // The default is dark: dark to light, then light to dark.
    EXPECT_EQ(darkWhenCalled, (QList<bool>{true, false}));
}

} // namespace thememanagerfonttest
