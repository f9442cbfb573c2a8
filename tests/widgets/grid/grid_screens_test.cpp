// Golden images of the masonry grid, light and dark: eight columns of mixed
// spans and heights in a 1000-pixel window, three columns in a 400-pixel
// one, and frames of a reorder with one card leaving at 0, 50 and 100 % of
// its motion.

#include "app/widgets/grid/grid.h"
#include "app/widgets/style/grid_style.h"
#include "app/widgets/grid/motion_grid.h"
#include "platform/ui/shapes/app_shape.h"
#include "tests/support/screen_scene.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace gridscreens {

// A stand-in card: a rounded surface of one role with its title.
class SampleCard final : public ui::View
{
public:
    // The roles are kept rather than colours, and paintEvent looks them up each time, so a card
    // follows a change of brightness without being rebuilt.
    SampleCard(QString title, int height, ui::ColorRole fill, ui::ColorRole ink)
        : _title(std::move(title))
        , _height(height)
        , _fill(fill)
        , _ink(ink)
    {
    }

    // The height is the same for every width, so the packing in the images depends only on the
    // numbers in the card lists.
    [[nodiscard]] int heightForWidth(int) const override { return _height; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::AppShape::all(16).path(QRectF(rect())), look().color(_fill));
        painter.setFont(look().textTheme().titleMedium.font(look().textScale()));
        painter.setPen(look().color(_ink));
        painter.drawText(rect().adjusted(16, 14, -16, -14), Qt::AlignLeft | Qt::AlignTop, _title);
    }

private:
    QString _title;
    int _height;
    ui::ColorRole _fill;
    ui::ColorRole _ink;
};

// The page around a grid: the surface, with 16 px around the grid.
class GridPage final : public ui::View
{
public:
    // The grid becomes a child of the page, so Qt deletes it together with the page.
    explicit GridPage(Grid *grid)
        : _grid(grid)
    {
        grid->setParent(this);
    }

protected:
    // No layout is involved: the width left after two margins of 16 is passed on, 968 for a
    // 1000-pixel window and 368 for a 400-pixel one, and the grid finds its own height from it.
    void resizeEvent(QResizeEvent *) override
    {
        _grid->move(16, 16);
        _grid->resizeToWidth(width() - 32);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }

private:
    Grid *_grid;
};

// The key serves both as the item's identity in the grid and as the title painted on the card, so
// it must be unique within one list.
struct Card
{
    const char *key;
    int span;
    int height;
};

GridItem sample(const Card &card, int index)
{
    using S = colour::ColorScheme;
    static const std::pair<ui::ColorRole, ui::ColorRole> looks[] = {
        {&S::primaryContainer, &S::onPrimaryContainer},
        {&S::secondaryContainer, &S::onSecondaryContainer},
        {&S::tertiaryContainer, &S::onTertiaryContainer},
        {&S::surfaceContainerHighest, &S::onSurface},
    };
    // The colours repeat every four cards, so the fifth card looks like the first apart from its
    // title. The index must not be negative.
    const auto &[fill, ink] = looks[index % 4];
    return GridItem{new SampleCard(QString::fromLatin1(card.key), card.height, fill, ink),
                    QString::fromLatin1(card.key), card.span};
}

// The order of the cards is the order of packing, and it also picks the colours. The new cards
// have no parent until a grid takes them.
std::vector<GridItem> samples(const std::vector<Card> &cards)
{
    std::vector<GridItem> items;
    for (std::size_t i = 0; i < cards.size(); ++i)
        items.push_back(sample(cards[i], int(i)));
    return items;
}

