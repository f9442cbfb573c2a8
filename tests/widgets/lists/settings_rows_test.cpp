/*
 * Builds list sections from flat rows and card rows, shows them in a test scene and checks their
 * layout, separator lines, corners and response to input. The usual path is flatRow or cardRow,
 * then generateSection or generateSectionV3 to group the rows, pageOf to stack the result, and
 * scene.mount to put it in a window. What lineShown reports dates from the last paint, so a test
 * renders after a change before it asks about lines. Clicks go either straight to a widget or
 * through the window, where the hit test picks the receiver.
 */
#include "app/screen_support/page_scopes.h"
#include "app/widgets/style/list_row_style.h"
#include "app/widgets/boxes/activate_box.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/row_separator.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/cards/setting.h"
#include "app/widgets/lists/sortable.h"
#include "platform/ui/focus/focus_highlight.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace listtest {

// The row keeps the raw pointer, so the counter must outlive it; with null a tap counts nothing.
ListTile *flatRow(const QString &title, int *taps = nullptr)
{
    return new ListTile({.title = RowText::title(title), .onTap = [taps] {
                             if (taps)
                                 ++*taps;
                         }});
}

// A surface holding the widgets one below another, as a page's list does.
QWidget *pageOf(const QList<QWidget *> &widgets, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    auto *page = kittest::pageIn(direction);
    auto *column = new QVBoxLayout(page);
    // Without margins or spacing the widgets touch, so a row's line borders directly on the next
    // row.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *w : widgets)
        column->addWidget(w);
    // The stretch takes the spare height, which would otherwise be shared out among the rows.
    column->addStretch(1);
    return page;
}

