#pragma once

// The scripts page over the real parts: a real database file in a temporary
// home, the real scripts action writing the scripts' files, and a real HTTP
// server on 127.0.0.1 serving scripts. The page's URL, name and message
// dialogs are the kit's, on the page's navigator; the messages of its runs
// are recorded. The setup action records the applies asked of it.

#include "app/common/files/app_path.h"
#include "app/common/files/script_files.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/actions/scripts_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/scripts.h"
#include "app/views/config/scripts/scripts_view.h"
#include "app/widgets/lists/resource_list_view.h"
#include "platform/cells/clock.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/common/net/test_http_server.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/actions/resources_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/config/resource_page_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace scriptstest {

inline const QByteArray kScript = "const main = (config) => {\n  config.mode = 'rule';\n  return config;\n}\n";

class ScriptsPageTest : public resourcepagetest::ResourcePageTest<ScriptsView>
{
protected:
    void SetUp() override
    {
        // The editor's document lives in the native library.
        tenlowtest::ensureInitialised();
        AppLocalizations::load(Locale(QStringLiteral("en")));
        _previousDialogs = installDialogs(dialogs);
        ASSERT_TRUE(server.start());
        server.setHandler([this](const ReceivedRequest &request) {
            const QString target = QString::fromUtf8(request.target);
            if (target.startsWith(u"/missing"))
                return TestReply{.status = 404};
            return TestReply{.body = bodies.value(target, kScript)};
        });
        home = awaitTask(appPath().homeDirPath());
        makeCells(false);
    }

    // The container over the database, on the mobile layout or not.
    void makeCells(bool mobile)
    {
        _kept = {};
        dropCells();
        cells({resourcestest::recordingSetup(setup), isMobileViewProvider.overrideWithValue(mobile)}, &clock);
        _kept = cells().listen(scriptsProvider, [](const auto &) {});
        (void)awaitTask(cells().future(scriptsProvider));
    }

    void TearDown() override
    {
        dropPage();
        _kept = {};
        dropCells();
        QFile::remove(home + QStringLiteral("/scripts"));
        QDir(home + QStringLiteral("/scripts")).removeRecursively();
        (void)installDialogs(_previousDialogs);
    }

    ScriptsAction &action() { return *cells().read(scriptsActionProvider); }

    // A script stored through the action: local, or remote from the
    // server's `path`.
    Script local(const QString &label, const QByteArray &text = kScript)
    {
        return awaitTask(action().save(Script::create(label), QString::fromUtf8(text)));
    }
    Script remote(const QString &label, const QString &path)
    {
        return awaitTask(action().save(Script::create(label, server.url(path)), QString::fromUtf8(kScript)));
    }

    // The script stored again as last written three days ago, to the
    // second as the table keeps it, once the list holds it: a later write
    // shows as a new time.
    Script aged(const Script &script)
    {
        QDateTime old = QDateTime::currentDateTime().addDays(-3);
        old.setTime(QTime(old.time().hour(), old.time().minute(), old.time().second()));
        const Script next = script.copyWith([&](Script &s) { s.lastUpdateTime = old; });
        action().putScript(next);
        EXPECT_TRUE(spinUntil([&] { return held(next.id) == next; }));
        return next;
    }

    [[nodiscard]] std::optional<Script> held(qint64 id)
    {
        for (const Script &s : stored()) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    }
    [[nodiscard]] QList<Script> stored() { return cells().notifier(scriptsProvider).value(); }
    [[nodiscard]] QStringList storedLabels()
    {
        QStringList out;
        for (const Script &s : stored())
            out.append(s.label);
        return out;
    }
    [[nodiscard]] QString path(const Script &script) { return awaitTask(ScriptExt::path(script)); }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<resourcestest::RecordingSetup> setup;
    TestHttpServer server;
    QHash<QString, QByteArray> bodies;
    QString home;

private:
    std::shared_ptr<Dialogs> _previousDialogs;
    cells::Subscription _kept;
};

} // namespace scriptstest
