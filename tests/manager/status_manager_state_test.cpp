/*
 * Checks the queue behind the notices without any widgets, on a timer source that moves only when
 * told. Most rules are written as cases: small functions build steps, steps are added up into a
 * script, and a harness plays the script against a new state and compares the visible and waiting
 * texts at the points the script names. Separate tests cover what texts alone cannot show: ids and
 * logging, the published lists, unknown ids and timers left after disposal.
 */
#include "app/manager/status_manager_state.h"

#include "app/foundation/text/common_print.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace statusmanagerstatetest {

using namespace std::chrono_literals;

// One step of a scenario on the stepped clock. Notices are named by their
// text; the expectations list the visible texts newest first and the waiting
// texts oldest first.
struct Step
{
    // The kind decides which other fields count. A post reads the text, level and action, a wait
    // reads `by`, and drag, release and cancel read the text. The expectations read the lists or
    // the text and its action. The rest keep their defaults.
    enum class Kind { post, wait, narrow, wide, drag, release, cancel, expect, expectAction };
    Kind kind;
    QString text;
    MessageLevel level = MessageLevel::info;
    QString actionText;
    std::chrono::milliseconds by{0};
    QStringList visible;
    QStringList waiting;
};

// An empty `action` posts the notice without one.
Step post(const QString &text, MessageLevel level = MessageLevel::info, const QString &action = {})
{
    return {.kind = Step::Kind::post, .text = text, .level = level, .actionText = action};
}
Step wait(std::chrono::milliseconds by) { return {.kind = Step::Kind::wait, .by = by}; }
Step narrow() { return {.kind = Step::Kind::narrow}; }
Step wide() { return {.kind = Step::Kind::wide}; }
Step drag(const QString &text) { return {.kind = Step::Kind::drag, .text = text}; }
Step release(const QString &text) { return {.kind = Step::Kind::release, .text = text}; }
Step cancel(const QString &text) { return {.kind = Step::Kind::cancel, .text = text}; }
// `waiting` is empty unless given, and it is compared either way, so expect({"a"}) also demands
// that nothing waits.
Step expect(QStringList visible, QStringList waiting = {})
{
    return {.kind = Step::Kind::expect, .visible = std::move(visible), .waiting = std::move(waiting)};
}
// The visible entry `text` carries the action `actionText` (empty: none).
Step expectAction(const QString &text, const QString &actionText)
{
    return {.kind = Step::Kind::expectAction, .text = text, .actionText = actionText};
}

QStringList texts(const NoticeEntries &entries)
{
    QStringList out;
    for (const NoticeEntry &entry : entries)
        out << entry.message.text;
    return out;
}

QStringList texts(const std::deque<CommonMessage> &messages)
{
    QStringList out;
    for (const CommonMessage &message : messages)
        out << message.text;
    return out;
}

// Both ends are included: numbered("n", 5, 7) gives n5, n6, n7. A `from` above `to` gives an empty
// list.
QStringList numbered(const QString &stem, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << stem + QString::number(i);
    return out;
}

// No wait lies between the posts, so they share one moment on the stepped clock, and those shown
// at once with equal lifetimes expire together.
std::vector<Step> postAll(const QStringList &textsToPost, MessageLevel level = MessageLevel::info)
{
    std::vector<Step> steps;
    for (const QString &text : textsToPost)
        steps.push_back(post(text, level));
    return steps;
}

// Lets a case be written as a sum of step lists. `a` is taken by value and extended, so neither
// operand is changed for the caller.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Posts are listed oldest first but visible notices newest first, so the posts v1 to v4 are
// expected as v4 to v1.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

struct Case
{
    const char *name;
    std::vector<Step> steps;
};

struct Harness
{
    // Declared before the state, which works with this source and so must be destroyed before it.
    SteppedTimerSource timers;
    bool mobile = false;
    // The layout is asked through a function, so flipping `mobile` in the middle of a script is
    // enough to change it.
    StatusManagerState state{timers, [this] { return mobile; }};
    // Counts the published lists, for tests that must show that a call published nothing.
    int publications = 0;

