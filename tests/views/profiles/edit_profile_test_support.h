#pragma once

// The profile form in a screen scene over a real database file and the
// stand-in core as a real child behind the real controller. The setup
// action counts its re-applies, the profiles action records the downloads
// it is asked for (on the test's cell clock) and stores for real, the
// form's questions are answered on the root navigator from a queue, the
// notices are recorded and the file picker hands out a prepared file.

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/l10n/l10n.h"
#include "app/models/profile.h"
#include "app/editor/editor_page.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/views/profiles/edit_profile_view.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/cells/clock.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/core/core_test_support.h"
#include "tests/core/suite_core.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/database/database_test_support.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/actions/profiles_action_test_support.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/posted_barrier.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace editprofiletest {

using namespace std::chrono_literals;

inline const QByteArray kValidConfig = "mixed-port: 7890\n"
                                       "proxies:\n"
                                       "  - {name: up, type: socks5, server: 127.0.0.1, port: 1080}\n"
                                       "proxy-groups:\n"
                                       "  - {name: Choice, type: select, proxies: [up, DIRECT]}\n"
                                       "rules:\n"
                                       "  - MATCH,Choice\n";
// Another configuration the core accepts.
inline const QByteArray kOtherConfig = "mixed-port: 7891\n"
                                       "proxies: []\n"
                                       "rules:\n"
                                       "  - MATCH,DIRECT\n";
// A document the core refuses and cannot read proxies out of.
inline const QByteArray kRefusedConfig = "proxies: not-a-list\nrules: [MATCH,Nowhere]\n";

class CountingSetupAction : public SetupAction
{
public:
    using SetupAction::SetupAction;

    void autoApplyProfile() override { ++autoApplies; }

    int autoApplies = 0;
};

// Records each download with the cell clock's time; stores nothing.
class RecordingProfilesAction : public ProfilesAction
{
public:
    RecordingProfilesAction(cells::ProviderContainer &container, cells::ManualClock &clock)
        : ProfilesAction(container)
        , _clock(clock)
    {
    }

    void putProfile(const Profile &profile) override
    {
        puts.append(profile);
        ProfilesAction::putProfile(profile);
    }
    QCoro::Task<> updateProfile(Profile profile, UpdateProfileOptions) override
    {
        updates.append({profile, _clock.now()});
        co_return;
    }

    struct Update
    {
        Profile profile;
        std::chrono::milliseconds at;
    };
    QList<Update> updates;
    // The profiles handed to the store, as handed.
    QList<Profile> puts;

private:
    cells::ManualClock &_clock;
};

// Runs a program of the system to its end; its standard output.
inline QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline Profile fileProfile(qint64 id, const QString &label)
{
    Profile p = Profile::normal(label);
    p.id = id;
    p.autoUpdate = false;
    return p;
}

inline Profile urlProfile(qint64 id, const QString &label, const QString &url, bool autoUpdate)
{
    Profile p = Profile::normal(label, url);
    p.id = id;
    p.autoUpdate = autoUpdate;
    p.autoUpdateDuration = std::chrono::minutes(720);
    return p;
}

// The first widget of type T below `root`.
template <class T>
T *findBelow(const QObject *root)
{
    return testsupport::descendantOf<T>(root);
}

