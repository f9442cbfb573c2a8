#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/navigation/navigation_sidebar.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/focus/page_focus.h"

#include "tests/widgets/navigation/sidebar_test_support.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace sidebarfocustest {

using sidebartest::destinations;

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The home shell in small: a focus scope under the traversal policy with the
// collapsed sidebar at the start and, beside it, a page scope holding a grid
// of cards (two rows of three) above a footer button outside the page.
struct Home
{
    explicit Home(ScreenScene &scene, bool skipFirstOfSecondRow = false)
    {
        host = kittest::pageIn(Qt::LeftToRight);
        ui::PageFocusScope::markScope(host);
        new ui::PageTraversalPolicy(host);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar = new NavigationSidebar({.destinations = destinations(6)}, [](int) {}, [] {});
        row->addWidget(sidebar);
        auto *area = new QWidget;
        auto *column = new QVBoxLayout(area);
        column->setContentsMargins(16, 180, 16, 16);
        auto *cards = new QWidget;
        auto *grid = new QGridLayout(cards);
        grid->setSpacing(12);
        grid->setContentsMargins(0, 0, 0, 0);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                auto *content = new QWidget;
                content->setMinimumSize(80, 60);
                const bool skip = skipFirstOfSecondRow && r == 1 && c == 0;
                auto *card = new CommonCard({.onPressed = [] {}, .skipTraversal = skip}, content);
                card->setObjectName(QStringLiteral("card-%1-%2").arg(r).arg(c));
                grid->addWidget(card, r, c);
            }
        }
        page = new ui::PageFocusScope(cards);
        column->addWidget(page);
        footer = new Button(ButtonKind::text);
        footer->setLabel("More");
        footer->setOnPressed([] {});
        column->addWidget(footer, 0, Qt::AlignLeft);
        row->addWidget(area, 1);
        scene.mount(host, QSize(560, 480));
        kittest::activate(scene.window());
    }

    [[nodiscard]] QWidget *card(int r, int c) const
    {
        return page->findChild<QWidget *>(QStringLiteral("card-%1-%2").arg(r).arg(c));
    }
    void press(Qt::Key key) const { QTest::keyClick(QApplication::focusWidget(), key); }
    [[nodiscard]] static QWidget *focused() { return QApplication::focusWidget(); }

    kittest::Surface *host;
    NavigationSidebar *sidebar;
    ui::PageFocusScope *page;
    Button *footer;
};

TEST(SidebarFocus, LeftFromThePageEdgeLandsOnTheRowBesideIt)
{
    ScreenScene scene("sidebar");
    Home home(scene);
    for (const int r : {0, 1}) {
        SCOPED_TRACE(r);
        QWidget *card = home.card(r, 0);
        card->setFocus(Qt::TabFocusReason);
        home.press(Qt::Key_Left);
        auto *row = dynamic_cast<SidebarButton *>(Home::focused());
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(home.sidebar->pane()->destinationButtons().contains(row));
        // The row overlaps the card's height, and its centre is the nearest
        // of all rows to the card's.
        const QRect from = globalRect(card);
        const QRect to = globalRect(row);
        EXPECT_TRUE(to.bottom() >= from.top() && to.top() <= from.bottom());
        for (SidebarButton *other : home.sidebar->pane()->destinationButtons()) {
            EXPECT_LE(std::abs(to.center().y() - from.center().y()),
                      std::abs(globalRect(other).center().y() - from.center().y()));
        }
        EXPECT_TRUE(row->state().focusVisible);

        // Right goes back into the page, to the card in the band.
        home.press(Qt::Key_Right);
        EXPECT_EQ(Home::focused(), card);
    }
    // Inside the page, Left steps to the card beside, not to the sidebar.
    home.card(1, 2)->setFocus(Qt::TabFocusReason);
    home.press(Qt::Key_Left);
    EXPECT_EQ(Home::focused(), home.card(1, 1));
}

TEST(SidebarFocus, DownLeavesThePageAndUpStaysWithoutABand)
{
    ScreenScene scene("sidebar");
    Home home(scene);
    home.card(1, 0)->setFocus(Qt::TabFocusReason);
    home.press(Qt::Key_Down);
    EXPECT_EQ(Home::focused(), home.footer);
    home.card(0, 2)->setFocus(Qt::TabFocusReason);
    home.press(Qt::Key_Up);
    EXPECT_EQ(Home::focused(), home.card(0, 2));
}

TEST(SidebarFocus, SkippedCardsAreStepsOfNeitherTabNorArrows)
{
    ScreenScene scene("sidebar");
    Home home(scene, /*skipFirstOfSecondRow*/ true);
    home.card(1, 1)->setFocus(Qt::TabFocusReason);
    home.press(Qt::Key_Left);
    // Not the marked card beside it: the one across the row above.
    EXPECT_EQ(Home::focused(), home.card(0, 0));
}

TEST(SidebarFocus, TabPastTheLastCardContinuesOutsideThePage)
{
    ScreenScene scene("sidebar");
    Home home(scene);
    home.card(1, 2)->setFocus(Qt::TabFocusReason);
    home.press(Qt::Key_Tab);
    EXPECT_EQ(Home::focused(), home.footer);
}

TEST(SidebarFocus, ARowScrolledOutOfTheRailIsRevealedAtItsStart)
{
    ScreenScene scene("sidebar");
    auto *host = kittest::pageIn(Qt::LeftToRight);
    ui::PageFocusScope::markScope(host);
    new ui::PageTraversalPolicy(host);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto *sidebar = new NavigationSidebar({.destinations = destinations(10)}, [](int) {}, [] {});
    row->addWidget(sidebar);
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(16, 20, 16, 16);
    auto *top = new Button(ButtonKind::text);
    top->setLabel("Top");
    top->setOnPressed([] {});
    top->setFixedHeight(40);
    column->addWidget(new ui::PageFocusScope(top), 0, Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(area, 1);
    scene.mount(host, QSize(400, 300));
    kittest::activate(scene.window());

    // Three rows scrolled away above the rail's view, which starts at y 56.
    QScrollBar *bar = sidebar->pane()->scrollView()->verticalScrollBar();
    bar->setValue(132);
    scene.settle();
    top->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(globalRect(top).top() - globalRect(host).top(), 20);
    QTest::keyClick(top, Qt::Key_Left);
    // Row 2 (content 88..132) shared the most of the band and lay above the
    // view: it is scrolled to the view's top.
    EXPECT_EQ(Home::focused(), sidebar->pane()->destinationButtons()[2]);
    EXPECT_EQ(bar->value(), 88);
    EXPECT_EQ(globalRect(Home::focused()).top(), globalRect(sidebar->pane()->scrollView()->viewport()).top());
}

} // namespace sidebarfocustest