// A click where the window's hit test puts it, as a user's is.
void clickAt(QWidget &window, QWidget *target, QPoint local = {})
{
    // QPoint's isNull is true for (0, 0), so the top left corner cannot be asked for: it means the
    // centre, like leaving the argument out.
    const QPoint at = target->mapTo(&window, local.isNull() ? target->rect().center() : local);
    // Sent to the window and not to the target, so a widget on top, or one that lets the mouse
    // through, affects who gets the click.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

// Whether the row's line was drawn at the last render.
bool lineShown(const QWidget *host)
{
    // The overhang has a value when the last paint drew a line, so without a render since a change
    // the answer is out of date.
    return RowSeparator::of(host)->lastPaintedOverhang().has_value();
}

// Keys put the toolkit back into its traditional focus mode.
void backToKeys(QWidget *target)
{
    // Shift alone types nothing and, unlike Tab, moves no focus, so just the highlight mode
    // changes.
    QTest::keyClick(target, Qt::Key_Shift);
    ASSERT_TRUE(ui::FocusHighlight::instance().showsFocus());
}

TEST(ListSections, FlatSectionsHaveNoHeaderWithoutRowsAndNoLineUnderTheLastRow)
{
    EXPECT_TRUE(generateSection({}, QStringLiteral("General")).isEmpty());

    ScreenScene scene("lists");
    const QList<QWidget *> section =
        generateSection({flatRow("One"), flatRow("Two"), flatRow("Three")}, QStringLiteral("General"));
    // The header comes first and the rows follow, which puts the rows at 1 to 3 in the checks
    // below.
    ASSERT_EQ(section.size(), 4);
    ASSERT_NE(dynamic_cast<ListHeader *>(section[0]), nullptr);
    scene.mount(pageOf(section), QSize(360, 300));
    (void)scene.render();
    EXPECT_TRUE(lineShown(section[1]));
    EXPECT_TRUE(lineShown(section[2]));
    EXPECT_FALSE(RowSeparator::of(section[3])->isSeparated());
    EXPECT_FALSE(lineShown(section[3]));
}

TEST(ListSections, TheFirstFlatSectionHasTheSmallerTopGapWhichGrowsWithTheTextScale)
{
    struct Case
    {
        double textScale;
        double firstTop;
    };
    // The gap grows less than the text: at scale 1.4 it is 8 * 1.2 = 9.6, not 11.2.
    for (const Case c : {Case{1.0, 8.0}, Case{1.4, 8 * 1.2}}) {
        ScreenScene scene("lists", {.textScale = c.textScale});
        const QList<QWidget *> first = generateSection({flatRow("A")}, QStringLiteral("First"), true);
        const QList<QWidget *> other = generateSection({flatRow("B")}, QStringLiteral("Other"));
        const QMarginsF firstPadding = static_cast<ListHeader *>(first[0])->effectivePadding();
        const QMarginsF otherPadding = static_cast<ListHeader *>(other[0])->effectivePadding();
        EXPECT_NEAR(firstPadding.top(), c.firstTop, 1e-9) << c.textScale;
        EXPECT_EQ(otherPadding, QMarginsF(16, 24, 16, 8)) << c.textScale;
        // With the first header's top replaced by 24 the paddings must match, so the top is the
        // one side that differs.
        EXPECT_EQ(QMarginsF(firstPadding.left(), 24, firstPadding.right(), firstPadding.bottom()), otherPadding);
        // These widgets were never mounted, so no parent frees them and the test has to.
        qDeleteAll(first);
        qDeleteAll(other);
    }
}

TEST(ListSections, AHeaderGapsItsActionsOnlyAndCutsALongTitleAfterTwoLines)
{
    ScreenScene scene("lists");
    auto *bare = new ListHeader(QStringLiteral("Short"));
    auto *withAction = new ListHeader(QStringLiteral("Short"), {new QWidget});
    auto *longTitle = new ListHeader(QStringLiteral("A section title long enough to need more than two lines of this "
                                                    "narrow page, so that its end is cut with an ellipsis"));
    // A width of 200 forces the long title past two lines, while the height plays no part in the
    // cut.
    scene.mount(pageOf({bare, withAction, longTitle}), QSize(200, 300));
    EXPECT_EQ(bare->titleGap(), 0);
    EXPECT_EQ(withAction->titleGap(), 12);
    EXPECT_EQ(longTitle->titleText()->block().lineCount(), 2);
    EXPECT_TRUE(longTitle->titleText()->block().isCut());
    EXPECT_TRUE(longTitle->titleText()->block().shownText().endsWith(QChar(0x2026)));
}

// Counts descendants at any depth but not the root itself. The cast also finds classes without
// Q_OBJECT, which findChildren<W>() cannot pick out, and it counts subclasses of W.
template <class W>
int countOf(const QWidget *root)
{
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    return int(std::count_if(all.begin(), all.end(), [](QWidget *w) { return dynamic_cast<W *>(w) != nullptr; }));
}

TEST(ListSections, GroupedSectionsGiveEachRowItsPlace)
{
    struct Case
    {
        int rows;
        QList<ItemPosition> positions;
    };
    // A lone row is both start and end; in longer sections the rows between the first and the last
    // are all middle, so four rows have two of them.
    const Case cases[] = {
        {1, {ItemPosition::startAndEnd}},
        {3, {ItemPosition::start, ItemPosition::middle, ItemPosition::end}},
        {4, {ItemPosition::start, ItemPosition::middle, ItemPosition::middle, ItemPosition::end}},
    };
    for (const Case &c : cases) {
        QList<QWidget *> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append(new QWidget);
        // The section is not mounted in a scene here, so the pointer frees it after each round.
        std::unique_ptr<ui::View> section(generateSectionV3(rows, QStringLiteral("Title"), QStringLiteral("Note")));
        for (int i = 0; i < c.rows; ++i) {
            // The place is not stored in the plain row; it is looked up from the scope the section
            // put around it.
            const ItemPositionProvider *scope = ItemPositionProvider::nearest(rows[i]);
            ASSERT_NE(scope, nullptr);
            EXPECT_EQ(scope->position(), c.positions[i]) << c.rows << " rows, row " << i;
        }
        EXPECT_EQ(countOf<ListHeader>(section.get()), 1);
        EXPECT_EQ(countOf<ListFooter>(section.get()), 1);
    }
    // Without rows the title and the note are dropped too, leaving a view with no children at all.
    std::unique_ptr<ui::View> empty(generateSectionV3({}, QStringLiteral("Title"), QStringLiteral("Note")));
    EXPECT_TRUE(empty->findChildren<QWidget *>().isEmpty());
}

TEST(RowSeparators, PressAndKeyboardFocusHideTheLinesAroundARowHoverDoesNot)
{
    ScreenScene scene("lists");
    const QList<QWidget *> section =
        generateSection({flatRow("One"), flatRow("Two"), flatRow("Three")}, QStringLiteral("General"));
    scene.mount(pageOf(section), QSize(360, 300));
    // Qt gives keyboard focus to widgets in the active window, so the focus steps below depend on
    // this.
    kittest::activate(scene.window());
    auto *middle = static_cast<SeparatedListRow *>(section[2]);
    QWidget *tile = middle->row();
    // Renders first, so each pair shows the current state: the line above the middle row, which
    // the first row draws, then the middle row's own line.
    const auto shown = [&] {
        (void)scene.render();
        return std::pair(lineShown(section[1]), lineShown(section[2]));
    };
    ASSERT_EQ(shown(), std::pair(true, true));

    QTest::mouseMove(tile);
    EXPECT_TRUE(middle->states()->value().hovered());
    EXPECT_EQ(shown(), std::pair(true, true)) << "hover hides nothing";

    // The button stays down until the release below, so the lines are checked during the press.
    QTest::mousePress(tile, Qt::LeftButton);
    EXPECT_EQ(shown(), std::pair(false, false)) << "pressed: its line and the one above";
    QTest::mouseRelease(tile, Qt::LeftButton);
    EXPECT_EQ(shown(), std::pair(true, true));

    backToKeys(tile);
    // Setting focus on a widget that already has it does nothing in Qt, so it is cleared first to
    // make the next call a real change with the Tab reason.
    tile->clearFocus();
    tile->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(shown(), std::pair(false, false)) << "keyboard focus with focus shown";

    // After touch input focus is not shown, so the lines stay.
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    // The touch lands near the lower left of the page and the tile keeps its focus; what changes
    // is the highlight mode.
    QTest::touchEvent(&scene.window(), touchScreen.get()).press(0, QPoint(5, 250));
    QTest::touchEvent(&scene.window(), touchScreen.get()).release(0, QPoint(5, 250));
    EXPECT_EQ(ui::FocusHighlight::instance().mode(), ui::FocusHighlightMode::touch);
    EXPECT_TRUE(middle->states()->value().focused());
    EXPECT_EQ(shown(), std::pair(true, true));
    // Focus was never lost, so the return to key mode alone hides the lines again.
    backToKeys(tile);
    EXPECT_EQ(shown(), std::pair(false, false));
}

// The title argument replaces any title in the options, and a row without a tap handler gets an
// empty one, so that rows compared with each other are equally enabled.
DecorationListItem *cardRow(const QString &title, DecorationListItemOptions options = {})
{
    options.title = RowText::title(title);
    if (!options.onTap)
        options.onTap = [] {};
    return new DecorationListItem(options);
}

TEST(RowSeparators, SelectedAndInvalidCardRowsShowNoLineOnEitherSide)
{
    // The second row is selected in the first round and invalid in the second, never both, so each
    // state has to hide the lines by itself.
    for (const bool selected : {true, false}) {
        ScreenScene scene("lists");
        QList<QWidget *> rows{cardRow("One"), cardRow("Two", {.selected = selected, .invalid = !selected}),
                              cardRow("Three"), cardRow("Four")};
        scene.mount(pageOf({generateSectionV3(rows)}), QSize(360, 320));
        (void)scene.render();
        // A row draws the line at its own bottom edge, so the one above the second row belongs to
        // the first, which must react to its neighbour's state.
        EXPECT_FALSE(lineShown(rows[0])) << "above the emphasised row";
        EXPECT_FALSE(lineShown(rows[1])) << "under it";
        EXPECT_TRUE(lineShown(rows[2]));
        EXPECT_FALSE(lineShown(rows[3])) << "the section's end";
    }
}

// The number of pixel rows in column `x` of `image` painted in `color`.
int rowsIn(const QImage &image, int x, const QColor &color)
{
    // Here x counts device pixels, as QImage ignores its pixel ratio in pixelColor. The match is
    // exact, so a line smeared over two pixel rows by antialiasing would not count.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

TEST(RowSeparators, TheLineIsAsThickAsTheDevicePixelRatioAsks)
{
    struct Case
    {
        double ratio;
        int devicePixels;
    };
    // The thickness is in logical pixels and comes out as whole device pixels: at 1.5 it is 1 /
    // 1.5, about 0.67, for one pixel, and at 3 it is 2 / 3 for two.
    for (const Case c : {Case{1, 1}, Case{1.5, 1}, Case{2, 2}, Case{3, 2}}) {
        EXPECT_NEAR(RowSeparator::thickness(c.ratio) * c.ratio, c.devicePixels, 1e-9) << c.ratio;
        ScreenScene scene("lists");
        const QList<QWidget *> section = generateSection({flatRow("One"), flatRow("Two")}, QStringLiteral("G"));
        scene.mount(pageOf(section), QSize(200, 200));
        // The image has the row's size in device pixels: at ratio 1.5, 200 by 56 becomes 300 by
        // 84.
        QImage image(QSize(200, 56) * c.ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::white);
        // Painting into an image with its own ratio tests the thickness without a screen of that
        // ratio.
        section[1]->render(&image);
        const QColor line = scene.look().color(&colour::ColorScheme::outlineVariant);
        EXPECT_EQ(rowsIn(image, int(100 * c.ratio), line), c.devicePixels) << c.ratio;
        EXPECT_EQ(image.pixelColor(int(100 * c.ratio), image.height() - 1), line) << "at the bottom edge";
    }
}

TEST(RowSeparators, TheLineRunsFromTheTitleToTheEndIndentMirroredRightToLeft)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("lists");
        auto *title = RowText::title("Title");
        auto *leading = new QWidget;
        leading->setFixedSize(24, 24);
        auto *row = new DecorationListItem({.title = title, .leading = leading, .onTap = [] {}});
        scene.mount(pageOf({generateSectionV3({row, cardRow("Next")})}, direction), QSize(360, 200));
        (void)scene.render();
        const QRectF line = row->separator()->lastLine();
        // Mapped into the card, because the line is given in the card's coordinates too.
        const QRectF titleBox(title->mapTo(row->card(), QPointF(0, 0)), QSizeF(title->size()));
        // An empty rectangle means no line was drawn, and comparing its edges would tell nothing.
        ASSERT_FALSE(line.isEmpty());
        if (direction == Qt::LeftToRight) {
            EXPECT_DOUBLE_EQ(line.left(), titleBox.left());
            EXPECT_DOUBLE_EQ(line.right(), row->card()->width() - defaultSettingsRow.endIndent);
            EXPECT_GT(titleBox.left(), 16 + 24) << "the line starts after the leading widget";
        } else {
            // Mirrored, the end indent is on the left, measured from the card's edge at 0, and the
            // line stops at the title's right edge.
            EXPECT_DOUBLE_EQ(line.left(), defaultSettingsRow.endIndent);
            EXPECT_DOUBLE_EQ(line.right(), titleBox.right());
        }
    }
}

