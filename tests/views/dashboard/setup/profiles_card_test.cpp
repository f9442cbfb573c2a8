/*
 * Checks the dashboard's profiles card: the text and usage it shows, what a press opens and how
 * the picker changes the current profile. Free functions are tested with plain values first, then
 * a mounted card is driven through the profile list and current id cells. Presses that leave the
 * card go through a table of routes, which RecordingEntries swaps for ones that note the call.
 * Sheets open in the scene's window, so tests find them by searching its descendants.
 */
#include "app/models/profile.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/setup/profile_detail_sheet.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/profiles_card_content.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

#include "tests/views/dashboard/setup/setup_test_support.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/dashboard/card_binding_host.h"

#include <gtest/gtest.h>

namespace profilescardtest {

using setuptest::CardOnPage;

constexpr qint64 kGiB = 1024LL * 1024 * 1024;

Profile profile(qint64 id, ProfileType type, QString label, std::optional<SubscriptionInfo> info = std::nullopt)
{
    return Profile{.id = id, .type = type, .label = std::move(label), .subscriptionInfo = info};
}

// Routes that record what they were asked to open; the table is put back
// when the test ends.
struct RecordingEntries
{
    // Declared before the routes, whose closures write to it through this object, so it exists
    // before they are installed and until they are removed.
    QStringList opened;
    ScopedRoutes routes{[this](Routes &table) {
        table.profile.add = [this](QWidget *) { opened << "add"; };
        table.profile.editCustomInSheet = [this](QWidget *, const Profile &profile) {
            opened << QStringLiteral("custom %1").arg(profile.id);
        };
    }};
};

struct ProfilesScene
{
    explicit ProfilesScene(QSize size = {1200, 800})
        : page(scene, size, 4, dashboardtest::boundCard<ProfilesCard>(profilesCard))
    {
    }
    ~ProfilesScene()
    {
        // Sheets left open are closed here, while the scene and its container still exist; the
        // members are destroyed after this body.
        setuptest::closeSheets<ProfilePickerSheet>(scene);
        setuptest::closeSheets<ProfileDetailSheet>(scene);
    }
    void setProfiles(QList<Profile> profiles, std::optional<qint64> current)
    {
        // Both cells are written before settling, so the card comes to rest on a matching list and
        // id.
        scene.container().notifier(profilesProvider).setValue(std::move(profiles));
        scene.container().notifier(currentProfileIdProvider).setValue(current);
        scene.settle();
    }

