/*
 * Compares pictures of the grid with stored images, in two widths and two brightnesses, for three
 * states: edit mode, a card lifted mid-drag, and an added card in flight. A Page holds the cards,
 * a Shot gives the size, column count and file name, and the scene mounts the page and takes the
 * picture. The first two states go through the scene's own check; the flight steps its clock by
 * hand and grabs the window itself.
 */
#include "app/widgets/grid/super_grid.h"
#include "app/widgets/grid/super_grid_flight.h"

#include "platform/ui/controls/view.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/grid/super_grid_test_cards.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace supergridscreenstest {

// The dashboard's cards on its page: a wide grid of four columns, a narrow
// one of two, 16 px apart and 16 px from the page's edges.
class Page final : public ui::View
{
public:
    explicit Page(int columns)
        : grid(new SuperGrid(this))
    {
        grid->setCrossAxisCount(columns);
        grid->setSpacing(16);
        std::vector<GridItem> items;
        // With four columns the first three cards fill one row, 2 + 1 + 1, and the last two the
        // next. With two columns the wide cards take a row each, and Memory and Connections share
        // one. The titles serve as keys too.
        const struct
        {
            const char *title;
            int span;
            int height;
        } cards[] = {
            {"Traffic", 2, 120}, {"Memory", 1, 120}, {"Connections", 1, 120},
            {"Network", 2, 88},  {"Profile", 2, 88},
        };
        for (const auto &card : cards)
            items.push_back(GridItem{supergridcards::card(card.title, card.height), card.title, card.span});
        grid->setItems(std::move(items));
    }

    SuperGrid *grid;

protected:
    // The grid's height follows from its width, so both are set together on each resize.
    void resizeEvent(QResizeEvent *) override { grid->setGeometry(16, 8, width() - 24, grid->heightForWidth(width() - 24)); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

struct Shot
{
    int width;
    colour::Brightness brightness;

    // Gives names such as "edit-400-dark"; a light one has no suffix. The names pick the stored
    // images, so changing the pattern means renaming those.
    [[nodiscard]] QString name(const char *what) const
    {
        return QString("%1-%2%3").arg(what).arg(width).arg(brightness == colour::Brightness::dark ? "-dark" : "");
    }
    [[nodiscard]] QSize size() const { return width < 600 ? QSize(400, 620) : QSize(1000, 380); }
    [[nodiscard]] int columns() const { return width < 600 ? 2 : 4; }
};

const Shot kShots[] = {
    {400, colour::Brightness::light},
    {400, colour::Brightness::dark},
    {1000, colour::Brightness::light},
    {1000, colour::Brightness::dark},
};

// Follows Qt's rules for mouse events: a move names no button but lists the left one as held, and
// a release names it but no longer lists it. The event goes straight to the target, as if it held
// the mouse, even when the point is outside it.
void mouseAt(QWidget *target, QEvent::Type type, QPointF global)
{
    const QPointF at = target->mapFromGlobal(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(SuperGridScreens, EditModeAtOneShakeFrameWithBadges)
{
    for (const Shot &shot : kShots) {
        ScreenScene scene("super_grid", {.brightness = shot.brightness});
        auto *page = scene.mount(new Page(shot.columns()), shot.size());
        page->grid->setEditing(true);
        scene.expectLooksLike(shot.name("edit"));
    }
}

TEST(SuperGridScreens, ACardLiftedMidDragOverAnother)
{
    for (const Shot &shot : kShots) {
        ScreenScene scene("super_grid", {.brightness = shot.brightness});
        auto *page = scene.mount(new Page(shot.columns()), shot.size());
        page->grid->setEditing(true);
        scene.settle();
        QWidget *memory = page->grid->slotOf("Memory");
        const QPointF start = memory->mapToGlobal(QPointF(40, 40));
        // A press, a short move and a long one make up the drag. The points stay relative to the
        // press, in global coordinates, so the card's own movement does not shift them.
        mouseAt(memory, QEvent::MouseButtonPress, start);
        mouseAt(memory, QEvent::MouseMove, start + QPointF(2, 2));
        mouseAt(memory, QEvent::MouseMove, start + QPointF(memory->width() * 0.6, 36));
        // Makes sure the drag really began; otherwise the picture would only show the grid at
        // rest.
        ASSERT_TRUE(page->grid->liftedView());
        scene.expectLooksLike(shot.name("lifted"));
        // Ends the drag after the picture is taken, so the scene is not torn down in the middle of
        // it.
        mouseAt(memory, QEvent::MouseButtonRelease, start + QPointF(memory->width() * 0.6, 36));
    }
}

TEST(SuperGridScreens, AnAddedCardHalfwayInItsFlight)
{
    for (const Shot &shot : kShots) {
        ScreenScene scene("super_grid", {.brightness = shot.brightness});
        auto *page = scene.mount(new Page(shot.columns()), shot.size());
        scene.settle();
        // With motion reduced the card would land at once and there would be no halfway point to
        // catch.
        ui::MotionScope motion(false);
        // From where the add sheet showed the card, at the top right.
        const QRectF from(scene.window().mapToGlobal(QPointF(shot.size().width() - 150, 24)), QSizeF(120, 72));
        page->grid->addItem(GridItem{supergridcards::card("Rules", 88), "Rules", 1}, from);
        supergrid::Flight *flight = nullptr;
        // Steps one millisecond at a time to the first frame at or past half progress, and gives
        // up after 2000. The flight is looked up again on each step, since it may not exist yet at
        // the start and could end in between.
        for (int ms = 0; ms < 2000 && !(flight && flight->progress() >= 0.5); ++ms) {
            scene.clock().advance(std::chrono::milliseconds(1));
            // Lets the layout that the new card asked for run between ticks.
            QCoreApplication::sendPostedEvents();
            flight = page->grid->flightOf("Rules");
        }
        ASSERT_TRUE(flight);
        ASSERT_GE(flight->progress(), 0.5);
        // The upper bound proves that the loop stopped near the halfway point, so the picture
        // shows the same stage each time.
        ASSERT_LT(flight->progress(), 0.6);
        // Grabs the whole window, because the flying card is drawn on the window's overlay and not
        // in the grid. Format and pixel ratio are fixed before the comparison.
        QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
        image.setDevicePixelRatio(1);
        const GoldenCheck check = checkGolden(image, scene.filesOf(shot.name("flight")));
        EXPECT_TRUE(check.passed) << check.message.toStdString();
    }
}

} // namespace supergridscreenstest
