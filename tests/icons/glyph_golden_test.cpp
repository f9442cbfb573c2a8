/*
 * Compares painted glyphs with stored reference images. GlyphSheet lays out each glyph at three
 * emphases, and expectSheet mounts it in a ScreenScene and captures it in both brightnesses and
 * both reading directions. The selection test instead drives AnimatedGlyph icons with a manual
 * clock, so that each captured frame belongs to a known moment.
 */
#include "app/icons/animated_glyph.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "tests/icons/glyph_fixtures.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"

#include <QEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr int kCell = 40;
constexpr int kIcon = 32;
constexpr int kGap = 12;
constexpr int kMargin = 16;
constexpr int kGroupsPerRow = 3;
// The layout counts on exactly three entries: place() and sizeFor() use a literal 3 for the icons
// in a group.
const QList<double> kEmphases{0, 0.5, 1};

// Glyphs in groups of three icons, at emphasis 0, 0.5 and 1, each on a
// tile, so holes show the tile and not the page. Groups run in the
// reading direction.
class GlyphSheet final : public ui::View
{
public:
    GlyphSheet(QWidget *parent, const QList<Glyph> &glyphs)
        : View(parent)
    {
        // The icons take their 32-pixel size from this theme, as their own options set just the
        // fill.
        new IconTheme(this, {.size = kIcon});
        for (const Glyph &glyph : glyphs) {
            for (const double e : kEmphases)
                _icons.append(new GlyphIcon(this, glyph, {.fill = e}));
        }
    }

    [[nodiscard]] static QSize sizeFor(qsizetype glyphs)
    {
        // Rounds up, so a partly filled row still gets its height: 5 glyphs give (5 + 2) / 3 = 2
        // rows, and a sheet of 416 by 118 pixels.
        const int rows = int((glyphs + kGroupsPerRow - 1) / kGroupsPerRow);
        return {2 * kMargin + kGroupsPerRow * 3 * kCell + (kGroupsPerRow - 1) * kGap,
                2 * kMargin + rows * kCell + (rows - 1) * kGap / 2};
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void changeEvent(QEvent *event) override
    {
        // A change of direction need not change the size, so no resize event can be relied on to
        // mirror the layout.
        if (event->type() == QEvent::LayoutDirectionChange)
            place();
        View::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        for (const QRect &tile : _tiles)
            AppShape::all(8).fill(p, tile, look().color(&colour::ColorScheme::secondaryContainer));
    }

private:
    // Rebuilds the tiles and moves the icons from the current width and direction, so it can run
    // again at any time. Icons are taken in the order they were appended, three to a glyph.
    void place()
    {
        _tiles.clear();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (qsizetype i = 0; i < _icons.size(); ++i) {
            const qsizetype group = i / 3;
            const int column = int(group % kGroupsPerRow) * (3 * kCell + kGap) + int(i % 3) * kCell;
            const int row = int(group / kGroupsPerRow) * (kCell + kGap / 2);
            QRect cell(kMargin + column, kMargin + row, kCell, kCell);
            // QRect::right() is the last pixel inside, hence the extra 1. In a sheet 416 wide, the
            // first cell spans 16 to 55 and moves to 360, which keeps the 16-pixel margin on the
            // right.
            if (rtl)
                cell.moveLeft(width() - cell.right() - 1);
            // The first icon of a group opens its tile. Right to left, the next two cells lie
            // further left, so the tile follows them, from 360 to 320 to 280, and ends up covering
            // all three.
            if (i % 3 == 0)
                _tiles.append(QRect(cell.topLeft(), QSize(3 * kCell, kCell)));
            else if (rtl)
                _tiles.last().moveLeft(cell.left());
            // The centre of an even-sized QRect rounds down, and the added pixel makes up for it:
            // a cell at 16 has its centre at 35, so the icon starts at 20, with 4 pixels on either
            // side.
            _icons[i]->move(cell.center() - QPoint(kIcon / 2, kIcon / 2) + QPoint(1, 1));
        }
    }

    QList<GlyphIcon *> _icons;
    QList<QRect> _tiles;
};

QList<Glyph> glyphsOf(const QList<glyphfixtures::Named> &named)
{
    QList<Glyph> glyphs;
    for (const auto &n : named)
        glyphs.append(n.glyph);
    return glyphs;
}

// Each sheet in light and dark, left-to-right and right-to-left.
void expectSheet(const QString &name, const QList<Glyph> &glyphs)
{
    ScreenScene scene("icons");
    scene.mount(new GlyphSheet(&scene.window(), glyphs), GlyphSheet::sizeFor(glyphs.size()));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Widgets without a direction of their own inherit the window's, so the sheet gets a
        // change event and places its icons again before the captures.
        scene.window().setLayoutDirection(direction);
        const QString suffix = direction == Qt::LeftToRight ? "ltr" : "rtl";
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + "-light-" + suffix);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + "-dark-" + suffix);
    }
}

TEST(GlyphGolden, FrameGlyphs)
{
    expectSheet("frame", glyphsOf(glyphfixtures::frameGlyphs()));
}

TEST(GlyphGolden, EmptyStateArt)
{
    expectSheet("art", glyphsOf(glyphfixtures::artGlyphs()));
}

TEST(GlyphGolden, PlayPauseAndSidebar)
{
    expectSheet("app", {AppGlyphs::playPause(0), AppGlyphs::playPause(0.5), AppGlyphs::playPause(1),
                        AppGlyphs::sidebar(0), AppGlyphs::sidebar(1)});
}

TEST(GlyphGolden, ProvidersSheetGlyphs)
{
    expectSheet("providers", {AppGlyphs::refresh(), AppGlyphs::edit(), AppGlyphs::preview(), AppGlyphs::upload(),
                              AppGlyphs::usagePie()});
}

// Frames of the selection: the sheet runs on a clock of its own, which the
// scene's settling does not move.
TEST(GlyphGolden, SelectionFrames)
{
    ScreenScene scene("icons");
    ui::MotionScope motion(false);
    ui::ManualFrameClock clock(ui::FrameTime(1000));
    ui::FrameTicker frames(clock);

    auto *strip = scene.mount(new ui::View(&scene.window()), QSize(3 * 56 + 16, 72));
    // The scope goes onto the strip before the icons are created, so they find this ticker from
    // the start.
    new ui::FrameTickerScope(strip, &frames);
    new IconTheme(strip, {.size = 40});
    const QList<Glyph> glyphs{glyphsOf(glyphfixtures::artGlyphs())[0], glyphsOf(glyphfixtures::artGlyphs())[6],
                              AppGlyphs::sidebar(1)};
    QList<AnimatedGlyph *> icons;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        auto *icon = new AnimatedGlyph(strip, glyphs[i], false);
        icon->move(16 + int(i) * 56, 16);
        icon->show();
        icons.append(icon);
    }
    // All are selected at the same clock reading, so each capture shows them at the same point of
    // their run.
    for (AnimatedGlyph *icon : icons)
        icon->setSelected(true);
    for (const int ms : {90, 175, 351}) {
        // The listed times are clock readings and advance() takes a step, so the current reading
        // is subtracted: from 90 to 175 the clock moves 85 ms.
        clock.advance(std::chrono::duration_cast<ui::FrameTime>(std::chrono::milliseconds(ms)) - clock.now());
        scene.expectLooksLike(QStringLiteral("selection-%1ms").arg(ms));
    }
}

} // namespace
