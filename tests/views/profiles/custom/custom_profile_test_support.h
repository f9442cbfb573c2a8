#pragma once

// The custom-profile editor over the real parts: a real SQLite store in the
// test's private home, the stand-in core as a child process, the recording
// dialogs for notices, the kit's questions answered on the root navigator
// (`answers`), a setup action that counts its re-applies and a profiles action
// that counts its deletes and stamps (and can be told to fail an import).
// Helpers store a custom profile with its groups, rules, custom proxies,
// dialers, overrides and rule providers, and open the editor as a page, in
// the sheet of `showCustomProfileSheet`, or a form in a nested form sheet
// over a seeded scoped cell. The tests of the editor's sections build on it.

#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "app/foundation/base/message_exception.h"
#include "app/models/clash_config/proxy_dialer.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_service.h"
#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/providers/state/profile_state.h"
#include "app/views/shared/form/nested_form_sheet.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/rule_provider.h"
#include "app/shell/screen.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/state/custom_import.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/views/profiles/custom/custom_profile_view.h"
#include "app/widgets/sheets/paged_sheet.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/ui_navigation.h"

#include "tests/actions/custom_profile_action_support.h"
#include "tests/core/core_test_support.h"
#include "tests/database/database_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/posted_barrier.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <stdexcept>

namespace customprofiletest {

using testsupport::descendantOf;
using testsupport::descendantsOf;

inline const AppLocalizations &english()
{
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    return currentAppLocalizations();
}

// The real profiles action, counting the deletes and stamps it is asked for.
class CountingProfilesAction final : public ProfilesAction
{
public:
    using ProfilesAction::ProfilesAction;

    QCoro::Task<> deleteProfile(qint64 id) override
    {
        deleted.append(id);
        return ProfilesAction::deleteProfile(id);
    }
    void touchProfile(qint64 id) override
    {
        touched.append(id);
        ProfilesAction::touchProfile(id);
    }
    QCoro::Task<CustomProfileImport> readCustomImport(qint64 profileId, QByteArray bytes) override
    {
        read.append(bytes);
        return ProfilesAction::readCustomImport(profileId, std::move(bytes));
    }
    QCoro::Task<> importCustomProfile(qint64 profileId, CustomProfileImport data) override
    {
        ++imports;
        if (failImport)
            return failing();
        return ProfilesAction::importCustomProfile(profileId, std::move(data));
    }

