// The background check of a group's two filters on the stepped clock: one
// check 400 ms after the last change, no check for two empty filters, only
// the newest answer kept, a failed check as two valid filters, and no check
// after the form is gone.

#include "app/views/profiles/custom/group_filter_check.h"

#include "app/common/tasks/timing.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace groupfiltercheckstest {

// Everything runs on the stepped clock, so time moves only through advance(). The check holds
// callbacks into this fixture and refers to its clock; the tests keep it in a local variable,
// which is destroyed before the fixture.
class GroupFilterCheckTest : public ::testing::Test
{
protected:
    // Answers `answers` in turn, the first one after `firstDelay`.
    std::unique_ptr<GroupFilterCheck> make()
    {
        return std::make_unique<GroupFilterCheck>(
            [this](QStringList filters) {
                asked.append(filters);
                // The request has already been added to asked, so a size of 1 means the first
                // check. Only that one is delayed, which lets a later check overtake it.
                const std::chrono::milliseconds wait = asked.size() == 1 ? firstDelay : 0ms;
                // With no answers prepared, both filters count as valid.
                const std::optional<QStringList> answer =
                    answers.isEmpty() ? std::optional<QStringList>(QStringList{"", ""}) : answers.takeFirst();
                return answerAfter(clock, wait, answer);
            },
            [this] { ++changes; }, clock);
    }
    static QCoro::Task<std::optional<QStringList>> answerAfter(SteppedTimerSource &clock,
                                                             std::chrono::milliseconds wait,
                                                             std::optional<QStringList> answer)
    {
        // Without a delay the coroutine never suspends, so the answer arrives within the same
        // advance() that started the check.
        if (wait > 0ms)
            co_await sleepFor(wait, clock);
        co_return answer;
    }

    SteppedTimerSource clock;
    QList<QStringList> asked;
    QList<std::optional<QStringList>> answers;
    std::chrono::milliseconds firstDelay = 0ms;
    // Counts the calls of the change callback, by which the check reports new errors.
    int changes = 0;
};

TEST_F(GroupFilterCheckTest, TypingChecksOnce400msAfterTheLastChange)
{
    const auto check = make();
    check->schedule({"a", ""});
    clock.advance(100ms);
    check->schedule({"ab", ""});
    clock.advance(100ms);
    check->schedule({"ab(", ""});
    // The last change came at 200 ms, so the check is due at 600 ms. This step stops at 599, and
    // the single millisecond below starts it.
    clock.advance(399ms);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(check->isPending());
    // Has to be set before the last step, because the answer is taken when the check starts.
    answers = {QStringList{"missing )", ""}};
    clock.advance(1ms);
    EXPECT_EQ(asked, (QList<QStringList>{{"ab(", ""}}));
    EXPECT_EQ(check->errors(), (QStringList{"missing )", ""}));
    EXPECT_EQ(changes, 1);
    // Each schedule() raises the generation, even though only the last of the three led to a
    // check.
    EXPECT_EQ(check->generation(), 3u);
}

TEST_F(GroupFilterCheckTest, TwoEmptyFiltersClearAnErrorWithoutACheck)
{
    const auto check = make();
    answers = {QStringList{"", "bad"}};
    check->schedule({"", "("});
    clock.advance(400ms);
    ASSERT_EQ(check->errors(), (QStringList{"", "bad"}));
    check->schedule({"", ""});
    // Cleared at once, before the clock moves, and with no second request: the two changes are the
    // error arriving and the error going away.
    EXPECT_EQ(check->errors(), (QStringList{"", ""}));
    EXPECT_FALSE(check->isPending());
    clock.advance(1s);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(GroupFilterCheckTest, OnlyTheNewestAnswerIsKeptAndAFailedCheckCountsAsValid)
{
    const auto check = make();
    // The first check starts at 400 ms and would answer at 1400 ms. The second starts at 800 ms
    // and answers immediately, so the older answer comes last.
    firstDelay = 1s;
    answers = {QStringList{"old", ""}, QStringList{"new", ""}};
    check->schedule({"a", ""});
    clock.advance(400ms);
    check->schedule({"b", ""});
    clock.advance(400ms);
    EXPECT_EQ(check->errors(), (QStringList{"new", ""}));
    clock.advance(1s);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(check->errors(), (QStringList{"new", ""})) << "the late answer of the older check is dropped";

    answers = {std::nullopt};
    check->schedule({"c", ""});
    clock.advance(400ms);
    EXPECT_EQ(check->errors(), (QStringList{"", ""}));
}

TEST_F(GroupFilterCheckTest, NoCheckRunsOrLandsAfterTheFormIsGone)
{
    auto check = make();
    check->schedule({"a", ""});
    // Destroyed while the 400 ms wait is running, so the check must never start.
    check.reset();
    clock.advance(1s);
    EXPECT_TRUE(asked.isEmpty());

    check = make();
    // Nothing has been asked so far, so the delay applies to this check. It is destroyed with its
    // answer still on the way, and the late answer must not reach the callback.
    firstDelay = 1s;
    check->schedule({"a", ""});
    clock.advance(400ms);
    ASSERT_EQ(asked.size(), 1);
    check.reset();
    clock.advance(1s);
    EXPECT_EQ(changes, 0);
}

} // namespace groupfiltercheckstest