    Harness()
    {
        state.onEntriesChanged([this](const NoticeEntries &) { ++publications; });
    }

    // Steps name notices by text, while the state works with ids. Shown entries are searched
    // before waiting ones and the first match wins, so a script that drags or cancels should give
    // that notice a text of its own.
    [[nodiscard]] QString idOf(const QString &text) const
    {
        for (const NoticeEntry &entry : state.entries()) {
            if (entry.message.text == text)
                return entry.message.id;
        }
        for (const CommonMessage &message : state.waiting()) {
            if (message.text == text)
                return message.id;
        }
        // An id that no notice has; the state ignores it, so a mistyped text in a script leads to
        // a failed expectation later and not to a crash.
        return QStringLiteral("unknown");
    }

    void run(const Step &step, const char *name, int index)
    {
        // The steps share the same expectation lines, so a failure needs the case's name and the
        // step's index, counted from 0, to be found.
        SCOPED_TRACE(testing::Message() << name << ", step " << index);
        switch (step.kind) {
        case Step::Kind::post: {
            std::optional<MessageActionState> action;
            // The action's callback does nothing: the scripts check only which action a notice
            // carries, not what it runs.
            if (!step.actionText.isEmpty())
                action = MessageActionState{.actionText = step.actionText, .action = Callback<void()>([] {})};
            state.message(step.text, action, step.level);
            break;
        }
        case Step::Kind::wait:
            timers.advance(step.by);
            break;
        case Step::Kind::narrow:
            // The state is not told of the change. It finds the new limit when it next asks, so
            // the notices already shown stay.
            mobile = true;
            break;
        case Step::Kind::wide:
            mobile = false;
            break;
        case Step::Kind::drag:
            state.setDragging(idOf(step.text), true);
            break;
        case Step::Kind::release:
            // Releasing a notice other than the dragged one must not end the pause; one of the
            // scripts does this on purpose.
            state.setDragging(idOf(step.text), false);
            break;
        case Step::Kind::cancel:
            state.cancelMessage(idOf(step.text));
            break;
        case Step::Kind::expect:
            // Hidden entries stay in entries() until they are removed, and no step removes them,
            // so only the visible ones are compared.
            EXPECT_EQ(texts(state.visibleEntries()), step.visible);
            EXPECT_EQ(texts(state.waiting()), step.waiting);
            break;
        case Step::Kind::expectAction: {
            // Kept in a local because `found` points into it.
            const NoticeEntries shown = state.visibleEntries();
            auto found = std::find_if(shown.begin(), shown.end(),
                                      [&](const NoticeEntry &e) { return e.message.text == step.text; });
            // Leaves run() at once, since the lines below would read through an end iterator. The
            // script itself goes on with its next step.
            ASSERT_NE(found, shown.end());
            const auto &action = found->message.actionState;
            // A notice without an action is compared as a null QString, which equals an empty one,
            // so an expectation with an empty action text means that there is none.
            EXPECT_EQ(action ? action->actionText : QString(), step.actionText);
            break;
        }
        }
    }
};

// Each level's lifetime: visible a millisecond before it, gone at it.
std::vector<Case> lifetimeCases()
{
    struct Row
    {
        const char *name;
        MessageLevel level;
        bool action;
        std::chrono::milliseconds lifetime;
    };
    // An action brings every level to 6 seconds. Without one the time depends on the level: 3
    // seconds for info and success, 5 for a warning, 6 for an error.
    static const Row rows[] = {
        {"info lasts 3 s", MessageLevel::info, false, 3s},
        {"success lasts 3 s", MessageLevel::success, false, 3s},
        {"warning lasts 5 s", MessageLevel::warning, false, 5s},
        {"error lasts 6 s", MessageLevel::error, false, 6s},
        {"info with an action lasts 6 s", MessageLevel::info, true, 6s},
        {"success with an action lasts 6 s", MessageLevel::success, true, 6s},
        {"warning with an action lasts 6 s", MessageLevel::warning, true, 6s},
        {"error with an action lasts 6 s", MessageLevel::error, true, 6s},
    };
    std::vector<Case> cases;
    for (const Row &row : rows) {
        // For 3 seconds the notice must still show at 2999 ms and be gone at 3000 ms, which pins
        // the limit to the millisecond from both sides.
        cases.push_back({row.name,
                         {post("N", row.level, row.action ? QStringLiteral("Undo") : QString()),
                          wait(row.lifetime - 1ms), expect({"N"}), wait(1ms), expect({})}});
    }
    return cases;
}

