// Golden images of the custom-profile editor, light and dark, on a narrow
// and a wide window: the page with and without the problems banner, the
// tiles in a sheet, the Import menu, the More screen and the rename dialog.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/profiles/custom/custom_overview.h"
#include "app/views/profiles/custom/rename_profile.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_bar.h"

#include <QScrollBar>

namespace customprofilescreenstest {

using namespace customprofiletest;

constexpr qint64 kId = 71;

class CustomProfileScreensTest : public CustomProfileTest
{
protected:
    // A profile whose rules and groups name nothing missing.
    void storeSound()
    {
        storeCustom(customProfile(kId, QStringLiteral("Home and office")),
                    {.groups = {selectGroup(1, QStringLiteral("Choice"), {QStringLiteral("up"), QStringLiteral("DIRECT")})},
                     .rules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT"), 11),
                               Rule::parse(QStringLiteral("MATCH,Choice"), 12)},
                     .proxies = {httpProxy(21, QStringLiteral("up"))}});
    }
    // One rule names a rule set that is not there.
    void storeWithProblems()
    {
        storeCustom(customProfile(kId, QStringLiteral("Home and office")),
                    {.groups = {selectGroup(1, QStringLiteral("Choice"), {QStringLiteral("DIRECT")})},
                     .rules = {Rule::parse(QStringLiteral("RULE-SET,missing-ads,REJECT"), 11),
                               Rule::parse(QStringLiteral("MATCH,Choice"), 12)}});
    }
    [[nodiscard]] QString named(const QString &what) const
    {
        return what + u'-' + QString::number(scene->window().width());
    }
};

TEST_F(CustomProfileScreensTest, ThePage)
{
    storeSound();
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        openPage(kId);
        ASSERT_FALSE(view->overview()->content().banner.has_value());
        expectBoth(named(QStringLiteral("page")));

        // The Import menu, open over the page.
        view->importMenu()->open();
        settle();
        expectBoth(named(QStringLiteral("import-menu")));
        closeScene();
    }
}

// The body's bar is the kit's own, shown on every platform; the platform's
// bar, with its arrows and trough, stays hidden even where the column fits.
TEST_F(CustomProfileScreensTest, TheBodyShowsTheKitsScrollBarAndNotThePlatformOne)
{
    storeSound();
    openScene(QSize(400, 720));
    openPage(kId);
    auto *body = view->findChild<ScrollView *>(QStringLiteral("customProfileBody"));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->verticalScrollBar()->isVisible());
    EXPECT_NE(descendantOf<CommonScrollBar>(view), nullptr);
    closeScene();
}

TEST_F(CustomProfileScreensTest, ThePageBeforeItsDataIsThere)
{
    storeSound();
    // The custom data never comes: the page stays before ready.
    extraOverrides = {customProfileDataProvider(kId).overrideWithValue(std::optional<CustomProfileData>())};
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        openPage(kId, false, false);
        settle();
        EXPECT_TRUE(view->isSettled());
        EXPECT_FALSE(view->isReady());
        expectBoth(named(QStringLiteral("loading")));
        closeScene();
    }
}

TEST_F(CustomProfileScreensTest, ThePageWithProblems)
{
    storeWithProblems();
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        openPage(kId);
        settleUntil([&] { return view->overview()->content().banner.has_value(); });
        expectBoth(named(QStringLiteral("problems")));
        closeScene();
    }
}

TEST_F(CustomProfileScreensTest, TheTilesInASheet)
{
    storeSound();
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        openSheet(kId);
        ASSERT_NE(view, nullptr);
        const bool filled = view->overview()->grid()->tiles().first()->filled();
        EXPECT_EQ(filled, width < 600) << "filled in a bottom sheet only";
        expectBoth(named(QStringLiteral("sheet")));
        closeScene();
    }
}

TEST_F(CustomProfileScreensTest, TheMoreScreenAndTheRenameDialog)
{
    storeSound();
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720), [](Routes &table) { fillCustomProfileRoutes(table); });
        openPage(kId);
        routes::customProfileMore(view, kId);
        settle();
        expectBoth(named(QStringLiteral("more")));
        navigator->pop();
        settle();

        cells::spawn(renameProfile(view, *storedProfile(kId)), QStringLiteral("rename"));
        settle();
        expectBoth(named(QStringLiteral("rename")));
        closeScene();
    }
}

} // namespace customprofilescreenstest
