/*
 * Checks the commands that act on external providers: updating all of them or one, side loading
 * new content, previewing, probing and uploading a picked file. The fixture's scripted action
 * plays the core, answering with set failures and recording what it was sent, while dialogs and
 * notices are recorded instead of shown. Content takes one path through side loading: it must be
 * text, its target must lie in the home folder and the core must accept it before the file is
 * written. Uploading ends in that same path.
 */
#include "app/views/shared/providers/provider_commands.h"

#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/proxies_action.h"
#include "app/views/shared/providers/provider_file.h"
#include "app/common/system/picker.h"
#include "app/actions/clash_providers_action.h"
#include "platform/cells/container.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/views/proxies/provider_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace providercommandstest {

using providertest::Fixture;
using providertest::provider;
using providertest::ScriptedProxiesAction;

TEST(ProviderUpdateAll, UpdatesEveryProviderAtOnceAndReportsTheFailures)
{
    // Both maps go by provider name. A name in answers makes the update return a failure text, and
    // a name in raises makes it throw; either way the caller must get the same kind of entry in
    // failures.
    struct Case
    {
        const char *what;
        QHash<QString, QString> answers;
        QHash<QString, QString> raises;
        QList<UpdatingMessage> failures;
        QList<RecordingDialogs::Notice> notices;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("script");
    // A single failure is shown in full, as "b: 404 Not Found". With two, the notice gives only
    // their number and offers View, so the details have to come from the returned list.
    const QList<Case> cases = {
        {"all succeed", {}, {}, {}, {}},
        {"one answers a failure",
         {{b, QStringLiteral("404 Not Found")}},
         {},
         {UpdatingMessage{.label = b, .message = QStringLiteral("404 Not Found")}},
         {{QStringLiteral("b: 404 Not Found"), MessageLevel::error, std::nullopt}}},
        {"one answers, one raises",
         {{a, QStringLiteral("bad gateway")}},
         {{c, QStringLiteral("broken pipe")}},
         {UpdatingMessage{.label = a, .message = QStringLiteral("bad gateway")},
          UpdatingMessage{.label = c, .message = QStringLiteral("broken pipe")}},
         {{QStringLiteral("2 items failed"), MessageLevel::error, QStringLiteral("View")}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        f.action->answers = k.answers;
        f.action->raises = k.raises;
        const QList<ExternalProvider> providers = {provider(a), provider(b, QStringLiteral("Rule")),
                                                   provider(c, QStringLiteral("Script"))};
        const QList<UpdatingMessage> failures = awaitTask(updateAllProviders(f.action, providers));
        // The updates run together but are started in the order of the list, and the failures come
        // back in that order too: a before script.
        EXPECT_EQ(f.action->started, (QStringList{a, b, c})) << "every type is updated";
        // Three can run together only if the second and the third start before the first has
        // finished, so awaiting them one by one would give 1 here.
        EXPECT_EQ(f.action->maxRunning, 3) << "the updates run at once";
        EXPECT_EQ(failures, k.failures);
        EXPECT_EQ(f.dialogs.notices(), k.notices);
        // The groups are read once for the whole batch, not once for each provider, and a failed
        // update does not prevent it.
        EXPECT_EQ(f.action->groupReads, 1);
    }
}

TEST(ProviderUpdateAll, WithNoProviderReportsNothingAndReadsTheGroups)
{
    // An empty list is no error: nothing is reported, but the groups are still read.
    Fixture f;
    EXPECT_TRUE(awaitTask(updateAllProviders(f.action, {})).isEmpty());
    EXPECT_TRUE(f.dialogs.notices().isEmpty());
    EXPECT_EQ(f.action->groupReads, 1);
}

TEST(ProviderSync, ShowsAFailingAnswerInTheTipDialogAndReadsTheGroups)
{
    // Updating one provider reports its failure in a dialog and leaves the notices empty, unlike
    // updating all. The groups are read whether it fails or not.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "succeeds");
        Fixture f;
        if (fails)
            f.action->answers.insert(QStringLiteral("a"), QStringLiteral("404 Not Found"));
        awaitTask(syncProvider(f.action, provider(QStringLiteral("a"))));
        EXPECT_EQ(f.action->started, QStringList{QStringLiteral("a")});
        EXPECT_EQ(f.action->groupReads, 1);
        ASSERT_EQ(f.dialogs.recorded().messages().size(), fails ? 1 : 0);
        if (fails) {
            EXPECT_EQ(f.dialogs.recorded().messages()[0].title.value_or(QString()), QStringLiteral("Tip"));
            EXPECT_EQ(f.dialogs.recorded().messages()[0].text, QStringLiteral("404 Not Found"));
        }
        EXPECT_TRUE(f.dialogs.notices().isEmpty());
    }
}

// Runs the side load and gives the text of its failure, or nothing.
std::optional<QString> sideLoadFailure(Fixture &f, const ExternalProvider &p, const QByteArray &bytes)
{
    // Only a MessageException becomes a text to compare. An exception of an unrelated type passes
    // through and fails the test that called, so it cannot be taken for a refusal.
    try {
        awaitTask(sideLoadProvider(*f.action, f.home, p, bytes));
        return std::nullopt;
    } catch (const MessageException &e) {
        return e.message();
    }
}

TEST(ProviderSideLoad, WritesOnlyWhatTheCoreAccepted)
{
    Fixture f;
    const QString path = f.home + QStringLiteral("/proxies/p.yaml");
    // The file starts with known content, so a refused text that was written anyway would show up
    // as a difference.
    filetest::put(path, "proxies: []\n");
    const ExternalProvider p = provider(QStringLiteral("p"), QStringLiteral("Proxy"), path);

    // The last byte, e9, opens a three-byte UTF-8 sequence that never continues, so these bytes
    // cannot be decoded.
    EXPECT_EQ(sideLoadFailure(f, p, "caf\xe9"), currentAppLocalizations().nonTextProviderFile());
    EXPECT_TRUE(f.action->sideLoads.isEmpty()) << "nothing is sent for bytes that are not text";

    f.action->sideLoadAnswer = QStringLiteral("yaml: line 1: did not find expected key");
    // The core's answer is passed on word for word as the failure.
    EXPECT_EQ(sideLoadFailure(f, p, "proxies: [\n"), f.action->sideLoadAnswer);
    EXPECT_EQ(filetest::contentOf(path), QByteArray("proxies: []\n")) << "a refused text leaves the file";

    f.action->sideLoadAnswer.clear();
    // A byte-order mark and CR LF line ends are written as they came.
    const QByteArray accepted = "\xef\xbb\xbfproxies:\r\n  - name: x\r\n";
    // Disk and core get different forms of the same content: the file keeps the exact bytes, with
    // the mark at the front, while the core gets decoded text without it.
    EXPECT_EQ(sideLoadFailure(f, p, accepted), std::nullopt);
    EXPECT_EQ(filetest::contentOf(path), accepted);
    // Two texts reached the core, the refused one at index 0 and the accepted one at index 1. The
    // bytes that were not text are not counted. In the accepted text the mark is gone but the CR
    // LF line ends remain.
    ASSERT_EQ(f.action->sideLoads.size(), 2);
    EXPECT_EQ(f.action->sideLoads[1].second, QStringLiteral("proxies:\r\n  - name: x\r\n"));
}

TEST(ProviderSideLoad, CreatesAMissingFileOnceAccepted)
{
    Fixture f;
    // This test makes no rules/new folder, so the write must be able to create the folders on the
    // way. A refusal, checked first, must leave no file there.
    const QString path = f.home + QStringLiteral("/rules/new/r.yaml");
    const ExternalProvider p = provider(QStringLiteral("r"), QStringLiteral("Rule"), path);
    f.action->sideLoadAnswer = QStringLiteral("refused");
    EXPECT_EQ(sideLoadFailure(f, p, "payload: []\n"), QStringLiteral("refused"));
    EXPECT_FALSE(filetest::exists(path));
    f.action->sideLoadAnswer.clear();
    EXPECT_EQ(sideLoadFailure(f, p, "payload: []\n"), std::nullopt);
    EXPECT_EQ(filetest::contentOf(path), QByteArray("payload: []\n"));
}

TEST(ProviderSideLoad, AWriteThatFailsAfterTheCoreAcceptedRaisesItsOwnFailure)
{
    Fixture f;
    // A file stands where the provider's folder should be.
    filetest::put(f.home + QStringLiteral("/blocked"), "x");
    const QString path = f.home + QStringLiteral("/blocked/p.yaml");
    const ExternalProvider p = provider(QStringLiteral("p"), QStringLiteral("Proxy"), path);
    // The core has already accepted the text when the write fails, so the failure has a type of
    // its own and is not confused with a refusal. The single recorded side load shows that the
    // core was asked before the disk was touched.
    EXPECT_THROW(awaitTask(sideLoadProvider(*f.action, f.home, p, "proxies: []\n")), FileSystemException);
    EXPECT_EQ(f.action->sideLoads.size(), 1);
}

TEST(ProviderSideLoad, RefusesPathsItMayNotTouch)
{
    Fixture f;
    const QString outside = f.base.filePath(QStringLiteral("secret.txt"));
    filetest::put(outside, "token\n");
    // The link's own path lies in the home folder and only its target is outside, so comparing the
    // start of the path would let it through.
    QFile::link(outside, f.home + QStringLiteral("/link.yaml"));
    struct Case
    {
        const char *what;
        std::optional<QString> path;
        bool refused;
    };
    // A missing or empty path is not refused: the call ends without a failure and also without
    // sending anything. The other three lead out of the home folder, by "..", directly or through
    // a link, and must raise a failure.
    const QList<Case> cases = {
        {"no path", std::nullopt, false},
        {"an empty path", QString(), false},
        {"a path out of the home folder", f.home + QStringLiteral("/../secret.txt"), true},
        {"an absolute path elsewhere", outside, true},
        {"a link to a file outside", f.home + QStringLiteral("/link.yaml"), true},
    };
    // The cases share one fixture. That works because none of them may send anything, so the
    // record has to stay empty from the first case to the last.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> failure =
            sideLoadFailure(f, provider(QStringLiteral("p"), QStringLiteral("Proxy"), c.path), "a: 1\n");
        EXPECT_EQ(failure.has_value(), c.refused);
        EXPECT_TRUE(f.action->sideLoads.isEmpty()) << "nothing reaches the core";
        EXPECT_EQ(filetest::contentOf(outside), QByteArray("token\n"));
    }
}

} // namespace providercommandstest

