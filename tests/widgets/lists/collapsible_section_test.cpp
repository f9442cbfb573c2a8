/*
 * Checks a section whose header folds and unfolds a column of rows, first through its pure timing
 * functions and then as a widget in a scroll view. The scene swaps in its own row builder, so a
 * test can compare how many rows exist now with how many builder calls were made in all. Clicks,
 * keys, `setCollapsible` and `setContent` start a change, and advancing the scene's clock carries
 * its animation on. The tests keep apart what the user chose (`isExpanded`) from what is shown
 * (`isOpen`, `sizeValue`), since a section that cannot fold is open without having been expanded.
 */
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"

#include "tests/support/qt_print.h"
#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace collapsibletest {

// A section at the top of a scroll view's column, in a window `size`
// large; the rows it builds are counted.
struct SectionScene
{
    // `content` is taken by value because its `itemBuilder` is overwritten below; a builder passed
    // in by a test would be dropped. The new builder captures `this`, so the scene has to stay at
    // the address where it was built.
    SectionScene(CollapsibleSectionContent content, QSize size = QSize(400, 800))
        : scene(QStringLiteral("entries"))
    {
        auto *scroll = new ScrollView;
        auto *column = new ui::View;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        content.itemBuilder = [this](int index) {
            ++built;
            return new ListItem({.title = RowText::title(QStringLiteral("Node %1").arg(index + 1)), .minHeight = 48});
        };
        section = new SliverCollapsibleSection(std::move(content));
        layout->addWidget(section);
        // The stretch takes the height the section leaves over. Without it the layout could give
        // that height to the section, and the tests that compare its height with the header's
        // would mean nothing.
        layout->addStretch(1);
        scroll->setWidget(column);
        scene.mount(scroll, size);
    }

    // The point is in the header's own coordinates, near its left end.
    void click() { QTest::mouseClick(section->header(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20)); }
    void advance(int ms) { scene.clock().advance(std::chrono::milliseconds(ms)); }

    // Declared before `motion` because members are built in order: the scene turns motion off
    // first, then the scope turns it on. Both are done before the constructor's body mounts the
    // section, and they are undone in reverse.
    ScreenScene scene;
    // Motion on for the test's own length (the scene turns it off).
    ui::MotionScope motion{false};
    SliverCollapsibleSection *section = nullptr;
    // Counts builder calls over the whole life of the scene and never goes down, unlike
    // `builtRowCount()`, which tells how many rows exist now.
    int built = 0;
};

} // namespace collapsibletest

using namespace collapsibletest;

TEST(CollapsibleSection, UnfoldingRowsAndTheirFade)
{
    // With the 48-pixel rows used in the scene, 800 / 48 = 16.7, so 17 rows cover the height. A
    // shorter section is limited by its own count.
    EXPECT_EQ(collapsible::unfoldingCount(100, 800), 17);
    EXPECT_EQ(collapsible::unfoldingCount(5, 800), 5);
    EXPECT_EQ(collapsible::unfoldingCount(0, 800), 0);
    EXPECT_DOUBLE_EQ(collapsible::halfOf(100, 800), 6.25);
    // Three rows all fit, so the half is simply 3 / 2.
    EXPECT_DOUBLE_EQ(collapsible::halfOf(3, 800), 1.5);

    // The size at which each row starts to appear: the middle first.
    std::vector<std::pair<double, int>> starts;
    // Steps the size by a thousandth until the row is no longer fully transparent. The `size < 1`
    // bound ends the search even for a row that never appears.
    for (int i = 0; i < 17; ++i) {
        double size = 0;
        while (collapsible::unfoldingEntry(i, 6.25, size).opacity <= 0 && size < 1)
            size += 0.001;
        starts.emplace_back(size, i);
    }
    std::sort(starts.begin(), starts.end());
    // The order follows the distance of each row's middle, index + 0.5, from the half of 6.25: row
    // 6 is 0.25 away, row 5 is 0.75, row 7 is 1.25 and row 4 is 1.75.
    EXPECT_EQ(starts[0].second, 6);
    EXPECT_EQ(starts[1].second, 5);
    EXPECT_EQ(starts[2].second, 7);
    EXPECT_EQ(starts[3].second, 4);

    struct Case
    {
        const char *name;
        int index;
        double half;
        double size;
        double opacity;
        double offset;
    };
    // The offsets are in row heights and agree with -(index + 0.5) * (1 - size). Row 3 at size 0
    // gives -3.5, and row 0 at 0.45 gives -0.5 * 0.55 = -0.275.
    const Case cases[] = {
        {"folded rows sit half a row and more above", 0, 6.25, 0, 0, -0.5},
        {"the fourth row starts three and a half rows up", 3, 6.25, 0, 0, -3.5},
        {"open rows are in place and opaque", 9, 6.25, 1, 1, 0},
        {"a lone row is half in at a quarter", 0, 0.5, 0.25, 0.5, -0.375},
        {"a lone row is in by half the way", 0, 0.5, 0.5, 1, -0.25},
        {"an outer row waits for the second half", 0, 6.25, 0.45, 0, -0.275},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const collapsible::UnfoldingEntry entry = collapsible::unfoldingEntry(c.index, c.half, c.size);
        EXPECT_NEAR(entry.opacity, c.opacity, 1e-9);
        EXPECT_NEAR(entry.offset, c.offset, 1e-9);
    }
}

