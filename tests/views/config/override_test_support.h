#pragma once

// The DNS pages in a screen scene over a real database file and the real
// settings cells: profiles are stored in the database and written through
// the profiles cell, the general form writes the settings cell, and the
// page's questions are answered from a queue on the root navigator.

#include "app/database/model_mapping.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/profile.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/dns_view.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/database/database_test_support.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace overridetest {

using K = DnsOverrideKey;

inline Profile customProfile(qint64 id, ProfileOverrides overrides = {})
{
    Profile p = Profile::normal(QStringLiteral("custom %1").arg(id));
    p.id = id;
    p.type = ProfileType::custom;
    p.autoUpdate = false;
    p.overrides = std::move(overrides);
    return p;
}

class OverrideViewTest : public dbtest::DatabaseWithKeysTest
{
protected:
    void SetUp() override
    {
        tenlowtest::ensureInitialised();
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    }
    void TearDown() override { closeScene(); }

    void makeScene(QSize size = {1000, 720}, colour::Brightness brightness = colour::Brightness::light)
    {
        QList<cells::Override> overrides = extraOverrides;
        overrides.append(optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}));
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("config"), ScreenScene::Options{.overrides = overrides, .brightness = brightness});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        homePage = new QWidget;
        navigator->add(std::make_unique<ui::PageRoute>(homePage));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        questions.attach(navigator);
        profilesKept = scene->container().listen(profilesProvider, [](const auto &) {});
        patchKept = scene->container().listen(patchClashConfigProvider, [](const auto &) {});
        settle();
    }

    // Stores `profile` in the database and waits until the cell holds it.
    void store(const Profile &profile)
    {
        awaitTask(db().profiles.put(toCompanion(profile, 0)));
        if (!scene)
            return;
        // The list reads the database once: a profile stored later is put
        // through the cell.
        if (!storedProfile(profile.id))
            scene->container().notifier(profilesProvider).put(profile);
        ASSERT_TRUE(spinUntil([&] { return storedProfile(profile.id).has_value(); }));
    }

    // Opens a form over the home page.
    DnsView *open(std::optional<qint64> profileId)
    {
        if (profileId)
            showProfileDns(homePage, *profileId);
        else
            showGlobalDns(homePage);
        settle();
        return view();
    }

    void closeScene()
    {
        if (!scene)
            return;
        writesDone();
        profilesKept = {};
        patchKept = {};
        root.reset();
        delete navigator.data();
        settle();
        scene.reset();
    }

    // Delivers what is posted now and runs the frames to rest: the barrier
    // before a check of what a page or route did at once.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        scene->settle();
    }
    // Waits for the profile writes queued so far (a rewrite that changes
    // nothing ends after them): the barrier before a check that a page
    // wrote nothing.
    void writesDone()
    {
        settle();
        const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
            co_return Profiles::Rewrites();
        };
        awaitTask(scene->container().notifier(profilesProvider).rewriteCustom(nothing));
        settle();
    }
    // Settles until `condition` holds: a write reaches the profiles cell
    // and the rows through the database, as late as a loaded machine makes
    // it, never after a fixed number of rounds.
    [[nodiscard]] bool settledUntil(const std::function<bool()> &condition)
    {
        return spinUntil([&] {
            settle();
            return condition();
        });
    }

    [[nodiscard]] DnsView *view() const { return testsupport::descendantOf<DnsView>(&scene->window()); }
    [[nodiscard]] form::SelectionSheetBase *addSheet() const
    {
        return testsupport::descendantOf<form::SelectionSheetBase>(&scene->window());
    }
    [[nodiscard]] std::optional<Profile> storedProfile(qint64 id)
    {
        return getProfile(scene->container().read(profilesProvider), id);
    }
    [[nodiscard]] DnsOverridePair profilePair(qint64 id)
    {
        const std::optional<Profile> profile = storedProfile(id);
        return profile ? profileDns(profile->overrides) : DnsOverridePair{};
    }
    [[nodiscard]] DnsOverridePair patchPair() { return patchDns(scene->container().read(patchClashConfigProvider)); }
    void writePatch(const DnsOverridePair &pair)
    {
        scene->container().notifier(patchClashConfigProvider).update([&](const PatchClashConfig &c) {
            return setPatchDns(c, pair);
        });
        settle();
    }
    // The listed keys of the page, section by section.
    [[nodiscard]] static QList<QList<K>> listed(const DnsView &page)
    {
        QList<QList<K>> out;
        for (const OverrideSectionContent<K> &section : page.content().sections)
            out.append(section.keys);
        return out;
    }

    // More overrides of the scene's container (a suite's core).
    QList<cells::Override> extraOverrides;
    DialogsRecorder dialogs;
    std::unique_ptr<ScreenScene> scene;
    // Answers the page's questions, asked in the kit's dialogs.
    testsupport::DialogAnswers questions;
    QPointer<ui::Navigator> navigator;
    QWidget *homePage = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
    cells::Subscription profilesKept;
    cells::Subscription patchKept;
};

} // namespace overridetest