// The limits at work are four visible notices on a wide window, two on a narrow one, and eight
// waiting. Errors are favoured twice: a new one takes the place of the oldest visible non-error,
// and non-errors are dropped from a full queue before errors are.
TEST(StatusManagerState, QueueRules)
{
    // The first case with more than eight waiting runs like this: v1 to v4 show, E1 takes the
    // place of v1, and w1 to w9 find the column full. The ninth is one too many, so w1, the oldest
    // non-error, is dropped and w2 to w9 remain. In the long drag case, releasing b gives a to d a
    // full 3 seconds again, although 2 had passed before the drag. They still show at 2999 ms and
    // make way for q at 3000 ms.
    std::vector<Case> cases = {
        {"ten on a wide window: four shown newest on top, the next shown as each expires",
         postAll(numbered("n", 1, 10)) +
             std::vector<Step>{expect({"n4", "n3", "n2", "n1"}, numbered("n", 5, 10)), wait(3s),
                               expect({"n8", "n7", "n6", "n5"}, numbered("n", 9, 10)), wait(3s),
                               expect({"n10", "n9"})}},
        {"two at most on a narrow window",
         std::vector<Step>{narrow()} + postAll({"a", "b", "c"}) + std::vector<Step>{expect({"b", "a"}, {"c"})}},
        {"wide to narrow hides nothing shown; non-errors then wait until fewer than two show",
         postAll({"a", "b", "c", "d"}) +
             std::vector<Step>{narrow(), post("e"), expect({"d", "c", "b", "a"}, {"e"}), cancel("a"), cancel("b"),
                               expect({"d", "c"}, {"e"}), cancel("c"), expect({"e", "d"})}},
        {"wide to narrow: a new error still displaces the oldest visible non-error",
         postAll({"a", "b", "c", "d"}) +
             std::vector<Step>{narrow(), post("E", MessageLevel::error), expect({"E", "d", "c", "b"})}},
        {"more than eight waiting: the oldest non-error is dropped first (the error displaced v1 at once)",
         postAll(numbered("v", 1, 4)) + std::vector<Step>{post("E1", MessageLevel::error)} +
             postAll(numbered("w", 1, 9)) + std::vector<Step>{expect({"E1", "v4", "v3", "v2"}, numbered("w", 2, 9))}},
        {"more than eight waiting, an error among them: the non-errors go before it",
         postAll(numbered("v", 1, 4), MessageLevel::error) + std::vector<Step>{post("w1")} +
             std::vector<Step>{post("E5", MessageLevel::error)} + postAll(numbered("w", 2, 8)) +
             std::vector<Step>{expect(reversed(numbered("v", 1, 4)), QStringList{"E5"} + numbered("w", 2, 8)),
                               post("w9"),
                               expect(reversed(numbered("v", 1, 4)), QStringList{"E5"} + numbered("w", 3, 9))}},
        {"all waiting are errors: the oldest error is dropped",
         postAll(numbered("v", 1, 4), MessageLevel::error) + postAll(numbered("E", 1, 9), MessageLevel::error) +
             std::vector<Step>{expect(reversed(numbered("v", 1, 4)), numbered("E", 2, 9))}},
        {"an error displaces the oldest visible non-error at once",
         postAll({"a", "b", "c", "d", "q"}) +
             std::vector<Step>{post("E", MessageLevel::error), expect({"E", "d", "c", "b"}, {"q"})}},
        {"the oldest non-error goes even when newer errors show",
         std::vector<Step>{post("a"), post("E1", MessageLevel::error), post("b"), post("E2", MessageLevel::error),
                           post("E3", MessageLevel::error), expect({"E3", "E2", "b", "E1"})}},
        {"every visible notice an error: a new error waits",
         postAll(numbered("E", 1, 4), MessageLevel::error) +
             std::vector<Step>{post("E5", MessageLevel::error), expect(reversed(numbered("E", 1, 4)), {"E5"})}},
        {"a repeat is absorbed by the visible one, its timer restarted with the new duration and action",
         {post("same"), wait(2s), post("same", MessageLevel::info, "Retry"), expect({"same"}),
          expectAction("same", "Retry"), wait(5999ms), expect({"same"}), wait(1ms), expect({})}},
        {"a repeat of a waiting notice is dropped; the waiting one keeps its duration and action",
         postAll({"a", "b", "c", "d"}) +
             std::vector<Step>{post("w", MessageLevel::info, "First"), post("w", MessageLevel::info, "Second"),
                               expect({"d", "c", "b", "a"}, {"w"}), wait(3s), expect({"w"}),
                               expectAction("w", "First"), wait(5999ms), expect({"w"}), wait(1ms), expect({})}},
        {"the same text at another level gives two notices",
         {post("t"), post("t", MessageLevel::warning), expect({"t", "t"})}},
        {"a hiding notice absorbs no repeat", {post("x"), cancel("x"), post("x"), expect({"x"})}},
        {"an empty text posts nothing", {post(""), post("", MessageLevel::error), expect({})}},
        {"dragging stops every expiry and holds the queue back; release restarts full durations",
         postAll({"a", "b", "c", "d", "q"}) +
             std::vector<Step>{wait(2s), drag("b"), wait(10s), expect({"d", "c", "b", "a"}, {"q"}),
                               release("a"), wait(10s), expect({"d", "c", "b", "a"}, {"q"}), release("b"),
                               wait(2999ms), expect({"d", "c", "b", "a"}, {"q"}), wait(1ms),
                               expect({"q"})}},
        {"a waiting error waits out the drag", postAll({"a", "b", "c", "d"}) +
                                                   std::vector<Step>{drag("a"), post("E", MessageLevel::error),
                                                                     expect({"d", "c", "b", "a"}, {"E"}),
                                                                     release("a"), expect({"E", "d", "c", "b"})}},
        {"cancelling the dragged notice ends the pause",
         postAll({"a", "b"}) + std::vector<Step>{drag("a"), post("c"), expect({"b", "a"}, {"c"}), cancel("a"),
                                                 expect({"c", "b"}), wait(3s), expect({})}},
    };
    const std::vector<Case> lifetimes = lifetimeCases();
    cases.insert(cases.end(), lifetimes.begin(), lifetimes.end());

    for (const Case &c : cases) {
        // Built anew for each case, so no notice, clock time or layout is carried over into the
        // next.
        Harness harness;
        int index = 0;
        for (const Step &step : c.steps)
            harness.run(step, c.name, index++);
    }
}