class EditProfileTest : public dbtest::DatabaseWithKeysTest
{
protected:
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("editprofile")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        tenlowtest::ensureInitialised();
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        picker().setService(pickerService);
        home = awaitTask(appPath().homeDirPath());
        QDir(home + QStringLiteral("/profiles")).removeRecursively();
    }
    void TearDown() override
    {
        closeScene();
        picker().setService(nullptr);
        installMessageLookup({});
    }

    // Stores `profile` with `file` as its configuration, then opens the form
    // for it from a home page in a window of `size`.
    void open(const Profile &profile, const QByteArray &file = kValidConfig, QSize size = {1000, 720},
              colour::Brightness brightness = colour::Brightness::light)
    {
        stored = profile;
        noticeMark = dialogs.notices().size();
        awaitTask(db().profiles.put(toCompanion(profile, 0)));
        filetest::put(profileFile(profile.id), file);
        if (fileModified)
            filetest::setModified(profileFile(profile.id), *fileModified);
        makeScene(size, brightness);
        ASSERT_TRUE(spinUntil([&] { return storedProfile(profile.id).has_value(); }));
        opened = *storedProfile(profile.id);
        cells::spawn(showEditProfile(homePage, profile), QStringLiteral("edit profile under test"));
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return view() && (view()->fileInfo().has_value() || profile.type == ProfileType::custom);
        }));
    }

    void makeScene(QSize size, colour::Brightness brightness = colour::Brightness::light)
    {
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("edit_profile"),
            ScreenScene::Options{
                .overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}),
                              coreHandlerProvider.overrideWithValue(core),
                              setupActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<SetupAction> {
                                  setup = std::make_shared<CountingSetupAction>(ref.container());
                                  return setup;
                              }),
                              profilesActionProvider.overrideWith(
                                  [this](cells::Ref &ref) -> std::shared_ptr<ProfilesAction> {
                                      profiles = std::make_shared<RecordingProfilesAction>(ref.container(), clock);
                                      return profiles;
                                  })},
                .brightness = brightness,
                .cellClock = &clock});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        homePage = new QWidget;
        navigator->add(std::make_unique<ui::PageRoute>(homePage));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers = std::make_unique<testsupport::DialogAnswers>(navigator);
        // Kept watched as the profiles page keeps it.
        profilesKept = scene->container().listen(profilesProvider, [](const auto &) {});
        settle();
    }

    void closeScene()
    {
        if (!scene)
            return;
        // The list's writes are fire and forget: the queue drains before the
        // database goes.
        const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
            co_return Profiles::Rewrites();
        };
        awaitTask(scene->container().notifier(profilesProvider).rewriteCustom(nothing));
        profilesKept = {};
        answers.reset();
        root.reset();
        delete navigator.data();
        settle();
        setup.reset();
        profiles.reset();
        scene.reset();
    }

    // Delivers what is posted now and runs the frames it starts: the
    // barrier before a check of what follows from a call at once. What comes
    // back from the database, the core or a dialog is waited for by its
    // condition.
    void settle()
    {
        scene->settle();
        EXPECT_TRUE(profilestest::deliverPosted());
        scene->settle();
    }

    [[nodiscard]] EditProfileView *view() const { return findBelow<EditProfileView>(&scene->window()); }
    [[nodiscard]] EditorPage *editor() const { return findBelow<EditorPage>(&scene->window()); }

    [[nodiscard]] std::optional<Profile> storedProfile(qint64 id)
    {
        return getProfile(scene->container().read(profilesProvider), id);
    }
    [[nodiscard]] QString profileFile(qint64 id) const
    {
        return home + QStringLiteral("/profiles/") + QString::number(id) + QStringLiteral(".yaml");
    }

    // Picks a file holding `bytes` and uploads it into the form.
    void upload(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("picked.yaml"));
        filetest::put(path, bytes);
        pickerService->file = PickedFile{QStringLiteral("picked.yaml"), path};
        awaitTask(view()->uploadProfileFile());
        settle();
    }

    // Runs Save to its end; true when the view closed.
    bool save()
    {
        const bool closed = awaitTask(view()->handleConfirm());
        settle();
        return closed;
    }

    [[nodiscard]] QList<RecordingProfilesAction::Update> updates() const
    {
        return profiles ? profiles->updates : QList<RecordingProfilesAction::Update>();
    }
    [[nodiscard]] QList<Profile> puts() const { return profiles ? profiles->puts : QList<Profile>(); }
    [[nodiscard]] int autoApplies() const { return setup ? setup->autoApplies : 0; }

    // The notices shown since the form opened, and the questions answered.
    [[nodiscard]] QStringList noticeTexts() const
    {
        QStringList out;
        for (qsizetype i = noticeMark; i < dialogs.notices().size(); ++i)
            out.append(dialogs.notices().at(i).text);
        return out;
    }
    [[nodiscard]] QList<testsupport::DialogAnswers::Asked> questions() const
    {
        return answers ? answers->asked() : QList<testsupport::DialogAnswers::Asked>();
    }
    [[nodiscard]] QStringList questionTexts() const
    {
        QStringList out;
        for (const testsupport::DialogAnswers::Asked &dialog : questions())
            out.append(dialog.text);
        return out;
    }

    static inline CoreController *core = nullptr;
    QString home;
    // The stored file's modification time, seconds since the epoch; none:
    // the time of writing.
    std::optional<qint64> fileModified;
    DialogsRecorder dialogs;
    qsizetype noticeMark = 0;
    std::shared_ptr<profilesactiontest::PreparedPicker> pickerService =
        std::make_shared<profilesactiontest::PreparedPicker>();
    cells::ManualClock clock;
    Profile stored = fileProfile(0, {});
    // The stored profile as the form opened on it.
    Profile opened = fileProfile(0, {});
    std::shared_ptr<CountingSetupAction> setup;
    std::shared_ptr<RecordingProfilesAction> profiles;
    // Last: the scene goes before the clock, the dialogs and the database.
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    QWidget *homePage = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
    // The scene's questions: each is answered with the next of
    // `answers->answers`, and stays open once they are used up.
    std::unique_ptr<testsupport::DialogAnswers> answers;
    cells::Subscription profilesKept;
};

} // namespace editprofiletest
