#pragma once

// The rule providers page over the real parts: a real database file in a
// temporary home, the real rule-provider action compiling through the
// stand-in core as a real child, and a real HTTP server on 127.0.0.1
// serving rule sets. The page's dialogs (URL, name, options, messages) are
// the kit's, on the page's navigator; the messages of its runs are
// recorded.

#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "app/core/core_handler_provider.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/actions/clash_providers_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"
#include "app/providers/runtime.h"
#include "app/views/config/providers/rule_providers_view.h"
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

namespace ruleproviderstest {

inline const QByteArray kDomains = "payload:\n  - example.com\n  - '+.example.org'\n";
inline const QByteArray kClassicalText = "DOMAIN,example.com\nDOMAIN-SUFFIX,example.org\n";

class RuleProvidersPageTest : public resourcepagetest::ResourcePageTest<ClashProvidersView>
{
protected:
    static void SetUpTestSuite() { resourcestest::SharedCore::start(QStringLiteral("rule-providers-page")); }
    static void TearDownTestSuite() { resourcestest::SharedCore::stop(); }

    void SetUp() override
    {
        tenlowtest::ensureInitialised();
        AppLocalizations::load(Locale(QStringLiteral("en")));
        _previousDialogs = installDialogs(dialogs);
        ASSERT_TRUE(server.start());
        server.setHandler([this](const ReceivedRequest &request) {
            const QString target = QString::fromUtf8(request.target);
            if (target.startsWith(u"/missing"))
                return TestReply{.status = 404};
            return TestReply{.body = bodies.value(target, kDomains)};
        });
        home = awaitTask(appPath().homeDirPath());
        makeCells(false);
    }

    // The container over the database, on the mobile layout or not.
    void makeCells(bool mobile)
    {
        _kept = {};
        dropCells();
        cells({coreHandlerProvider.overrideWithValue(
                   &resourcestest::SharedCore::start(QStringLiteral("rule-providers-page"))),
               resourcestest::recordingSetup(_setup), isMobileViewProvider.overrideWithValue(mobile)},
              &clock);
        _kept = cells().listen(clashProvidersProvider, [](const auto &) {});
        (void)awaitTask(cells().future(clashProvidersProvider));
    }

    // A custom profile labelled `label` whose rules use the rule set
    // `ruleSet`, stored with its rules.
    void profileUsing(const QString &label, const ClashProvider &ruleSet)
    {
        const Profile profile = Profile::custom(label);
        const qsizetype before = awaitTask(action().profilesUsing(ruleSet)).size();
        cells().notifier(profilesProvider).put(profile);
        ASSERT_TRUE(spinUntil([&] {
            for (const Profile &p : cells().read(profilesProvider))
                if (p.id == profile.id)
                    return true;
            return false;
        }));
        // The cell shows the profile at once but stores it in its queue; the
        // rules name it, so they wait for the row. A rewrite that changes
        // nothing ends after the writes queued before it.
        const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
            co_return Profiles::Rewrites();
        };
        awaitTask(cells().notifier(profilesProvider).rewriteCustom(nothing));
        cells().notifier(profileRulesProvider(profile.id))
            .setAll({Rule::parse(QStringLiteral("RULE-SET,") + ruleSet.label + QStringLiteral(",DIRECT"))});
        ASSERT_TRUE(spinUntil([&] { return awaitTask(action().profilesUsing(ruleSet)).size() > before; }));
    }

    void TearDown() override
    {
        dropPage();
        _kept = {};
        dropCells();
        QDir(home + QStringLiteral("/providers/rules")).removeRecursively();
        (void)installDialogs(_previousDialogs);
    }

    ClashProvidersAction &action() { return *cells().read(clashProvidersActionProvider); }

    // A provider stored through the action: remote from the server's
    // `path`, or local with `content`.
    ClashProvider remote(const QString &label, const QString &path)
    {
        return awaitTask(action().putProvider(ClashProvider::create(label, server.url(path))));
    }
    ClashProvider local(const QString &label, const QByteArray &content)
    {
        PutProviderOptions options{.content = content};
        return awaitTask(action().putProvider(ClashProvider::create(label), options));
    }
    // A stored record marked compiled (mrs) over its text file.
    ClashProvider compiledRecord(const QString &label, const QByteArray &content)
    {
        const ClashProvider stored = local(label, content);
        const ClashProvider mrs = stored.copyWith([](ClashProvider &p) { p.format = RuleProviderFormat::mrs; });
        cells().notifier(clashProvidersProvider).put(mrs);
        EXPECT_TRUE(spinUntil([&] { return held(mrs.id) == mrs; }));
        return mrs;
    }

    [[nodiscard]] std::optional<ClashProvider> held(qint64 id)
    {
        for (const ClashProvider &p : cells().notifier(clashProvidersProvider).value()) {
            if (p.id == id)
                return p;
        }
        return std::nullopt;
    }
    [[nodiscard]] QList<ClashProvider> stored() { return cells().notifier(clashProvidersProvider).value(); }
    [[nodiscard]] QStringList storedLabels()
    {
        QStringList out;
        for (const ClashProvider &p : stored())
            out.append(p.label);
        return out;
    }
    [[nodiscard]] QString path(const ClashProvider &provider) { return awaitTask(ClashProviderExt::path(provider)); }

    // Starts an import from URLs, hands its dialog, once on top, to
    // `answer` (which closes it as a user would) and waits for the import
    // to end; a dialog `answer` left open (a failed check) is dismissed.
    void importAnswering(const std::function<void(NamedUrlDialog &)> &answer)
    {
        QCoro::Task<> importing = page->importFromUrl();
        QPointer<NamedUrlDialog> dialog;
        ASSERT_TRUE(spinUntil([&] {
            settle();
            dialog = top<NamedUrlDialog>();
            return dialog != nullptr;
        }));
        answer(*dialog);
        if (dialog && top<NamedUrlDialog>() == dialog)
            popDialog(dialog);
        awaitTask(std::move(importing));
    }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    TestHttpServer server;
    QHash<QString, QByteArray> bodies;
    QString home;

private:
    std::shared_ptr<resourcestest::RecordingSetup> _setup;
    std::shared_ptr<Dialogs> _previousDialogs;
    cells::Subscription _kept;
};

} // namespace ruleproviderstest