TEST(StatusManagerState, PostingLogsTheTextAndGivesEachNoticeItsOwnId)
{
    QStringList lines;
    // The printer is shared by the whole program, and the new writer refers to the local `lines`.
    // The writer it replaces is kept, so that it can be put back before `lines` goes.
    auto previous = commonPrint().setConsoleWriter([&](const QString &line) { lines << line; });
    {
        SteppedTimerSource timers;
        StatusManagerState state(timers, [] { return false; });
        state.message(QString());
        EXPECT_TRUE(lines.isEmpty()) << "an empty text logs nothing";
        state.message(QStringLiteral("Copied successfully"), std::nullopt, MessageLevel::success);
        // The same text at another level is not a repeat, so it gives a second notice. At the same
        // level it would have been absorbed and there would be no two ids to compare.
        state.message(QStringLiteral("Copied successfully"));
        ASSERT_EQ(state.entries().size(), 2);
        // The form of a random UUID, version 4: lower case, without braces, a 4 at the head of the
        // third group and 8, 9, a or b at the head of the fourth.
        const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        for (const NoticeEntry &entry : state.entries())
            EXPECT_TRUE(uuid.match(entry.message.id).hasMatch()) << entry.message.id.toStdString();
        EXPECT_NE(state.entries()[0].message.id, state.entries()[1].message.id);
    }
    commonPrint().setConsoleWriter(previous);
    // One line for each of the two posts and none for the empty text.
    ASSERT_EQ(lines.size(), 2);
    // Only the end is compared, so the printer is free to put something of its own before the
    // message.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("message: Copied successfully"))) << lines[0].toStdString();
}