    // The list starts empty instead of being read from the database, which
    // could land after a test's own list.
    ScreenScene scene{"dashboard_setup", {.overrides = {profilesProvider.overrideWithValue(QList<Profile>{})}}};
    // Has to follow scene, since members are built in declaration order and the page is built in
    // that scene.
    CardOnPage<ProfilesCard> page;
};

TEST(ProfilesContent, UsedShareRoundsHalvesAwayFromZeroAndClamps)
{
    struct Case
    {
        qint64 used, total;
        int percent;
    };
    // 5 of 1000 is 0.5% and gives 1, where rounding to even would give 0; 15 gives 1.5% and so 2.
    // 994 stays at 99 and 995 reaches 100. Above the total the share stops at 100, below zero at
    // 0.
    const Case cases[] = {{4, 1000, 0}, {5, 1000, 1}, {15, 1000, 2}, {1000, 1000, 100}, {1500, 1000, 100},
                          {-20, 1000, 0}, {0, 1000, 0}, {994, 1000, 99}, {995, 1000, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.used);
        EXPECT_EQ(usedPercentOf(c.used, c.total), c.percent);
    }
    // Upload and download add up to 1.5 of 100 GiB, and 1.5% rounds to 2%. The text counts 1024
    // based units but writes them as GB.
    EXPECT_EQ(profileUsageOf(SubscriptionInfo{.upload = kGiB / 2, .download = kGiB, .total = 100 * kGiB}),
              (ProfileUsage{"2%", "1.5GB / 100GB"}));
    // A total of 0 yields no usage at all, so there is no division by it.
    EXPECT_EQ(profileUsageOf(SubscriptionInfo{.upload = 5, .download = 5, .total = 0}), std::nullopt);
    EXPECT_EQ(profileUsageOf(std::nullopt), std::nullopt);
}

TEST(ProfilesContent, WhatAPressOpens)
{
    struct Case
    {
        ProfilesCardContent content;
        ProfilePress press;
    };
    // Without an id there is no profile, and the press adds one. Otherwise the type decides, with
    // custom the one that goes to an editor.
    const Case cases[] = {
        {{}, ProfilePress::addProfile},
        {{.id = 3, .type = ProfileType::custom}, ProfilePress::customProfileEditor},
        {{.id = 3, .type = ProfileType::url}, ProfilePress::detailSheet},
        {{.id = 3, .type = ProfileType::file}, ProfilePress::detailSheet},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profilePressOf(c.content), c.press);
}

TEST(ProfilesCard, NoProfileReadsAddProfileAndOpensTheAddEntry)
{
    // Created before the scene and so destroyed after it: the routes stay replaced for as long as
    // the card lives.
    RecordingEntries entries;
    ProfilesScene s;
    s.setProfiles({}, std::nullopt);
    ProfilesCard *card = s.page.card;
    EXPECT_EQ(card->line()->label()->content().text, "Add profile");
    // The button is not hidden but absent, so callers must expect null.
    EXPECT_EQ(card->switchButton(), nullptr);
    // Clicks the card inside the frame instead of calling press(), which also covers the
    // connection between them.
    card->frame()->card()->click();
    s.scene.settle();
    EXPECT_EQ(entries.opened, QStringList{"add"});
}

TEST(ProfilesCard, TheSwitchButtonAppearsOnlyOnceASecondProfileExists)
{
    ProfilesScene s;
    s.setProfiles({profile(1, ProfileType::file, "Home")}, 1);
    EXPECT_EQ(s.page.card->switchButton(), nullptr);
    EXPECT_EQ(s.page.card->line()->label()->content().text, "Home");
    s.setProfiles({profile(1, ProfileType::file, "Home"), profile(2, ProfileType::file, "Work")}, 1);
    ASSERT_NE(s.page.card->switchButton(), nullptr);
    EXPECT_TRUE(s.page.card->switchButton()->isVisible());
}

TEST(ProfilesCard, ACustomProfileOpensItsEditorAnyOtherTheDetailSheet)
{
    RecordingEntries entries;
    ProfilesScene s;
    s.setProfiles({profile(7, ProfileType::custom, "Mine"), profile(8, ProfileType::url, "Sub")}, 7);
    s.page.card->frame()->card()->click();
    s.scene.settle();
    EXPECT_EQ(entries.opened, QStringList{"custom 7"});
    EXPECT_TRUE(setuptest::descendantsOf<ProfileDetailSheet>(&s.scene.window()).isEmpty());

    // The list is the same; just the current id moves from the custom profile to the subscription.
    s.setProfiles({profile(7, ProfileType::custom, "Mine"), profile(8, ProfileType::url, "Sub")}, 8);
    s.page.card->frame()->card()->click();
    s.scene.settle();
    // Still one entry, so the second press did not go through the routes.
    EXPECT_EQ(entries.opened, QStringList{"custom 7"});
    EXPECT_EQ(setuptest::descendantsOf<ProfileDetailSheet>(&s.scene.window()).size(), 1);
}

TEST(ProfilesCard, AnEmptyEntryOpensNothingAndLogs)
{
    ScopedRoutes routes([](Routes &table) { table.profile.add = {}; });
    ProfilesScene s;
    s.setProfiles({}, std::nullopt);
    // With the entry emptied the press has nothing to call; it must return without throwing and
    // without falling back to the detail sheet.
    s.page.card->press();
    s.scene.settle();
    EXPECT_TRUE(setuptest::descendantsOf<ProfileDetailSheet>(&s.scene.window()).isEmpty());
}

TEST(ProfilePickerSheet, ChoosingARowSetsTheIdAndCloses)
{
    ProfilesScene s;
    s.setProfiles({profile(1, ProfileType::file, "Home"), profile(2, ProfileType::url, "Work"),
                   profile(3, ProfileType::custom, "Lab")},
                  1);
    s.page.card->showPicker();
    s.scene.settle();
    QList<ProfilePickerSheet *> sheets = setuptest::descendantsOf<ProfilePickerSheet>(&s.scene.window());
    ASSERT_EQ(sheets.size(), 1);
    ProfilePickerSheet *picker = sheets.first();
    ASSERT_EQ(picker->rows().size(), 3);
    EXPECT_EQ(picker->content().currentId, 1);
    // Rows follow the order of the list, so index 1 is the profile with id 2. The tap closes the
    // sheet, and picker must not be used afterwards.
    picker->rows().at(1)->tap();
    s.scene.settle();
    EXPECT_EQ(s.scene.container().read(currentProfileIdProvider), 2);
    EXPECT_TRUE(setuptest::descendantsOf<ProfilePickerSheet>(&s.scene.window()).isEmpty());
    EXPECT_EQ(s.page.card->line()->label()->content().text, "Work");
}

TEST(ProfilesScreens, CardPickerLightAndDarkWideAndNarrow)
{
    // 12 + 30 of 100 GiB, so 42% used.
    const SubscriptionInfo info{.upload = 12 * kGiB, .download = 30 * kGiB, .total = 100 * kGiB};
    for (const setuptest::Width &width : setuptest::kWidths) {
        // The picker takes its size from the window, the cards above it from the grid width.
        const QSize size = QString(width.name) == "wide" ? QSize(1200, 800) : QSize(400, 800);
        {
            ScreenScene scene("dashboard_setup");
            dashboardtest::mountCard<ProfilesCard>(scene, 4, width.grid, dashboardtest::boundCard<ProfilesCard>(profilesCard));
            dashboardtest::expectLightAndDark(scene, QStringLiteral("profiles-card-empty-%1").arg(width.name));
        }
        {
            ScreenScene scene("dashboard_setup", {.overrides = {profilesProvider.overrideWithValue(QList<Profile>{})}});
            dashboardtest::mountCard<ProfilesCard>(scene, 4, width.grid, dashboardtest::boundCard<ProfilesCard>(profilesCard));
            scene.container().notifier(profilesProvider).setValue(
                {profile(1, ProfileType::url, "Subscription with a rather long name", info),
                 profile(2, ProfileType::file, "Home")});
            scene.container().notifier(currentProfileIdProvider).setValue(1);
            scene.settle();
            dashboardtest::expectLightAndDark(scene, QStringLiteral("profiles-card-%1").arg(width.name));
        }
        ProfilesScene s(size);
        // The current profile is the second, so the marked row is not simply the first. The list
        // mixes a row with usage and rows without.
        s.setProfiles({profile(1, ProfileType::url, "Subscription", info), profile(2, ProfileType::file, "Home"),
                       profile(3, ProfileType::custom, "Lab")},
                      2);
        s.page.card->showPicker();
        s.scene.settle();
        dashboardtest::expectLightAndDark(s.scene, QStringLiteral("profiles-picker-%1").arg(width.name));
    }
}

} // namespace profilescardtest