TEST(CollapsibleSection, ANonCollapsibleSectionIsOpenAtOnceAndIgnoresClicks)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 3, .collapsible = false});
    EXPECT_TRUE(s.section->isOpen());
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    EXPECT_FALSE(s.section->isAnimating());
    EXPECT_EQ(s.section->builtRowCount(), 3);
    const int height = s.section->height();
    s.click();
    s.advance(300);
    // The section is open and yet not expanded: the ignored click must not be remembered as the
    // user's choice either.
    EXPECT_FALSE(s.section->isExpanded());
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    EXPECT_EQ(s.section->height(), height);
}

TEST(CollapsibleSection, OneClickUnfoldsIn240MsAndASecondFoldsBackFromThere)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 5});
    EXPECT_FALSE(s.section->isOpen());
    EXPECT_EQ(s.section->builtRowCount(), 0);
    EXPECT_EQ(s.section->height(), s.section->header()->height());
    EXPECT_DOUBLE_EQ(s.section->turns(), -0.25) << "folded, the chevron points to the end";

    s.click();
    EXPECT_TRUE(s.section->isExpanded());
    s.advance(120);
    EXPECT_TRUE(s.section->isAnimating());
    const double halfway = s.section->sizeValue();
    EXPECT_GT(halfway, 0.5) << "ease-out: past half at half the time";
    EXPECT_LT(halfway, 1);
    // The run starts at the first frame after the click.
    s.advance(160);
    EXPECT_FALSE(s.section->isAnimating());
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    EXPECT_DOUBLE_EQ(s.section->turns(), 0);
    EXPECT_EQ(s.section->builtRowCount(), 5);

    s.click();
    s.advance(50);
    const double folding = s.section->sizeValue();
    EXPECT_LT(folding, 1);
    s.click();
    // The new run needs a frame to start from before it can move, so the wait is longer than a
    // single 16 ms step.
    s.advance(34);
    EXPECT_GT(s.section->sizeValue(), folding) << "the second click turns back from where it was";
    s.advance(240);
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    EXPECT_TRUE(s.section->isOpen());
}

TEST(CollapsibleSection, AtMostTheRowsThatFitTheScreenExistWhileItMoves)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 100}, QSize(400, 800));
    s.click();
    int most = 0;
    // Fifteen steps of 16 ms make 240 ms. Rows are sampled only while the section moves, because
    // once open it picks its rows by another rule.
    for (int t = 0; t < 240; t += 16) {
        s.advance(16);
        if (s.section->isAnimating())
            most = std::max(most, s.section->builtRowCount());
    }
    EXPECT_EQ(most, 17);
    // `built` sums up all calls, so this also fails if rows are thrown away and built again from
    // frame to frame.
    EXPECT_LE(s.built, 17) << "no more rows are built than those 17 while unfolding";
    s.advance(100);
    ASSERT_FALSE(s.section->isAnimating());
    EXPECT_GT(s.section->builtRowCount(), 10);
    EXPECT_LT(s.section->builtRowCount(), 40) << "the open section builds only the rows near the view";
}

TEST(CollapsibleSection, AnEmptySectionShowsItsCountAndNoBody)
{
    SectionScene s({.title = QStringLiteral("Empty"), .count = 0});
    EXPECT_EQ(s.section->headerText(), QStringLiteral("Empty (0)"));
    s.click();
    s.advance(300);
    EXPECT_TRUE(s.section->isOpen());
    EXPECT_EQ(s.section->builtRowCount(), 0);
    EXPECT_EQ(s.section->height(), s.section->header()->height());
}

