/*
 * Counts selection clicks through nested scoped counters: the click before `outer` and the two
 * taken by `inner` miss it, so it ends at 2.
 */
#include "app/widgets/feedback/haptics.h"

#include <gtest/gtest.h>

namespace hapticstest {

TEST(Haptics, TheInnermostCounterCountsUntilItEnds)
{
    haptics::selectionClick();
    haptics::SelectionClickCounter outer;
    haptics::selectionClick();
    {
        haptics::SelectionClickCounter inner;
        haptics::selectionClick();
        haptics::selectionClick();
        EXPECT_EQ(inner.count(), 2);
    }
    haptics::selectionClick();
    EXPECT_EQ(outer.count(), 2);
}

} // namespace hapticstest