// Expects a scene that starts out light and leaves it dark. The same widgets are repainted, so the
// second image also shows that they follow the change.
void expectBothBrightnesses(ScreenScene &scene, const QString &name)
{
    scene.expectLooksLike(name + QStringLiteral("-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + QStringLiteral("-dark"));
}

TEST(GridScreens, GridsOfMixedSpansAndHeights)
{
    struct Case
    {
        const char *name;
        int columns;
        QSize window;
        std::vector<Card> cards;
    };
    // In the eight-column case the columns end at 302, 196, 302 and 242 in pairs, spacing
    // included, when "Requests" arrives. It spans all eight, so it starts at the highest, 302, and
    // the next row at 302 + 110 + 16 = 428. "Services" ends lowest, at 568, which fits the window
    // with its margins.
    const std::vector<Case> cases = {
        {"eight-columns",
         8,
         QSize(1000, 680),
         {{"Speed", 4, 180},
          {"Traffic", 2, 120},
          {"Mode", 2, 90},
          {"Memory", 2, 120},
          {"Outbound IP", 2, 150},
          {"Run time", 2, 90},
          {"Requests", 8, 110},
          {"Services", 3, 140},
          {"Intranet", 3, 90},
          {"Profiles", 2, 120}}},
        {"three-columns",
         3,
         QSize(400, 720),
         {{"Speed", 3, 150},
          {"Traffic", 2, 120},
          {"Mode", 1, 80},
          {"Memory", 1, 110},
          {"Outbound IP", 2, 140},
          {"Run time", 1, 90},
          {"Profiles", 1, 90}}},
    };
    for (const Case &c : cases) {
        ScreenScene scene("grid");
        scene.mount(new GridPage(new Grid(samples(c.cards), c.columns, 16, 16)), c.window);
        expectBothBrightnesses(scene, QString::fromLatin1(c.name));
    }
}

TEST(GridScreens, AReorderWithOneCardLeaving)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        const QString suffix =
            brightness == colour::Brightness::light ? QStringLiteral("-light") : QStringLiteral("-dark");
        // Each brightness gets a scene of its own, because the motion is over after the last frame
        // and has to be played again from the start.
        ScreenScene scene("grid", {.brightness = brightness});
        std::vector<GridItem> items = samples({{"Mode", 1, 110},
                                               {"Memory", 1, 110},
                                               {"Run time", 1, 110},
                                               {"Traffic", 2, 130},
                                               {"Intranet", 1, 130}});
        auto *grid = new MotionGrid(items, 3, 16, 16);
        scene.mount(new GridPage(grid), QSize(400, 440));

        // The third card moves to the front, the last one leaves.
        ui::MotionScope motion(false);
        // The items hold the same widgets and keys as before, so the grid can tell a move from a
        // new card. With a cell pitch of (368 + 16) / 3 = 128, "Run time" goes from x 256 to 0,
        // "Mode" from 0 to 128 and "Memory" from 128 to 256. "Traffic" keeps its place and
        // "Intranet" leaves.
        grid->setItems({items[2], items[0], items[1], items[3]});
        QCoreApplication::sendPostedEvents();
        // Compares the window as it stands at the call. A mismatch is an expectation and not an
        // assertion, so the later frames are still compared.
        const auto frame = [&](const QString &name) {
            QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const GoldenCheck check = checkGolden(image, scene.filesOf(name + suffix));
            EXPECT_TRUE(check.passed) << check.message.toStdString();
        };
        frame(QStringLiteral("reorder-0"));
        // The first frame starts the motion's time.
        scene.clock().advance(scene.clock().interval());
        scene.clock().advance(defaultMotionGrid.duration / 2);
        // Both must hold for the middle image to mean anything: the cards are under way and the
        // leaving card is still drawn.
        ASSERT_TRUE(grid->isMoving());
        ASSERT_EQ(grid->exits().size(), 1U);
        frame(QStringLiteral("reorder-50"));
        // A whole duration on top of the half already run goes well past the end, so rounding to
        // frames cannot leave the motion unfinished.
        scene.clock().advance(defaultMotionGrid.duration);
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(grid->isMoving());
        EXPECT_TRUE(grid->exits().empty());
        frame(QStringLiteral("reorder-100"));
    }
}

} // namespace gridscreens