namespace providercommandstest {

TEST(ProviderPreview, DumpsARuleSetAndReadsAnyOtherFile)
{
    Fixture f;
    const QString set = f.home + QStringLiteral("/rules/set.mrs");
    const QString text = f.home + QStringLiteral("/rules/list.yaml");
    // The magic is followed by bytes that are no readable rules, so the text expected below can
    // only come from the dump.
    filetest::put(set, QByteArray(reinterpret_cast<const char *>(kRuleSetMagic), 4) + "\x01\x02");
    filetest::put(text, "payload:\n  - DOMAIN,a.com\n");
    QStringList dumped;
    // The path is taken by value, so the coroutine keeps its own copy. The captured list belongs
    // to the lambda and not to the coroutine, so dump has to outlive every task it starts; here
    // each one is awaited before the next.
    RuleSetDump dump = [&dumped](QString path) -> QCoro::Task<QString> {
        dumped.append(path);
        co_return QStringLiteral("DOMAIN-SUFFIX,example.com\n");
    };
    EXPECT_EQ(awaitTask(providerPreviewText(f.home, set, ProviderFile::ruleSet, dump)),
              QStringLiteral("DOMAIN-SUFFIX,example.com\n"));
    EXPECT_EQ(dumped, QStringList{set});
    // A text file is read from disk and never goes to the dump, which is why the count at the end
    // is still 1.
    EXPECT_EQ(awaitTask(providerPreviewText(f.home, text, ProviderFile::text, dump)),
              QStringLiteral("payload:\n  - DOMAIN,a.com\n"));
    // A file that does not exist previews as an empty text, not as a failure.
    EXPECT_EQ(awaitTask(providerPreviewText(f.home, f.home + QStringLiteral("/none.yaml"), ProviderFile::text, dump)),
              QString());
    EXPECT_THROW(awaitTask(providerPreviewText(f.home, f.base.filePath(QStringLiteral("x.mrs")),
                                               ProviderFile::ruleSet, dump)),
                 MessageException);
    EXPECT_EQ(dumped.size(), 1) << "nothing outside the folder reaches the core";
}

} // namespace providercommandstest