TEST(RowSeparators, AResolvedListMovesItsLinesOntoTheGridWithinTwoFramesAndNotWhileFramesRun)
{
    ScreenScene scene("lists");
    const QList<QWidget *> section =
        generateSection({flatRow("One"), flatRow("Two"), flatRow("Three")}, QStringLiteral("G"));
    auto *list = pageOf(section);
    auto *page = new QWidget;
    // A filled background makes the page opaque, which lets Qt scroll by moving painted pixels.
    // Otherwise the rows would be painted anew and the lines would not be left off the grid.
    page->setAutoFillBackground(true);
    list->setParent(page);
    // The page has no layout, so nothing puts the list back after the scroll moves it.
    list->setGeometry(0, 0, 360, 300);
    scene.mount(page, QSize(360, 400));
    QList<RowSeparator *> separators;
    for (int i = 1; i < section.size(); ++i) {
        separators.append(RowSeparator::of(section[i]));
        // The ratio is set by hand, so the half pixel offset arises whatever the screen's own
        // ratio is.
        separators.back()->setDevicePixelRatio(1.5);
    }
    (void)scene.render();
    // The last row is left out, as it has no line and so no painted overhang.
    for (RowSeparator *s : separators.mid(0, 2))
        ASSERT_EQ(s->lastPaintedOverhang(), s->pixelOverhang());

    // The list moves by one logical pixel, half a device pixel at 1.5,
    // while an animation keeps frames coming; the animation ends in a frame.
    bool ending = false;
    // Declared before it is assigned, because the callback refers to the pointer in order to stop
    // the ticker from inside a frame.
    std::unique_ptr<ui::Ticker> moving;
    moving = std::make_unique<ui::Ticker>(scene.frames(), [&](ui::FrameTime) {
        if (ending)
            moving->stop();
    });
    moving->start();
    page->scroll(0, 1);
    for (int frame = 0; frame < 5; ++frame) {
        // One frame per round, after which the repaints it may have asked for are delivered; an
        // early alignment repaint would show in the counts below.
        scene.clock().advance(scene.clock().interval());
        QCoreApplication::sendPostedEvents();
    }
    for (RowSeparator *s : separators)
        EXPECT_EQ(s->alignmentRepaints(), 0) << "no alignment repaint while frames run";
    for (RowSeparator *s : separators.mid(0, 2)) {
        // The scroll moved the painted pixels; the lines are off the grid.
        ASSERT_TRUE(s->lastPaintedOverhang());
        EXPECT_NEAR(*s->lastPaintedOverhang(), 0, 1e-9);
    }

    ending = true;
    scene.clock().advance(scene.clock().interval());
    ASSERT_FALSE(moving->isActive());
    // Two frames are the whole allowance: an alignment that needed a third would fail the checks
    // below.
    for (int frame = 0; frame < 2; ++frame) {
        scene.clock().advance(scene.clock().interval());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    for (RowSeparator *s : separators.mid(0, 2)) {
        ASSERT_TRUE(s->pixelOverhang());
        // The list moved by one logical pixel, which is 1.5 device pixels, so it lies 0.5 past the
        // grid.
        EXPECT_NEAR(*s->pixelOverhang(), 0.5, 1e-9);
        ASSERT_TRUE(s->lastPaintedOverhang());
        EXPECT_NEAR(*s->lastPaintedOverhang(), *s->pixelOverhang(), 1e-9);
        EXPECT_EQ(s->alignmentRepaints(), 1) << "one repaint once the position held for a frame";
    }
    // A separator that went on asking for frames would keep an idle list awake.
    EXPECT_FALSE(scene.frames().framesWanted()) << "the list rests again";
}

TEST(CardRows, CornersFollowThePlaceInTheSection)
{
    ScreenScene scene("lists");
    QList<QWidget *> three{cardRow("One"), cardRow("Two"), cardRow("Three")};
    auto *single = cardRow("Only");
    scene.mount(pageOf({generateSectionV3(three), generateSectionV3({single})}), QSize(360, 400));
    const auto card = [](QWidget *row) { return static_cast<DecorationListItem *>(row)->card(); };
    // The arguments are the top and the bottom radius: the first card is round at the top, the
    // last at the bottom, and a card alone in its section on all corners.
    EXPECT_EQ(card(three[0])->shape(), AppRadius::vertical(24, 0));
    EXPECT_EQ(card(three[1])->shape(), AppRadius::all(0));
    EXPECT_EQ(card(three[2])->shape(), AppRadius::vertical(0, 24));
    EXPECT_EQ(card(single)->shape(), AppRadius::all(24));
}

TEST(CardRows, InSortModePressesOnTheCardAndItsLeadingAreIgnoredWithEnabledColours)
{
    ScreenScene scene("lists");
    int taps = 0;
    int leadingTaps = 0;
    // The check box handles taps itself, so it needs its own counter: blocking the card's tap
    // would not prove that the box is blocked.
    auto *leading = new CommonCheckBox(false, [&](bool) { ++leadingTaps; });
    auto *sorting = new DecorationListItem({.title = RowText::title("Sorting"),
                                            .leading = leading,
                                            .trailing = new QWidget,
                                            .onTap = [&] { ++taps; }});
    // Lies outside the sort scope and supplies the enabled colours to compare with.
    auto *resting = cardRow("Resting");
    auto *sortPage = new QWidget;
    new SortModeScope(sortPage, true);
    (new QVBoxLayout(sortPage))->addWidget(new SortableItem(0, sorting));
    scene.mount(pageOf({sortPage, resting}), QSize(360, 300));
    ASSERT_TRUE(sorting->isSorting());

    QTest::mouseClick(sorting->card(), Qt::LeftButton, {}, QPoint(200, 20));
    // Sent through the window, so the hit test decides whether the check box is reached at all.
    clickAt(scene.window(), leading);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(leadingTaps, 0);
    EXPECT_EQ(sorting->card()->colors().background, resting->card()->colors().background);
    EXPECT_EQ(sorting->card()->colors().foreground, resting->card()->colors().foreground);
    // The row was given a plain QWidget as trailing; in a sortable item the tile holds a
    // SortableTrailing in its place.
    auto *trailing = sorting->tile()->trailing();
    ASSERT_NE(dynamic_cast<SortableTrailing *>(trailing), nullptr);
    EXPECT_TRUE(static_cast<SortableTrailing *>(trailing)->isSorting());
}

TEST(CardRows, TheDragProxyHasNoLineNoTapAndRoundsWithTheLift)
{
    ScreenScene scene("lists");
    int taps = 0;
    auto *row = cardRow("Lifted", {.onTap = [&] { ++taps; }});
    auto *proxyHost = new QWidget;
    // A lift of 0.5 is halfway, so a radius that follows it can be told from both end values.
    auto *lift = new ProxyDecoratorProvider(proxyHost, 0.5);
    (new QVBoxLayout(proxyHost))->addWidget(row);
    scene.mount(pageOf({proxyHost}), QSize(360, 200));
    ASSERT_TRUE(row->isDragProxy());
    EXPECT_FALSE(row->separator()->isSeparated());
    QTest::mouseClick(row->card(), Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // startAndEnd by default: 24 stays; a middle row takes 24 × lift.
    EXPECT_EQ(row->card()->shape(), AppRadius::all(24));
    // Added after the first row, so a new row is created to look up both the place and the lift.
    new ItemPositionProvider(proxyHost, ItemPosition::middle);
    auto *middle = cardRow("Middle");
    proxyHost->layout()->addWidget(middle);
    // 24 * 0.5 = 12 on all corners, although a middle row at rest has none rounded.
    EXPECT_EQ(middle->card()->shape(), AppRadius::all(12));
    // The row already exists, so it must follow the changed lift without being built again.
    lift->setValue(1);
    EXPECT_EQ(middle->card()->shape(), AppRadius::all(24));
}

TEST(SelectedRows, ATapOpensUntilAnyRowIsSelectedThenToggles)
{
    for (const bool selecting : {false, true}) {
        ScreenScene scene("lists");
        int pressed = 0;
        int toggled = 0;
        auto *row = new SelectedDecorationListItem({.selected = false,
                                                    .selecting = selecting,
                                                    .title = RowText::title("Row"),
                                                    .onSelected = [&] { ++toggled; },
                                                    .onPressed = [&] { ++pressed; }});
        scene.mount(pageOf({generateSectionV3({row})}), QSize(360, 200));
        // Aimed away from the centre at a fixed point on the card, so that the tap is the card's
        // and not the check box's.
        QTest::mouseClick(row->item()->card(), Qt::LeftButton, {}, QPoint(100, 20));
        EXPECT_EQ(pressed, selecting ? 0 : 1) << selecting;
        EXPECT_EQ(toggled, selecting ? 1 : 0) << selecting;
        QTest::mouseClick(row->checkBox(), Qt::LeftButton);
        // While selecting, the tap on the card has already toggled once, so the box brings the
        // count to 2; otherwise this is the first toggle.
        EXPECT_EQ(toggled, selecting ? 2 : 1) << "the check box toggles either way";
        // The callback merely counts, so the new state is handed to the row here, and both the
        // check box and the card must take it over.
        row->setSelection(true, true);
        EXPECT_TRUE(row->checkBox()->value());
        EXPECT_TRUE(row->item()->card()->options().isSelected);
    }
}

TEST(SettingCards, WithoutAGlyphTheLabelStartsAtThePadding)
{
    ScreenScene scene("lists");
    auto *plain = new SettingInfoCard(Info{"Plain", std::nullopt}, false, [] {});
    auto *glyphed = new SettingInfoCard(Info{"Glyph", kittest::dotGlyph()}, true, [] {});
    scene.mount(pageOf({plain, glyphed}), QSize(300, 200));
    EXPECT_EQ(plain->icon(), nullptr);
    EXPECT_EQ(plain->label()->mapTo(plain->card(), QPoint(0, 0)).x(), 12);
    ASSERT_NE(glyphed->icon(), nullptr);
    // The label comes after the padding, the icon and a gap of 8: an icon 20 wide would put it at
    // 12 + 20 + 8 = 40.
    EXPECT_EQ(glyphed->label()->mapTo(glyphed->card(), QPoint(0, 0)).x(), 12 + glyphed->icon()->width() + 8);
}

// Counts the presses it gets.
class PressCounter final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // An accepted press stops here; an ignored one would go on to the parent widget.
        event->accept();
    }
};

TEST(ActivateBoxes, AnInactiveBoxLetsClicksFallThroughToWhatLiesBeneath)
{
    ScreenScene scene("lists");
    auto *page = new QWidget;
    auto *beneath = new PressCounter;
    beneath->setParent(page);
    beneath->setGeometry(0, 0, 200, 100);
    auto *child = new PressCounter;
    // Created after its sibling with the same parent, the box lies above it in Qt's stacking
    // order, and the equal geometry makes it cover the sibling fully.
    auto *box = new ActivateBox(child, false, page);
    box->setGeometry(0, 0, 200, 100);
    scene.mount(page, QSize(200, 100));
    clickAt(scene.window(), page, QPoint(50, 50));
    EXPECT_EQ(beneath->presses, 1);
    EXPECT_EQ(child->presses, 0);
    EXPECT_TRUE(child->isVisible()) << "it still shows";

    // The same click at the same point now stops at the child, so the count beneath stays at 1.
    box->setActive(true);
    clickAt(scene.window(), page, QPoint(50, 50));
    EXPECT_EQ(child->presses, 1);
    EXPECT_EQ(beneath->presses, 1);
}

} // namespace listtest
