#pragma once

// The extend view over a real SQLite store in the test's private home: the
// screen scene's container reads and writes that database, the stand-in
// core runs as a child process and reads each stored profile's file (the
// text in `configYaml`), the setup action counts the re-applies it is asked
// for, the rule routes record what the view asks of them while the plain
// selection sheet answers picks, and the view's questions are answered on
// the root navigator.

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_service.h"
#include "app/database/profiles_dao.h"
#include "app/database/model_mapping.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/l10n/l10n.h"
#include "app/actions/setup_action.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/state/derived_sources.h"
#include "app/views/profiles/extend/extend_view.h"
#include "app/views/profiles/extend/text_selection.h"
#include "app/views/profiles/extend/standard_content.h"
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

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <gtest/gtest.h>

namespace extendtest {

using namespace extendview;

using testsupport::descendantOf;
using testsupport::descendantsOf;

class CountingSetupAction final : public SetupAction
{
public:
    using SetupAction::SetupAction;
    void autoApplyProfile() override { ++autoApplies; }
    int autoApplies = 0;
};

// The rule routes of the view: the dialog and the presets record what they
// are asked and answer as told; the selection sheet is the plain one; the
// presets and the two pages are offered only when asked to be.
class RecordingRuleRoutes final
{
public:
    void fill(Routes &table)
    {
        table.rules.edit = [this](QWidget *context, std::optional<Rule> rule) {
            return editRule(context, std::move(rule));
        };
        table.rules.presets = withPresets ? [this](QWidget *context) { return presets(context); }
                                          : std::function<QCoro::Task<QList<Rule>>(QWidget *)>();
        table.rules.selectText = &showTextSelection;
        table.rules.addedRules = withPages ? namedPage(QStringLiteral("addedRulesPage")) : SheetPageFactory();
        table.rules.scripts = withPages ? namedPage(QStringLiteral("scriptsPage")) : SheetPageFactory();
    }

    QCoro::Task<std::optional<Rule>> editRule(QWidget *, std::optional<Rule> rule)
    {
        edited.append(rule);
        co_return nextRule;
    }
    QCoro::Task<QList<Rule>> presets(QWidget *)
    {
        ++presetRequests;
        co_return presetRules;
    }

    // A blank page of the given object name, counted when built.
    SheetPageFactory namedPage(QString name)
    {
        return [this, name](QWidget *parent, ScrollController *) {
            ++pagesBuilt;
            auto *page = new QWidget(parent);
            page->setObjectName(name);
            page->setMinimumSize(200, 200);
            return page;
        };
    }

    QList<std::optional<Rule>> edited;
    std::optional<Rule> nextRule;
    bool withPresets = false;
    QList<Rule> presetRules;
    int presetRequests = 0;
    bool withPages = false;
    int pagesBuilt = 0;
};

inline const AppLocalizations &english()
{
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    return currentAppLocalizations();
}

inline Profile fileProfile(qint64 id, const QString &label)
{
    return Profile{.id = id, .type = ProfileType::file, .label = label,
                   .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
}

inline Rule keyedRule(qint64 id, const QString &line, const QString &order)
{
    return Rule::parse(line, id).copyWith([&](Rule &r) { r.order = order; });
}

class ExtendViewTest : public dbtest::DatabaseWithKeysTest
{
protected:
    void SetUp() override
    {
        (void)english();
        views = std::make_shared<RecordingRuleRoutes>();
        dialogsBefore = installDialogs(recordingDialogs);
        core = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("extend")));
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

    // Stores the profile and writes `configYaml` as its file.
    void storeProfile(const Profile &profile)
    {
        awaitTask(ProfilesDao(db(), keys).put(profile));
        filetest::put(awaitTask(appPath().getProfilePath(profile.id)), configYaml);
    }
    void storeRule(const Rule &rule, std::optional<qint64> profileId)
    {
        awaitTask(RulesDao(db()).putRule(rule, profileId));
    }
    // Scripts 5 "Rename groups" and 6 "Drop ads", in that order.
    void storeTwoScripts()
    {
        awaitTask(ScriptsDao(db()).putAll({toCompanion(Script{.id = 5, .label = "Rename groups"}, 0),
                                           toCompanion(Script{.id = 6, .label = "Drop ads"}, 1)}));
    }
    [[nodiscard]] QList<Rule> storedRules(std::optional<qint64> profileId)
    {
        const RulesDao dao(db());
        return awaitTask(profileId ? dao.queryProfileRules(*profileId).get() : dao.queryGlobalRules().get());
    }
    [[nodiscard]] Profile storedProfile(qint64 id)
    {
        return awaitTask(ProfilesDao(db(), keys).get(id).getSingleOrNull()).value_or(Profile{});
    }
    // Waits until the database has run everything sent to it so far.
    void drain() { awaitTask(db().customSelect(QStringLiteral("SELECT 1"), {}, {}).get()); }

    // A scene with a navigator whose first page is blank; nothing pushed.
    // The rule routes are those `views` offers now.
    void openScene(QSize size = QSize(400, 800))
    {
        closeScene();
        routes.reset();
        routes = std::make_unique<ScopedRoutes>([this](Routes &table) { views->fill(table); });
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("extend"),
            ScreenScene::Options{.overrides = {
                                     optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                                     coreHandlerProvider.overrideWithValue(core.get()),
                                     setupActionProvider.overrideWith([this](cells::Ref &ref) {
                                         setup = std::make_shared<CountingSetupAction>(ref.container());
                                         return std::shared_ptr<SetupAction>(setup);
                                     }),
                                 }});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers = std::make_unique<testsupport::DialogAnswers>(navigator);
        scene->settle();
    }

    // Pushes the extend view of the profile and waits for its lists.
    ExtendView *openView(qint64 profileId, QSize size = QSize(400, 800))
    {
        if (!scene)
            openScene(size);
        view = makeScreen<ExtendView>(profileId, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(view.data()));
        settleUntil([&] { return !scene->container().read(profilesProvider).isEmpty(); });
        settle();
        return view;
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
        drain();
    }

    [[nodiscard]] StandardContent &standard() { return *view->standardContent(); }

    std::shared_ptr<RecordingRuleRoutes> views;
    std::unique_ptr<ScopedRoutes> routes;
    std::shared_ptr<RecordingDialogs> recordingDialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> dialogsBefore;
    std::shared_ptr<CountingSetupAction> setup;
    // The file of every profile stored from then on.
    QByteArray configYaml = "proxies: []\n";
    std::unique_ptr<CoreController> core;
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    std::unique_ptr<testsupport::DialogAnswers> answers;
    QPointer<ExtendView> view;
};

} // namespace extendtest