namespace providercommandstest {

// Finds a stored remote provider for the names it is given.
class RemoteLookup final : public ClashProvidersAction
{
public:
    explicit RemoteLookup(cells::ProviderContainer &container)
        : ClashProvidersAction(container)
    {
    }
    // Records the name before anything can fail. The exception is thrown inside a coroutine, so it
    // is kept in the task and reaches the caller on awaiting it, the way a failing database call
    // would.
    QCoro::Task<std::optional<ClashProvider>> remoteProviderOf(ExternalProvider provider) override
    {
        asked.append(provider.name);
        if (provider.name == u"broken")
            throw MessageException(QStringLiteral("database is locked"));
        // Only the presence of a result matters to the probe, so a default value is enough for a
        // name listed in remotes.
        std::optional<ClashProvider> found;
        if (remotes.contains(provider.name))
            found = ClashProvider{};
        co_return found;
    }
    QStringList remotes;
    QStringList asked;
};

TEST(ProviderProbeRun, KindAndStoredRemote)
{
    Fixture f;
    auto clash = std::make_shared<RemoteLookup>(f.container);
    clash->remotes = {QStringLiteral("local")};
    const QString set = f.home + QStringLiteral("/rules/set.mrs");
    filetest::put(set, QByteArray(reinterpret_cast<const char *>(kRuleSetMagic), 4));
    struct Case
    {
        const char *what;
        ExternalProvider provider;
        ProviderProbe expected;
    };
    // The two halves of a probe are independent. A missing file counts as text and a provider
    // without a path as binary, whether or not a remote is stored. When the lookup throws, the
    // probe still gives the file's kind and takes the remote as absent, so the failure does not
    // reach the caller.
    const QList<Case> cases = {
        {"a rule set with a stored remote", provider(QStringLiteral("local"), QStringLiteral("Rule"), set),
         {ProviderFile::ruleSet, true}},
        {"a missing file without one",
         provider(QStringLiteral("other"), QStringLiteral("Rule"), f.home + QStringLiteral("/new.yaml")),
         {ProviderFile::text, false}},
        {"no path", provider(QStringLiteral("local")), {ProviderFile::binary, true}},
        {"a failing lookup", provider(QStringLiteral("broken"), QStringLiteral("Rule"), set),
         {ProviderFile::ruleSet, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(awaitTask(probeProvider(clash, f.home, c.provider)), c.expected);
    }
    ExternalProvider p = provider(QStringLiteral("p"), QStringLiteral("Proxy"), set);
    const ProviderProbeKey before = providerProbeKey(p);
    p.count = 7;
    EXPECT_EQ(providerProbeKey(p), before) << "a new count alone probes nothing";
    // An update may have replaced the file's content, so a new update time must change the key,
    // while a new count alone must not.
    p.updateAt = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    EXPECT_NE(providerProbeKey(p), before);
}

} // namespace providercommandstest

namespace providercommandstest {

using providertest::OnePickService;

TEST(ProviderUpload, LoadsThePickedFileOrSaysWhyNot)
{
    // An unset picked means the user chose nothing. In hasPath stands whether the provider has a
    // target file, and in sent whether the content must reach both the core and that target.
    struct Case
    {
        const char *what;
        std::optional<QByteArray> picked;
        bool hasPath;
        bool sent;
        QStringList notices;
    };
    // Only the file that is not text leads to a notice. Choosing nothing and having no target both
    // end quietly. The bytes ff and fe never occur in UTF-8, so the third file cannot be decoded.
    const QList<Case> cases = {
        {"a text file", QByteArray("proxies: []\n"), true, true, {}},
        {"nothing chosen", std::nullopt, true, false, {}},
        {"a file that is not text", QByteArray("\xff\xfe\x00p"), true, false,
         {QStringLiteral("This external resource is not a text file")}},
        {"a provider without a path", QByteArray("proxies: []\n"), false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        auto service = std::make_shared<OnePickService>();
        Picker picker;
        picker.setService(service);
        // The service's path stays unset when nothing is chosen, which is how it reports a
        // cancelled pick.
        if (c.picked) {
            service->path = f.base.filePath(QStringLiteral("chosen.yaml"));
            filetest::put(*service->path, *c.picked);
        }
        const QString target = f.home + QStringLiteral("/proxies/p.yaml");
        awaitTask(uploadProviderFile(f.action, picker, f.home,
                                     provider(QStringLiteral("p"), QStringLiteral("Proxy"),
                                              c.hasPath ? std::optional<QString>(target) : std::nullopt)));
        // The picker opens once in each case, even for a provider without a path, so that case
        // ends only after the choice.
        EXPECT_EQ(service->picks, 1);
        EXPECT_EQ(f.action->sideLoads.size(), c.sent ? 1 : 0);
        // Nothing creates the target beforehand, so it exists exactly when the content was
        // accepted and written.
        EXPECT_EQ(filetest::exists(target), c.sent);
        QStringList notices;
        for (const RecordingDialogs::Notice &n : f.dialogs.notices())
            notices.append(n.text);
        EXPECT_EQ(notices, c.notices);
        // The groups are read once however the upload ends, even when nothing was chosen.
        EXPECT_EQ(f.action->groupReads, 1);
    }
}

} // namespace providercommandstest
