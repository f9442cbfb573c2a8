/*
 * Pins the order that DelayState::compareTo gives when a list of delays is sorted. Positive delays
 * come first, from low to high, then 0, then -1, and after that the other negative values from low
 * to high.
 */
#include "app/models/delay_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DelayState, SortOrder)
{
    QList<DelayState> states;
    for (const qint64 delay : {120, 0, -1, 35, -3, 0, -5, -2})
        states.append(DelayState{.delay = delay});
    std::stable_sort(states.begin(), states.end(),
                     [](const DelayState &a, const DelayState &b) { return a.compareTo(b) < 0; });
    QList<qint64> delays;
    for (const DelayState &s : states)
        delays.append(s.delay);
    EXPECT_EQ(delays, (QList<qint64>{35, 120, 0, 0, -1, -5, -3, -2}));

    const DelayState plain{.delay = 80};
    const DelayState group{.delay = 80, .group = true};
    // At equal delays a group goes before a plain entry.
    EXPECT_LT(group.compareTo(plain), 0);
    EXPECT_GT(plain.compareTo(group), 0);
    EXPECT_EQ(plain.compareTo(plain), 0);
    // The delay is compared before the group flag: a plain -1 still precedes a group at -2.
    EXPECT_LT((DelayState{.delay = -1}).compareTo({.delay = -2, .group = true}), 0);
}

} // namespace
