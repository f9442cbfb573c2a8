/*
 * Exercises GlobalState by running small coroutines through safeRun, loadingRun and batchRun, then
 * checking what reached the notices, dialogs, log and loading flags. The fixture gives each test a
 * state whose container reads time from a manual clock, so sleeps end when a test advances it.
 * Tasks expected to finish by themselves go through awaitTask, while tasks that sleep go through
 * track, which raises a flag at their end. Where the state hands work on through the event loop,
 * spinUntil has to follow the advance. The last tests cover the user agent text and the fields
 * that may be set once.
 */
#include "app/state/global_state.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/net/http_client.h"
#include "app/l10n/l10n.h"
#include "app/models/app_state.h"
#include "app/models/config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include "platform/cells/cells.h"


#include <gtest/gtest.h>

#include <memory>

namespace {

// A global state object over a container on a manual clock, the English
// messages loaded, with the notices, dialogs and log of the run at hand.
class GlobalStateTest : public ::testing::Test
{
protected:
    // The container is given the fixture's clock, which makes every sleep on that clock wait for
    // an advance. The package info set here supplies the name and version the user agent test
    // expects, and it counts as the first of the two sets in the set-once test.
    GlobalStateTest()
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        state.setPackageInfo(PackageInfo{QStringLiteral("Larkmoor"), QStringLiteral("1.4.2"), QStringLiteral("7")});
        state.setContainer(std::make_shared<cells::ProviderContainer>(QList<cells::Override>{}, &clock));
    }

    // Starts `task` and tells when it has ended; time moves only by hand.
    struct Tracked
    {
        bool done = false;
    };
    // The flag is shared with the coroutine frame, so it stays valid whichever of the two goes
    // first. It is raised after the await returns normally; a task that throws leaves it false,
    // and the checks on done then fail.
    static QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Tracked> tracked)
    {
        co_await std::move(task);
        tracked->done = true;
    }

    [[nodiscard]] QStringList warnings() const
    {
        QStringList out;
        for (const QString &line : log.lines()) {
            if (line.startsWith(QLatin1String("[APP] ")))
                out.append(line);
        }
        return out;
    }

    // Members are destroyed in reverse order. The state goes first, so the clock whose address its
    // container was given, the log and the dialogs all outlive it.
    cells::ManualClock clock;
    LogCapture log;
    DialogsRecorder dialogs;
    GlobalState state;
};

// The co_return is never reached, but it makes this function a coroutine. Without it the exception
// would leave the call itself instead of being stored in the task and raised when the task is
// awaited.
QCoro::Task<int> failWith(QString text)
{
    throw MessageException(text);
    co_return 0;
}

TEST_F(GlobalStateTest, SafeRunReportsAFailureOnceAndAnswersNone)
{
    // With silence on, the failure is expected as a notice; with it off, as a message dialog. The
    // title goes before the error in the log in both, and it heads the dialog. Each logStart ends
    // in the # that opens the stack text.
    struct Case
    {
        std::optional<QString> title;
        bool silence;
        QString logStart;
    };
    const Case cases[] = {
        {std::nullopt, true, QStringLiteral("[APP] The profile is broken, #")},
        {QStringLiteral("Update"), true, QStringLiteral("[APP] Update ===> The profile is broken, #")},
        {std::nullopt, false, QStringLiteral("[APP] The profile is broken, #")},
        {QStringLiteral("Update"), false, QStringLiteral("[APP] Update ===> The profile is broken, #")},
    };
    for (const Case &c : cases) {
        // State, recorder and capture are made anew for each case, so the counts below belong to
        // that case alone.
        GlobalState fresh;
        fresh.setContainer(std::make_shared<cells::ProviderContainer>());
        DialogsRecorder recorder;
        LogCapture capture;
        int ended = 0;
        SafeRunOptions options;
        options.title = c.title;
        options.silence = c.silence;
        options.onEnd = [&ended] { ++ended; };
        // awaitTask raises whatever its task throws, so getting an empty optional back shows that
        // safeRun caught the exception. The end callback must still have run once.
        const std::optional<int> answer = awaitTask(
            fresh.safeRun([] { return failWith(QStringLiteral("The profile is broken")); }, std::move(options)));

        EXPECT_FALSE(answer);
        EXPECT_EQ(ended, 1);
        // This check stops the test when it fails, since front() below must not be called on an
        // empty list.
        ASSERT_EQ(capture.lines().size(), 1);
        // The stack of the place that raised it follows the error.
        EXPECT_TRUE(capture.lines().front().startsWith(c.logStart)) << capture.lines().front().toStdString();
        const RecordingDialogs &shown = recorder.recorded();
        if (c.silence) {
            EXPECT_EQ(shown.notices(),
                      (QList<RecordingDialogs::Notice>{{QStringLiteral("The profile is broken"), MessageLevel::error}}));
            EXPECT_TRUE(shown.messages().isEmpty());
        } else {
            EXPECT_TRUE(shown.notices().isEmpty());
            ASSERT_EQ(shown.messages().size(), 1);
            EXPECT_EQ(shown.messages().front().text, QStringLiteral("The profile is broken"));
            // A dialog without a title of its own falls back to "Tip": the third case expects
            // that, the fourth expects "Update".
            EXPECT_EQ(shown.messages().front().title, c.title.value_or(QStringLiteral("Tip")));
        }
    }
}