    QList<qint64> deleted;
    QList<qint64> touched;
    // The bytes each import read.
    QList<QByteArray> read;
    int imports = 0;
    bool failImport = false;

private:
    static QCoro::Task<> failing()
    {
        throw MessageException(QStringLiteral("The import could not be stored"));
        co_return;
    }
};

class CustomProfileTest : public dbtest::DatabaseWithKeysTest
{
protected:
    void SetUp() override
    {
        (void)english();
        dialogsBefore = installDialogs(recordingDialogs);
        core = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("custom-profile")));
        ASSERT_EQ(awaitTask(core->start()).outcome, CoreLifecycleOutcome::applied);
    }
    void TearDown() override
    {
        closeScene();
        routes.reset();
        installDialogs(dialogsBefore);
        if (core)
            awaitTask(core->close());
    }

    // Stores the profile row and its parts.
    void storeCustom(const Profile &profile, const CustomParts &parts = {})
    {
        storeCustomProfile(db(), keys, profile, parts);
    }
    [[nodiscard]] std::optional<Profile> storedProfile(qint64 id)
    {
        return awaitTask(ProfilesDao(db(), keys).get(id).getSingleOrNull());
    }
    [[nodiscard]] QList<Rule> storedRules(qint64 profileId)
    {
        return awaitTask(RulesDao(db()).queryProfileRules(profileId).get());
    }
    [[nodiscard]] QList<ProxyGroup> storedGroups(qint64 profileId) { return storedGroupsIn(db(), profileId); }
    // Waits until the database has run everything sent to it so far.
    void drain() { drainDatabase(db()); }

    // A scene with a navigator whose first page is blank, once the stored
    // profiles (at least one) have loaded; the route table as `change`
    // leaves it.
    void openScene(QSize size = QSize(400, 800), const std::function<void(Routes &)> &change = {})
    {
        closeScene();
        routes.reset();
        routes = std::make_unique<ScopedRoutes>(change);
        QList<cells::Override> overrides = extraOverrides;
        scene = std::make_unique<ScreenScene>(
            sceneArea,
            ScreenScene::Options{.overrides = overrides + QList<cells::Override>{
                                     optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                                     coreHandlerProvider.overrideWithValue(core.get()),
                                     setupActionProvider.overrideWith([this](cells::Ref &ref) {
                                         auto made = std::make_shared<CountingSetupAction>(ref.container());
                                         setup = made.get();
                                         return std::shared_ptr<SetupAction>(made);
                                     }),
                                     // Held by the container alone, so that a command still
                                     // running ends with it.
                                     profilesActionProvider.overrideWith([this](cells::Ref &ref) {
                                         auto made = std::make_shared<CountingProfilesAction>(ref.container());
                                         profiles = made.get();
                                         return std::shared_ptr<ProfilesAction>(made);
                                     }),
                                 }});
        // Sheets build their pages before they are in the window; the
        // application's theme manager answers the layout for them.
        const bool narrow = size.width() <= ui::kNarrowLayoutMaxWidth;
        ui::setMobileViewSource([narrow](const QWidget *) { return narrow; });
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        home = new QWidget;
        navigator->add(std::make_unique<ui::PageRoute>(home.data()));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers = std::make_unique<testsupport::DialogAnswers>(navigator);
        settleUntil([&] { return !scene->container().read(profilesProvider).isEmpty(); });
        settle();
    }

    // The editor of `profileId` pushed as a page, settled.
    CustomProfileView *openPage(qint64 profileId, bool isNew = false, bool settled = true)
    {
        if (!scene)
            openScene();
        view = makeScreen<CustomProfileView>(profileId, isNew, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(view.data()));
        if (settled)
            settleUntil([&] { return view && view->isReady(); });
        return view;
    }
    // A new custom profile made and opened as "Add profile" does it.
    CustomProfileView *openNew(bool settled = true)
    {
        if (!scene)
            openScene();
        openNewCustomProfile(home, english().unnamed(), false);
        if (!settled) {
            runPosted();
        } else {
            settleUntil([&] { return currentView() && currentView()->isReady(); });
        }
        view = currentView();
        return view;
    }
    // The editor in the sheet of `showCustomProfileSheet`, settled.
    CustomProfileView *openSheet(qint64 profileId)
    {
        if (!scene)
            openScene();
        showCustomProfileSheet(home, profileId);
        settleUntil([&] { return descendantOf<CustomProfileView>(&scene->window()) != nullptr; });
        view = descendantOf<CustomProfileView>(&scene->window());
        settleUntil([&] { return view && view->isReady(); });
        return view;
    }
    // A form page in a nested form sheet over the scoped cell seeded with
    // `seed` for the profile; `valueOf` is what the sheet compares.
    template <class T>
    void openFormSheet(qint64 profileId, std::function<T(cells::Ref &)> valueOf, PagedSheetBuilder page,
                       QList<cells::Override> seed)
    {
        if (!scene)
            openScene();
        cells::spawn(form::showNestedFormSheet<T>(home, std::move(valueOf), std::move(page), std::move(seed), profileId),
                     QStringLiteral("form sheet"));
        settle();
    }

    // The editor on top of the navigator, if any.
    [[nodiscard]] CustomProfileView *currentView() const
    {
        ui::Route *route = navigator ? navigator->currentRoute() : nullptr;
        if (!route || !route->page())
            return nullptr;
        if (auto *page = dynamic_cast<CustomProfileView *>(route->page()))
            return page;
        return descendantOf<CustomProfileView>(route->page());
    }
    // The dialog or page on top, when it is a T.
    template <class T>
    [[nodiscard]] T *top() const
    {
        ui::Route *route = navigator ? navigator->currentRoute() : nullptr;
        if (!route)
            return nullptr;
        if (auto *typed = dynamic_cast<T *>(route->page()))
            return typed;
        return descendantOf<T>(route->page());
    }

    // Delivers what is posted now and runs the frames it starts: the
    // barrier before a check of what follows from a call at once. What comes
    // back from the database, the core or a dialog is waited for by its
    // condition (settleUntil).
    void settle()
    {
        scene->settle();
        EXPECT_TRUE(profilestest::deliverPosted());
        scene->settle();
        runPosted();
    }
    void settleUntil(const std::function<bool()> &condition)
    {
        EXPECT_TRUE(spinUntil([&] {
            scene->settle();
            runPosted();
            return condition();
        }));
    }

    void closeScene()
    {
        if (!scene)
            return;
        answers.reset();
        root.reset();
        delete navigator.data();
        scene->settle();
        runPosted();
        scene.reset();
        ui::setMobileViewSource({});
        drain();
    }

    void expectBoth(const QString &name)
    {
        scene->setBrightness(colour::Brightness::light);
        scene->expectLooksLike(name);
        scene->setBrightness(colour::Brightness::dark);
        scene->expectLooksLike(name + QStringLiteral("-dark"));
        scene->setBrightness(colour::Brightness::light);
    }

    std::unique_ptr<ScopedRoutes> routes;
    // The folder of the scenes' golden images.
    QString sceneArea = QStringLiteral("custom_profile");
    // Further overrides of the next scenes, ahead of the fixture's own.
    QList<cells::Override> extraOverrides;
    std::shared_ptr<RecordingDialogs> recordingDialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> dialogsBefore;
    // Those of the open scene, while it is open.
    CountingSetupAction *setup = nullptr;
    CountingProfilesAction *profiles = nullptr;
    std::unique_ptr<CoreController> core;
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    QPointer<QWidget> home;
    std::unique_ptr<ui::RootNavigatorScope> root;
    // The scene's questions: each is answered with the next of
    // `answers->answers`, and stays open once they are used up.
    std::unique_ptr<testsupport::DialogAnswers> answers;
    QPointer<CustomProfileView> view;
};

} // namespace customprofiletest
