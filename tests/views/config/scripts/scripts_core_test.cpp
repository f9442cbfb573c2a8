// The scripts page's save of the current profile's script, seen where it
// lands: the real setup action behind the page, the stand-in core as a real
// child process with the native script evaluator, the stepped clock for the
// apply's quiet time. Saving that script gives the core a new configuration
// made with the new text; saving another script sends it nothing.

#include "app/common/files/app_path.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/profile.h"
#include "app/models/script.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/actions/scripts_action.h"
#include "app/providers/profiles.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"
#include "app/views/config/scripts/scripts_view.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/actions/setup_action_test_support.h"
#include "tests/support/descendants.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <Qsci/qsciscintilla.h>

using namespace std::chrono_literals;

namespace scriptscoretest {

constexpr char kPlain[] = "function main(config) {\n  return config;\n}\n";
// Puts a rule of its own first, which the core's configuration then shows.
constexpr char kScripted[] = "function main(config) {\n"
                             "  config.rules = ['DOMAIN,scripted.test,DIRECT', ...(config.rules || [])];\n"
                             "  return config;\n}\n";

class ScriptsCoreTest : public setupactiontest::SetupActionTest
{
protected:
    void SetUp() override
    {
        SetupActionTest::SetUp();
        // The editor's document lives in the native library.
        tenlowtest::ensureInitialised();
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // The current profile runs the script `script` names.
        profiles = {statetest::profile(1, ProfileType::file, QStringLiteral("scripted")).copyWith([this](Profile &p) {
            p.extendType = ExtendType::script;
            p.scriptId = script.id;
        })};
    }

    void TearDown() override
    {
        _root.reset();
        delete _host;
        scene.settle();
        _current = {};
        _scripts = {};
        SetupActionTest::TearDown();
    }

    // The world with both scripts stored and the core set up once; the
    // calls so far forgotten.
    void start()
    {
        cells::ProviderContainer &c = world();
        // Watched, as the running app's shell watches them.
        _scripts = c.listen(scriptsProvider, [](const auto &) {});
        _current = c.listen(currentProfileProvider, [](const auto &) {});
        ASSERT_TRUE(spinUntil([&] { return c.read(currentProfileProvider).has_value(); }));
        (void)awaitTask(scripts().save(script, QString::fromUtf8(kPlain)));
        (void)awaitTask(scripts().save(other, QString::fromUtf8(kPlain)));
        ASSERT_TRUE(awaitTask(action().applyProfile({.force = true}))) << noticeTexts().toStdString();
        advance(1s);
        drain();
        core->sent.clear();
    }

    // The notices shown so far, for a failure's message.
    [[nodiscard]] QString noticeTexts() const
    {
        QStringList texts;
        for (const RecordingDialogs::Notice &notice : notices.notices())
            texts.append(notice.text);
        return texts.join(u'\n');
    }

    ScriptsAction &scripts() { return *world().read(scriptsActionProvider); }

    // The scripts page on a navigator whose widgets read the world.
    void mount()
    {
        _host = new QWidget(&scene.window());
        cells::provideContainer(_host, world());
        _navigator = new ui::Navigator(_host);
        scene.mount(_host, QSize(400, 720));
        _navigator->setGeometry(_host->rect());
        _page = makeScreen<ScriptsView>(_navigator);
        _navigator->add(std::make_unique<ui::PageRoute>(_page));
        _root = std::make_unique<ui::RootNavigatorScope>(_navigator);
        settle();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        scene.settle();
        QCoreApplication::processEvents();
        scene.settle();
    }

    // Waits for the setups queued so far without moving the clock: an apply
    // runs after them, and sends nothing when they left the core current.
    void drain() { ASSERT_TRUE(awaitTask(action().applyProfile())) << noticeTexts().toStdString(); }

    // Opens the editor of `s`, saves `text` in it and waits for the page.
    void saveInEditor(const Script &s, const char *text)
    {
        _page->openEditor(s);
        EditorPage *editor = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            settle();
            ui::Route *route = _navigator->currentRoute();
            editor = route && route->page() ? dynamic_cast<EditorPage *>(route->page()) : nullptr;
            if (!editor && route && route->page())
                editor = testsupport::descendantOf<EditorPage>(route->page());
            return editor && editor->view() && editor->view()->hasEditor() && !editor->view()->isLoading();
        }));
        editor->view()->editor()->setText(QString::fromUtf8(text));
        settle();
        editor->handleSave();
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return _navigator->routes().size() == 1;
        }));
    }

    Script script = Script::create(QStringLiteral("run"));
    Script other = Script::create(QStringLiteral("other"));
    ScreenScene scene{QStringLiteral("config")};

private:
    cells::Subscription _scripts;
    cells::Subscription _current;
    QWidget *_host = nullptr;
    ui::Navigator *_navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> _root;
    ScriptsView *_page = nullptr;
};

TEST_F(ScriptsCoreTest, SavingTheCurrentProfilesScriptSetsTheCoreUpWithItsNewText)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    mount();
    const auto setups = [&] { return core->count(QStringLiteral("setupConfig")); };

    saveInEditor(other, kScripted);
    ASSERT_FALSE(HasFatalFailure());
    advance(1s);
    drain();
    EXPECT_EQ(setups(), 0) << "another script's save leaves the core as it is";

    saveInEditor(script, kScripted);
    ASSERT_FALSE(HasFatalFailure());
    advance(1s);
    drain();
    EXPECT_EQ(setups(), 1) << "the save applies the profile again, once";
    EXPECT_NE(appliedConfig().dump().find("DOMAIN,scripted.test,DIRECT"), std::string::npos)
        << "the core reads the configuration the new script made";
}

} // namespace scriptscoretest