// A server's error status is an outcome: one line at info, no stack; a
// transport failure is a fault and keeps its stack at warning.
TEST_F(GlobalStateTest, SafeRunLogsAnErrorStatusInOneLineAndAFaultWithItsStack)
{
    // No request is sent; the address only fills the exceptions built by hand below.
    const QUrl url(QStringLiteral("http://127.0.0.1:9/sub.yaml"));
    struct Case
    {
        const char *name;
        HttpException error;
        LogLevel level;
        bool stack;
    };
    // The 404 carries a response and no transport error, and the refusal carries a transport error
    // and no response. The name is shown by SCOPED_TRACE when a check fails.
    const Case cases[] = {
        {"404", HttpException(HttpFailureKind::badResponse, url, QStringLiteral("The server answered with status 404"),
                              std::nullopt, HttpResponse{.statusCode = 404}),
         LogLevel::info, false},
        {"refused", HttpException(HttpFailureKind::connectionError, url, QStringLiteral("Connection refused"),
                                  TransportError{TransportError::Kind::socket, QStringLiteral("Connection refused")}),
         LogLevel::warning, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<LogLevel, QString>> logged;
        // The sink is attached directly because the level is needed beside the text. It holds a
        // reference to the list of this pass, so it has to be detached before that list goes out
        // of scope.
        commonPrint().attach([&logged](LogLevel level, const QString &line) { logged.append({level, line}); });
        SafeRunOptions options;
        options.title = QStringLiteral("Update");
        const HttpException error = c.error;
        const std::optional<int> answer = awaitTask(state.safeRun(
            [error]() -> QCoro::Task<int> {
                throw error;
                co_return 0;
            },
            std::move(options)));
        commonPrint().detach();
        EXPECT_FALSE(answer);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged.front().first, c.level);
        EXPECT_TRUE(logged.front().second.startsWith(QStringLiteral("[APP] Update ===> HttpException(")))
            << logged.front().second.toStdString();
        // A line break followed by "#1 " appears when stack frames come after the error's own
        // line, so finding it tells the two layouts apart.
        EXPECT_EQ(logged.front().second.contains(QStringLiteral("\n#1 ")), c.stack) << logged.front().second.toStdString();
    }
}