TEST(StatusManagerState, EntryListIsReplacedAsAWholeAndRemovalFollowsTheHide)
{
    Harness h;
    h.state.message(QStringLiteral("a"));
    // A copy from before the hide. It must still say visible afterwards, or a receiver comparing
    // the old list with the new would see no change.
    const NoticeEntries before = h.state.entries();
    const QString id = before.front().message.id;
    // The second argument marks the hide as a swipe, which the entry then carries in `swiped`.
    h.state.cancelMessage(id, true);
    EXPECT_TRUE(before.front().visible) << "a published list never changes in place";
    ASSERT_EQ(h.state.entries().size(), 1) << "a hidden entry stays until its exit ends";
    EXPECT_FALSE(h.state.entries().front().visible);
    EXPECT_TRUE(h.state.entries().front().swiped);
    // The timer goes with the hide and not with the removal, so it cannot come due while the card
    // is still leaving.
    EXPECT_FALSE(h.state.hasTimer(id));
    // Taking the entry out is a second call of its own, made here by hand because no widget is
    // there to report the end of the exit.
    h.state.removeMessage(id);
    EXPECT_TRUE(h.state.entries().isEmpty());
}

TEST(StatusManagerState, UnknownIdsChangeNothing)
{
    Harness h;
    h.state.message(QStringLiteral("a"));
    const NoticeEntries before = h.state.entries();
    // Posting has already published, so the count is compared with this value and not with zero.
    const int published = h.publications;
    h.state.cancelMessage(QStringLiteral("nobody"));
    h.state.removeMessage(QStringLiteral("nobody"));
    h.state.setDragging(QStringLiteral("nobody"), false);
    EXPECT_EQ(h.state.entries(), before);
    EXPECT_EQ(h.publications, published);
    // The lifetime of the notice that does exist must go on running through calls for ids that do
    // not.
    EXPECT_TRUE(h.state.hasTimer(before.front().message.id));
    EXPECT_FALSE(h.state.draggedId().has_value());
}

TEST(StatusManagerState, TimersDueAfterDisposalDoNothing)
{
    // Lives outside the block below, so time can still be moved on after the state has gone.
    SteppedTimerSource timers;
    int published = 0;
    {
        StatusManagerState state(timers, [] { return false; });
        state.onEntriesChanged([&](const NoticeEntries &) { ++published; });
        state.message(QStringLiteral("a"));
        state.message(QStringLiteral("b"), std::nullopt, MessageLevel::error);
    }
    // Read after the state is destroyed, so only what is published later than that would count
    // against it.
    const int atDisposal = published;
    // The state must cancel its timers on the way out: a pending one would call into a destroyed
    // object.
    EXPECT_EQ(timers.pendingCount(), 0u);
    // 10 seconds is past both lifetimes, 3 seconds for the info and 6 for the error, so a timer
    // left over would have fired by now.
    timers.advance(10s);
    EXPECT_EQ(published, atDisposal);
}

} // namespace statusmanagerstatetest
