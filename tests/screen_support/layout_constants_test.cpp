/*
 * Checks how insets and spacing react to the look's text scale, and that a widget finds the scope
 * objects attached to its parent.
 */
#include "app/screen_support/layout_constants.h"
#include "app/screen_support/page_scopes.h"
#include "app/screen_support/text_scale.h"
#include "platform/ui/look/look.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(LayoutConstants, InsetsKeepTheScaleOfTheirFirstReadSpacingFollowsIt)
{
    // Half the scale's deviation applies: 0.8 gives a factor of 0.9, so 10.8 stands for 12. This
    // must be the first read of the insets, as they keep its scale.
    ui::Look::setCurrent(std::make_shared<const ui::Look>(ui::Look().theme(), 0.8));
    EXPECT_EQ(baseInfoEdgeInsets(), QMarginsF(14.4, 14.4, 14.4, 14.4));
    EXPECT_EQ(listHeaderPadding(), QMarginsF(14.4, 21.6, 14.4, 7.2));
    EXPECT_DOUBLE_EQ(cardSpacing(), 10.8);

    // A larger text never enlarges them.
    ui::Look::setCurrent(std::make_shared<const ui::Look>(ui::Look().theme(), 1.6));
    EXPECT_EQ(baseInfoEdgeInsets(), QMarginsF(14.4, 14.4, 14.4, 14.4));
    EXPECT_DOUBLE_EQ(cardSpacing(), 12);
    ui::Look::setCurrent(nullptr);
}

TEST(PageScopes, RowsAndEditorsFindTheirContext)
{
    QWidget section;
    auto *row = new QWidget(&section);
    EXPECT_EQ(ItemPositionProvider::of(row), nullptr);
    EXPECT_EQ(ProfileIdProvider::of(row), nullptr);
    // Index 0 of a single item is both first and last, hence startAndEnd.
    new ItemPositionProvider(&section, itemPositionOf(0, 1));
    new ProfileIdProvider(&section, 42);
    EXPECT_EQ(ItemPositionProvider::of(row)->position(), ItemPosition::startAndEnd);
    EXPECT_EQ(ProfileIdProvider::of(row)->profileId(), 42);
}

} // namespace