TEST(CollapsibleSection, TurningCollapsibleOffWhileFoldedUnfoldsIt)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 4});
    // Without a second argument the change is animated; 100 ms falls inside the 240 ms run.
    s.section->setCollapsible(false);
    s.advance(100);
    EXPECT_TRUE(s.section->isAnimating()) << "a search opens the section with the animation";
    s.advance(200);
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    s.section->setCollapsible(true);
    s.advance(300);
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 0) << "back to folded: the user had not opened it";

    s.click();
    s.advance(300);
    // No frame passes between the two calls, so the section must come back to the remembered click
    // and not to whatever size a half-started run left.
    s.section->setCollapsible(false);
    s.section->setCollapsible(true);
    s.advance(300);
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1) << "opened by the user, it stays open";
}

// A screen restoring a search opens and folds the section without motion:
// the rows are there (or gone) at once, before any frame.
TEST(CollapsibleSection, AnInstantChangeOfCollapsibleSettlesAtOnce)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 4});
    s.section->setCollapsible(false, ui::Anim::instant);
    EXPECT_FALSE(s.section->isAnimating());
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 1);
    EXPECT_EQ(s.section->builtRowCount(), 4);
    s.section->setCollapsible(true, ui::Anim::instant);
    EXPECT_FALSE(s.section->isAnimating());
    EXPECT_DOUBLE_EQ(s.section->sizeValue(), 0);
    EXPECT_EQ(s.section->builtRowCount(), 0);
    EXPECT_EQ(s.section->height(), s.section->header()->height());
}

TEST(CollapsibleSection, NewContentBuildsTheRowsAgain)
{
    SectionScene s({.title = QStringLiteral("Proxies"), .count = 3, .collapsible = false});
    ASSERT_EQ(s.section->builtRowCount(), 3);
    // The later check uses the difference from this count, so it does not depend on how often the
    // first content called its builder.
    const int built = s.built;
    s.section->setContent({.title = QStringLiteral("Proxies"),
                           .count = 2,
                           .itemBuilder = [&s](int index) {
                               ++s.built;
                               return new ListItem({.title = RowText::title(QStringLiteral("Match %1").arg(index))});
                           },
                           .collapsible = false});
    s.scene.settle();
    EXPECT_EQ(s.section->headerText(), QStringLiteral("Proxies (2)"));
    EXPECT_EQ(s.section->builtRowCount(), 2);
    EXPECT_EQ(s.built, built + 2);
    // Two rows have the indices 0 and 1, so asking for the old third row gives null and not a
    // leftover widget.
    EXPECT_EQ(s.section->rowWidget(2), nullptr);

    // A search ends: the section folds back with the animation.
    s.section->setContent({.title = QStringLiteral("Proxies"), .count = 2, .itemBuilder = [](int) {
                               return new ListItem({.title = RowText::title(QStringLiteral("Row"))});
                           }});
    // The content just set leaves `collapsible` at its default, and nobody clicked this section
    // open, so it has to fold.
    s.advance(60);
    EXPECT_TRUE(s.section->isAnimating());
    s.advance(300);
    EXPECT_FALSE(s.section->isOpen());
    EXPECT_EQ(s.section->builtRowCount(), 0);
}

// A reader hears the header as a button named by the title that tells
// whether the section is folded, and the keyboard folds it as a click does.
TEST(CollapsibleSection, TheHeaderIsAnAccessibleButtonThatTheKeyboardToggles)
{
    SectionScene s({.title = QStringLiteral("Hong Kong"), .count = 2});
    QWidget *header = s.section->header();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(header);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Hong Kong"));
    EXPECT_TRUE(face->state().focusable);
    EXPECT_TRUE(face->state().expandable);
    EXPECT_TRUE(face->state().collapsed);
    EXPECT_FALSE(face->state().expanded);

    int changes = 0;
    KitAccessibility::AssistiveStandIn standIn([&](QAccessibleEvent *event) {
        changes += event->type() == QAccessible::StateChanged && event->object() == header;
    });
    header->setFocus(Qt::TabFocusReason);
    // Space opens the folded section and Return folds it again, so each key is tried from a
    // different state. `face` was fetched once and must report the current state on each pass.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        const bool wasOpen = s.section->isOpen();
        QTest::keyClick(header, key);
        s.advance(300);
        EXPECT_NE(s.section->isOpen(), wasOpen) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(face->state().expanded, s.section->isOpen());
        EXPECT_EQ(face->state().collapsed, !s.section->isOpen());
    }
    EXPECT_EQ(changes, 2) << "each toggle is announced";

    // A section that does not fold reports no folding and takes no press.
    s.section->setCollapsible(false, ui::Anim::instant);
    EXPECT_FALSE(face->state().expandable);
    EXPECT_TRUE(face->state().disabled);
}