TEST_F(GlobalStateTest, SafeRunAnswersTheValueAndShowsNothingOnSuccess)
{
    int started = 0;
    int ended = 0;
    SafeRunOptions options;
    options.onStart = [&] { ++started; };
    options.onEnd = [&] { ++ended; };
    // The options are copied here, not moved, because the second run uses the same callbacks; each
    // counter therefore reaches 2. A task with a value answers an optional, and a void task
    // answers a bool for success.
    const std::optional<QString> answer =
        awaitTask(state.safeRun([]() -> QCoro::Task<QString> { co_return QStringLiteral("done"); }, options));
    const bool voidSucceeded = awaitTask(state.safeRun([]() -> QCoro::Task<> { co_return; }, options));

    EXPECT_EQ(answer, QStringLiteral("done"));
    EXPECT_TRUE(voidSucceeded);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(dialogs.notices().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(GlobalStateTest, LoadingRunKeepsTheBusyFlagOnForASecond)
{
    cells::ProviderContainer &cells = state.container();
    QList<bool> seen;
    const cells::Subscription watch =
        cells.listen(loadingProvider(LoadingTag::profiles), [&](const std::optional<bool> &, const bool &busy) {
            seen.append(busy);
        });
    auto tracked = std::make_shared<Tracked>();
    // State and clock come in as parameters, not captures. The lambda object is a temporary that
    // is gone after this statement, while its coroutine is still asleep; parameters live on in the
    // coroutine frame, captures would not.
    auto run = track(
        [](GlobalState &s, cells::Clock &c) -> QCoro::Task<> {
            const auto wait = [&c] { return c.sleep(std::chrono::milliseconds(100)); };
            co_await s.loadingRun(wait, LoadingTag::profiles);
        }(state, clock),
        tracked);

    EXPECT_TRUE(cells.read(loadingProvider(LoadingTag::profiles)));
    // The command ends at 100 ms and the run with it, but the flag stays on. It is still on at 100
    // + 899 = 999 ms and goes off at 1000 ms, counted from the start of the run and not from its
    // end.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(tracked->done);
    EXPECT_TRUE(cells.read(loadingProvider(LoadingTag::profiles)));
    clock.advance(std::chrono::milliseconds(899));
    EXPECT_TRUE(cells.read(loadingProvider(LoadingTag::profiles)));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(cells.read(loadingProvider(LoadingTag::profiles)));
    // Exactly two changes are expected, so the flag must not flicker when the command ends.
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

// A screen's container may go while a command it started still runs: the
// run ends without touching it, and a flag that lives on (in the parent of
// a dropped scope) still goes off a second after its start.
TEST_F(GlobalStateTest, ALoadingRunEndsAfterTheContainerItWasGivenHasGone)
{
    cells::ProviderContainer &root = state.container();
    // A container of its own holds a separate flag, so the root's stays off throughout. A scope
    // without overrides shares the root's flag, so the root shows it on. That is why the root's
    // reading is compared with scope itself.
    for (const bool scope : {false, true}) {
        SCOPED_TRACE(scope ? "a scope of the root" : "a container of its own");
        auto screen = scope ? std::make_unique<cells::ProviderContainer>(root, QList<cells::Override>{})
                            : std::make_unique<cells::ProviderContainer>(QList<cells::Override>{}, &clock);
        // The root's flag is watched, as by a page over it.
        const cells::Subscription watch = root.listen(loadingProvider(LoadingTag::profiles), [](const bool &) {});
        auto tracked = std::make_shared<Tracked>();
        auto run = track(
            [](GlobalState &s, cells::Clock &c, cells::ProviderContainer *cells) -> QCoro::Task<> {
                const auto wait = [&c] { return c.sleep(std::chrono::milliseconds(100)); };
                co_await s.loadingRun(wait, LoadingTag::profiles, {.cells = cells});
            }(state, clock, screen.get()),
            tracked);
        EXPECT_TRUE(screen->read(loadingProvider(LoadingTag::profiles)));
        EXPECT_EQ(root.read(loadingProvider(LoadingTag::profiles)), scope);

        // The container goes at 0 ms, while the command sleeps until 100 ms. From here the pointer
        // handed to loadingRun dangles, and the rest of the run must not follow it.
        screen.reset();
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(tracked->done);
        EXPECT_EQ(root.read(loadingProvider(LoadingTag::profiles)), scope);
        // 100 + 900 ms completes the second since this pass began. The clock is not reset between
        // passes; the sleeps count from the moment they start.
        clock.advance(std::chrono::milliseconds(900));
        EXPECT_FALSE(root.read(loadingProvider(LoadingTag::profiles)));
    }
    // Losing the container must not be reported as a failure either.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(dialogs.notices().isEmpty());
}

TEST_F(GlobalStateTest, BatchRunRunsFourAtATime)
{
    int running = 0;
    int mostAtOnce = 0;
    QList<int> started;
    // This lambda is a coroutine that uses its captures after the sleep, so it is kept in a local
    // that outlives the batch.
    const auto run = [&](const int &item) -> QCoro::Task<> {
        started.append(item);
        // The count is raised before the comparison, so the peak includes the item just started.
        mostAtOnce = std::max(mostAtOnce, ++running);
        co_await clock.sleep(std::chrono::seconds(1));
        --running;
    };
    QList<int> items;
    for (int i = 0; i < 10; ++i)
        items.append(i);
    auto tracked = std::make_shared<Tracked>();
    auto batch = track(state.batchRun(items, run, [](const int &item) { return QString::number(item); },
                                      LoadingTag::profiles),
                       tracked);

    // A finishing item hands its slot on through the event loop: each step
    // waits until the items it frees have been started.
    const auto step = [&](std::chrono::milliseconds by, qsizetype startedBy, int runningThen) {
        clock.advance(by);
        EXPECT_TRUE(spinUntil([&] { return started.size() == startedBy && running == runningThen; }))
            << startedBy << " started, " << runningThen << " running";
    };
    // Ten items in four slots: four start at 0 ms, four more at 1000 ms make 8, and the last two
    // at 2000 ms make 10 with 2 running. The first step moves no time and only lets the event loop
    // turn.
    step(std::chrono::milliseconds(0), 4, 4);
    step(std::chrono::milliseconds(1000), 8, 4);
    step(std::chrono::milliseconds(1000), 10, 2);
    // The last two sleep until 3000 ms: nothing is due before.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(tracked->done);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(spinUntil([&] { return tracked->done; }));
    EXPECT_EQ(mostAtOnce, 4);
    // Items must also be started in list order.
    EXPECT_EQ(started, items);
    EXPECT_TRUE(dialogs.notices().isEmpty());
}

TEST_F(GlobalStateTest, BatchRunReportsTheFailedItemsInListOrder)
{
    struct Case
    {
        QSet<QString> failing;
        QString notice;
        std::optional<QString> action;
        QList<QString> listed;
    };
    // A single failure is told in full, as label, colon and error, with no action. Two failures
    // give a count and a View action that opens the list. There a comes before c, although c fails
    // at 10 ms and a at 20 ms.
    const Case cases[] = {
        {{QStringLiteral("b")}, QStringLiteral("b: b is unreachable"), std::nullopt, {}},
        {{QStringLiteral("c"), QStringLiteral("a")},
         QStringLiteral("2 items failed"),
         QStringLiteral("View"),
         {QStringLiteral("a"), QStringLiteral("c")}},
    };
    for (const Case &c : cases) {
        DialogsRecorder recorder;
        LogCapture capture;
        // The later item fails first, so list order is not finishing order.
        const auto run = [&](const QString &item) -> QCoro::Task<> {
            const std::chrono::milliseconds delay(item == u"a" ? 20 : 10);
            co_await clock.sleep(delay);
            if (c.failing.contains(item))
                throw MessageException(item + QStringLiteral(" is unreachable"));
        };
        auto tracked = std::make_shared<Tracked>();
        auto batch = track(state.batchRun(QList<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                          run, [](const QString &item) { return item; }, std::nullopt),
                           tracked);
        // Three items fit in the four slots, so none waits for another to finish, and one advance
        // past 20 ms ends the batch without spinning the event loop.
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(tracked->done);

        const RecordingDialogs &shown = recorder.recorded();
        ASSERT_EQ(shown.notices().size(), 1);
        EXPECT_EQ(shown.notices().front().text, c.notice);
        EXPECT_EQ(shown.notices().front().level, MessageLevel::error);
        EXPECT_EQ(shown.notices().front().actionText, c.action);
        // The notice is shared by all failures, but the log gets a line for each: one in the first
        // case, two in the second.
        EXPECT_EQ(capture.lines().size(), c.failing.size());
        if (!c.action)
            continue;
        // Calls the recorded action as a press on the notice would; the list of failures is
        // recorded only then.
        shown.noticeActions().front()();
        ASSERT_EQ(shown.failureLists().size(), 1);
        QList<QString> listed;
        for (const UpdatingMessage &failure : shown.failureLists().front())
            listed.append(failure.label);
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(GlobalStateTest, UserAgentIsTheTrimmedGlobalOneOrTheApplicationsOwn)
{
    struct Case
    {
        std::optional<QString> globalUa;
        QString expected;
    };
    // The name and version match the first two values of the fixture's package info; the third,
    // "7", does not appear.
    const QString own = QStringLiteral("Larkmoor/v1.4.2 zivir-irovu Platform/macos");
    const Case cases[] = {
        {std::nullopt, own},
        {QStringLiteral("   "), own},
        {QStringLiteral("  my-agent  "), QStringLiteral("my-agent")},
    };
    for (const Case &c : cases) {
        // The setting changes on the same container in each pass, so ua() has to read it afresh on
        // every call. Blanks alone trim to nothing and count as unset.
        state.container().notifier(patchClashConfigProvider).update([&](const PatchClashConfig &patch) {
            return patch.copyWith([&](PatchClashConfig &p) { p.globalUa = c.globalUa; });
        });
        EXPECT_EQ(state.ua(), c.expected);
    }
}

TEST_F(GlobalStateTest, SetOnceFieldsFailWhenReadUnsetOrSetTwice)
{
    GlobalState fresh;
    // A failed read must not count as setting the field: the first setAppEnv below still succeeds,
    // and only the second throws.
    EXPECT_THROW(static_cast<void>(fresh.appEnv()), std::logic_error);
    EXPECT_THROW(static_cast<void>(fresh.container()), std::logic_error);
    fresh.setAppEnv(QStringLiteral("stable"));
    EXPECT_EQ(fresh.appEnv(), QStringLiteral("stable"));
    EXPECT_THROW(fresh.setAppEnv(QStringLiteral("beta")), std::logic_error);
    // The fixture has already set the package info, so this is a second set and is refused even
    // for an empty value.
    EXPECT_THROW(state.setPackageInfo(PackageInfo{}), std::logic_error);
    EXPECT_FALSE(fresh.canCrashCore());
}

} // namespace
