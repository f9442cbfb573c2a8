/*
 * Checks a per-window layer of widgets that stays above the navigator's pages, modal routes and
 * later children of the window. The fixture shows a real window with a page-sized button, and the
 * tests insert coloured entries at known places. Stacking is read from the pixels of a grabbed
 * image, pointer handling from clicks sent to the window, and lifetime from guarded pointers that
 * become null.
 */
#include "platform/ui/route/window_overlay.h"

#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace windowoverlaytest {

// Makes a widget paint one flat colour, so that a single pixel tells which widget is on top.
// Without auto fill, a plain child widget would let its parent show through. Returns the same
// widget so that calls can be nested.
QWidget *filled(QWidget *widget, QColor colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    return widget;
}

// A route that lets the routes below show through, as a dialog's does.
class ModalRoute final : public ui::PageRoute
{
public:
    using PageRoute::PageRoute;
    [[nodiscard]] bool opaque() const override { return false; }
};

// A window with a navigator over its whole area, a pushed page that is one
// big button, and a modal route whose page covers the left half.
class WindowOverlayTest : public ::testing::Test
{
protected:
    WindowOverlayTest()
    {
        window.resize(400, 300);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        navigator->add(std::make_unique<ui::PageRoute>(filled(new QWidget, Qt::white)));
        auto *page = filled(new QWidget, Qt::green);
        pageButton = new QPushButton(page);
        pageButton->setGeometry(0, 0, 400, 300);
        QObject::connect(pageButton, &QPushButton::clicked, pageButton, [this] { ++pageClicks; });
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        runPosted();
    }

    QWidget *entry(QColor colour, QRect geometry)
    {
        auto *made = filled(new QWidget, colour);
        made->setGeometry(geometry);
        return made;
    }
    QColor pixel(QPoint at) { return window.grab().toImage().pixelColor(at); }
    // Sent to the native window and not to a chosen widget, so Qt's own hit testing decides who
    // gets it. This needs the window to be shown, as the constructor makes sure.
    void click(QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); }

    QWidget window;
    ui::Navigator *navigator = nullptr;
    QPushButton *pageButton = nullptr;
    int pageClicks = 0;
};

TEST_F(WindowOverlayTest, AnEntryDrawsAbovePushedPagesAndModalRoutes)
{
    ui::WindowOverlay &overlay = ui::WindowOverlay::of(pageButton);
    // Any widget in the window leads to the same overlay, here a button deep in a page and then
    // the navigator.
    EXPECT_EQ(overlay.window(), &window);
    EXPECT_EQ(ui::WindowOverlay::find(navigator), &overlay);
    QWidget *blue = overlay.insert(entry(Qt::blue, QRect(20, 20, 100, 50)));
    // Pushed after the entry, with a page that covers it.
    auto *modal = filled(new QWidget, Qt::red);
    navigator->pushRoute(std::make_unique<ModalRoute>(modal));
    runPosted();
    ASSERT_TRUE(modal->isVisible());
    EXPECT_EQ(pixel({60, 40}), QColor(Qt::blue));
    // Painting and hit testing must agree: the entry is also the widget found under that point.
    EXPECT_EQ(window.childAt(60, 40), blue);
    EXPECT_EQ(pixel({200, 200}), QColor(Qt::red));
    // A widget added to the window later goes under the entries too.
    auto *late = filled(new QWidget(&window), Qt::yellow);
    late->setGeometry(0, 0, 400, 300);
    late->show();
    // Raising would put this widget above its siblings, yet the entry has to keep its place over
    // it.
    late->raise();
    EXPECT_EQ(pixel({60, 40}), QColor(Qt::blue));
    EXPECT_EQ(pixel({200, 200}), QColor(Qt::yellow));
}

TEST_F(WindowOverlayTest, EntriesStackInInsertionOrderAndStayOnTopEntriesAboveThemAll)
{
    ui::WindowOverlay &overlay = ui::WindowOverlay::of(&window);
    QWidget *notice = overlay.insert(entry(Qt::magenta, QRect(0, 0, 200, 40)), nullptr, {.stayOnTop = true});
    QWidget *first = overlay.insert(entry(Qt::blue, QRect(0, 0, 100, 100)));
    QWidget *second = overlay.insert(entry(Qt::cyan, QRect(50, 0, 100, 100)));
    // The list runs from bottom to top, so the notice comes last although it was inserted first.
    // The three points tell the layers apart: at y 20 the notice covers the others; at (75, 60),
    // below the notice, first and second overlap and the later one wins; at (20, 60) there is just
    // first.
    EXPECT_EQ(overlay.entries(), (std::vector<QWidget *>{first, second, notice}));
    EXPECT_EQ(pixel({20, 20}), QColor(Qt::magenta));
    EXPECT_EQ(pixel({75, 60}), QColor(Qt::cyan));
    EXPECT_EQ(pixel({20, 60}), QColor(Qt::blue));
}

TEST_F(WindowOverlayTest, ThePointerReachesThePageOutsideTheEntries)
{
    ui::WindowOverlay &overlay = ui::WindowOverlay::of(&window);
    int entryClicks = 0;
    auto *button = new QPushButton;
    button->setGeometry(20, 20, 100, 50);
    QObject::connect(button, &QPushButton::clicked, button, [&entryClicks] { ++entryClicks; });
    overlay.insert(button);
    overlay.insert(entry(Qt::blue, QRect(200, 200, 100, 50)), nullptr, {.takesPointer = false});

    click({300, 100});
    EXPECT_EQ(pageClicks, 1);
    click({60, 40});
    EXPECT_EQ(entryClicks, 1);
    EXPECT_EQ(pageClicks, 1);
    // This point lies inside the blue entry, which covers x 200 to 299 and y 200 to 249. As it
    // takes no pointer input, the click reaches the page button beneath.
    click({250, 220});
    EXPECT_EQ(pageClicks, 2);
}

TEST_F(WindowOverlayTest, EntriesGoWithTheirOwner)
{
    ui::WindowOverlay &overlay = ui::WindowOverlay::of(&window);
    auto owner = std::make_unique<QObject>();
    // The owner is a plain QObject that is not the entry's parent widget; its end alone must take
    // the entry away.
    QPointer<QWidget> owned = overlay.insert(entry(Qt::blue, QRect(0, 0, 50, 50)), owner.get());
    QPointer<QWidget> removed = overlay.insert(entry(Qt::cyan, QRect(0, 0, 50, 50)));
    overlay.remove(removed);
    // Null without the event loop having run, so remove deletes the entry at once. The same holds
    // for the owner's entry after the reset below.
    EXPECT_TRUE(removed.isNull());
    ASSERT_EQ(overlay.entries().size(), 1U);
    owner.reset();
    EXPECT_TRUE(owned.isNull());
    EXPECT_TRUE(overlay.entries().empty());
}

} // namespace windowoverlaytest
