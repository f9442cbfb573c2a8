/*
 * These tests mount a painted list in a screen scene and read back what it did after scrolling,
 * resizing, mouse and key input or model changes. A row's height takes one of two paths: the model
 * hands it over under the extent role, or the painter measures it, and the test painter reads that
 * measure from the same model. Nearly all expectations are plain arithmetic on 40 px rows in a 300
 * by 400 list. Tests address rows by key as well as by number, since hover, press and focus are
 * reported as a key and a part.
 */
#include "app/widgets/lists/painted_list.h"
#include "app/widgets/scroll/scroll_bar.h"

#include "platform/ui/look/look.h"
#include "tests/support/screen_scene.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace paintedlisttest {

// Rows "row-<i>", each with an extent the painter measures (unless the
// model gives a fixed one) and optionally pinned.
class Rows final : public QAbstractListModel
{
public:
    // Every row starts at 40, the same as the estimate the fixture gives the list, so offsets stay
    // multiples of 40 until setMeasure says otherwise. With `fixed` set, that value is what the
    // list gets and the measures go unused.
    explicit Rows(int count, std::optional<double> fixed = std::nullopt)
        : _fixed(fixed)
    {
        _extents.assign(std::size_t(count), 40);
        _pinned.assign(std::size_t(count), false);
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_extents.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Taken without a check, so the index has to name an existing row.
        const std::size_t row = std::size_t(index.row());
        switch (role) {
        case PaintedList::KeyRole:
            return QStringLiteral("row-%1").arg(index.row());
        case PaintedList::ExtentRole:
            // An empty variant leaves the height to the painter; a value spares the list the
            // measuring, which FixedExtentsComeFromTheModel checks.
            return _fixed ? QVariant(*_fixed) : QVariant();
        case PaintedList::PinnedRole:
            return bool(_pinned[row]);
        default:
            return {};
        }
    }

    // What the painter measures for the row from now on.
    void setMeasure(int row, double extent, bool notify = true)
    {
        // With `notify` false the new height is stored silently: a list that has already measured
        // the row isn't told, and one that hasn't finds it on its first measure.
        _extents[std::size_t(row)] = extent;
        if (notify)
            emit dataChanged(index(row), index(row));
    }
    [[nodiscard]] double measureOf(int row) const { return _extents[std::size_t(row)]; }
    // Emits nothing, so it belongs in the fixture's setup, before the list reads the model.
    void setPinned(int row) { _pinned[std::size_t(row)] = true; }

private:
    std::optional<double> _fixed;
    std::vector<double> _extents;
    std::vector<bool> _pinned;
};

// Rows split in three parts across: part 1 on the left third, 2 in the
// middle, the row itself (0) on the right.
class ThirdsPainter final : public PaintedRowPainter
{
public:
    explicit ThirdsPainter(const Rows *rows)
        : _rows(rows)
    {
    }

    double measure(const QModelIndex &index, double, const ui::Look &) const override
    {
        // The list may be showing another model than `_rows`: the pinned marks test swaps one in
        // while `_rows` is empty, and looking its rows up there would run past the end. Such rows
        // get 40.
        return index.model() == _rows ? _rows->measureOf(index.row()) : 40;
    }
    void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
               const ui::Look &look) const override
    {
        // Filling from (0, 0) relies on the painter's origin being at the row's own top left
        // corner.
        painter.fillRect(QRectF(QPointF(0, 0), state.size), index.row() % 2 ? look.color(&colour::ColorScheme::surfaceContainer)
                                                                             : look.color(&colour::ColorScheme::surface));
        ++painted;
    }
    int partAt(const QModelIndex &, QSizeF size, QPointF at, const ui::Look &) const override
    {
        // At a width of 300, x = 20 falls in part 1, x = 150 in part 2 and x = 280 in part 0.
        if (at.x() < size.width() / 3)
            return 1;
        return at.x() < 2 * size.width() / 3 ? 2 : 0;
    }
    // The order is the one the Right key walks: from 0, two presses reach 2.
    std::vector<int> focusParts(const QModelIndex &, double, const ui::Look &) const override { return {0, 1, 2}; }

    // Mutable because paint() is const. It only grows, so a test sets it to 0 before the render it
    // wants to count.
    mutable int painted = 0;

private:
    const Rows *_rows;
};

// The painter keeps a bare pointer to `rows`, so `rows` is a member built before the constructor
// body makes the painter.
struct Fixture
{
    explicit Fixture(int count, std::optional<double> fixed = std::nullopt,
                     const std::function<void(Rows &)> &setup = {})
        : scene("painted_list")
        , rows(count, fixed)
    {
        // Runs before the list has the model, so pins and heights set without a signal are in
        // place when rows are first read.
        if (setup)
            setup(rows);
        list = new PaintedList;
        painter = std::make_shared<ThirdsPainter>(&rows);
        // Estimate, painter and model are all set before mounting, so the list has what it needs
        // when it gets its size of 300 by 400.
        list->setEstimate(40);
        list->setPainter(painter);
        list->setModel(&rows);
        scene.mount(list, QSize(300, 400));
    }

    // A viewport point as a point on the canvas the rows are painted on.
    [[nodiscard]] QPoint onCanvas(QPointF viewportPoint) const
    {
        // QTest takes positions in the coordinates of the widget that receives the event. The
        // tests think in viewport points, and this mapping keeps them right wherever the canvas
        // lies relative to the viewport.
        return list->canvas()->mapFrom(list->viewport(), viewportPoint.toPoint());
    }

    ScreenScene scene;
    Rows rows;
    PaintedList *list = nullptr;
    std::shared_ptr<ThirdsPainter> painter;
};

TEST(PaintedList, HoldsNoWidgetPerRow)
{
    const auto widgetsWith = [](int count) {
        Fixture f(count);
        // Half of the estimated content, 200000 of 400000 px for 10000 rows, so that widgets made
        // while scrolling would be counted too.
        f.list->jumpTo(count * 20.0);
        f.scene.settle();
        return f.list->findChildren<QWidget *>().size();
    };
    const qsizetype few = widgetsWith(10);
    EXPECT_EQ(widgetsWith(10000), few);
    Fixture f(10);
    EXPECT_NE(CommonScrollBar::of(f.list), nullptr) << "the application's bar over the list";
}

TEST(PaintedList, PinnedMarksFollowRowsInsertedRemovedAndChanged)
{
    Fixture f(0, std::nullopt);
    auto *model = new QStandardItemModel(f.list);
    const auto add = [&](int at, const QString &key, bool pinned) {
        auto *item = new QStandardItem;
        item->setData(key, PaintedList::KeyRole);
        item->setData(pinned, PaintedList::PinnedRole);
        model->insertRow(at, item);
    };
    // Rows r0 to r5, 40 px each, with r0 and r3 pinned: the sections start at 0 and 120.
    for (int i = 0; i < 6; ++i)
        add(i, QStringLiteral("r%1").arg(i), i == 0 || i == 3);
    f.list->setModel(model);
    // Row 0 stuck over 40 px of scroll: its section is rows 0 to 2.
    const auto stuckAt = [&](double scroll) {
        // Gives the key rather than the row number, because the inserts and removals below shift
        // the numbers. Empty means that no pinned row is held.
        f.list->jumpTo(scroll);
        return f.list->stuckRow() < 0 ? QString() : f.list->keyOf(f.list->stuckRow());
    };
    // At 400 px high the 240 px of rows would fit without scrolling. At 100 px there are 140 px of
    // scroll, enough for the 130 used last.
    f.scene.resize(QSize(300, 100));
    EXPECT_EQ(stuckAt(10).toStdString(), "r0");
    add(1, "x", true);
    EXPECT_EQ(stuckAt(10).toStdString(), "r0");
    // `x` is now row 1 with its top at 40, so a scroll of 50 has passed it by 10 px and ended the
    // section of `r0`.
    EXPECT_EQ(stuckAt(50).toStdString(), "x") << "the inserted pinned row starts a section";
    model->removeRow(0);
    EXPECT_EQ(stuckAt(10).toStdString(), "x");
    // With `x` unpinned, the rows are x, r1, r2, r3 and so on. Nothing pinned lies above a scroll
    // of 10, while r3 at 120 is passed at 130.
    model->item(0)->setData(false, PaintedList::PinnedRole);
    EXPECT_EQ(stuckAt(10).toStdString(), "");
    EXPECT_EQ(stuckAt(130).toStdString(), "r3");
}

TEST(PaintedList, MeasuresOnlyRowsInViewOncePerKeyAndWidth)
{
    Fixture f(10000);
    // 400 px of 40 px rows: rows 0 to 9.
    EXPECT_EQ(f.list->rowsInView(), (RowExtentIndex::Range{0, 9}));
    EXPECT_EQ(f.list->measureCount(), 10);
    f.list->jumpTo(0);
    f.scene.settle();
    EXPECT_EQ(f.list->measureCount(), 10) << "nothing new came into view";
    // Row 3 grows by 10 px, which still leaves row 9 in view (it starts at 370), so the count
    // rises by this one row only.
    f.rows.setMeasure(3, 50);
    EXPECT_EQ(f.list->measureCount(), 11) << "a changed row is measured again";
    f.scene.resize(QSize(320, 400));
    // The ten rows in view are measured once more for the new width: 11 + 10 = 21.
    EXPECT_EQ(f.list->measureCount(), 21) << "a new width measures the rows in view again";
}

TEST(PaintedList, FixedExtentsComeFromTheModel)
{
    Fixture f(10000, 72.0);
    EXPECT_EQ(f.list->measureCount(), 0);
    EXPECT_DOUBLE_EQ(f.list->extents().totalExtent(), 720000);
    EXPECT_DOUBLE_EQ(f.list->rowRect(5000).top(), 360000);
}

TEST(PaintedList, PaintsOnlyRowsMeetingTheClip)
{
    Fixture f(10000);
    f.painter->painted = 0;
    (void)f.scene.render();
    // Ten rows of 40 px fill the 400 px viewport, and the bounds leave room for one more. Painting
    // each row twice would already give 20.
    EXPECT_LE(f.painter->painted, 11);
    EXPECT_GE(f.painter->painted, 10);
}

TEST(PaintedList, ReportsRowsInViewAfterAScroll)
{
    Fixture f(10000, 40.0);
    std::vector<RowExtentIndex::Range> reports;
    f.list->onRowsInView([&](RowExtentIndex::Range range) { reports.push_back(range); });
    // The view spans 4020 to 4420 px. 4020 / 40 = 100.5 and 4420 / 40 = 110.5, so both end rows
    // are half visible and both count.
    f.list->jumpTo(4020);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (RowExtentIndex::Range{100, 110}));
    EXPECT_EQ(f.list->rowsInView(), reports.back());
}

// Sections of 1 pinned header (50) and 20 rows (40): 850 each.
TEST(PaintedList, PinnedRowsStayAtTheirTopAndLeaveWithTheirSection)
{
    struct Case
    {
        double scroll;
        // The pinned row held away from its own place, or -1 when there is none.
        int stuck;
        // The drawn top of the section's header in the viewport.
        int header;
        double top;
    };
    // The sections span 0 to 850 and 850 to 1700. At a scroll of 830 only 20 px of the first are
    // left, so its 50 px header is drawn at 20 - 50 = -30. At 1100 that header is back at its
    // natural place, 0 - 1100.
    const Case cases[] = {
        {0, -1, 0, 0},        // at its place
        {200, 0, 0, 0},       // scrolled past: held at the top
        {830, 0, 0, -30},     // the section's end pushes it out
        {850, -1, 21, 0},     // the next header at its own place
        {1000, 21, 21, 0},    // and held in turn
        {1100, 21, 0, -1100}, // the first one left with its section
    };
    for (const Case &c : cases) {
        Fixture f(42, std::nullopt, [](Rows &rows) {
            for (const int row : {0, 21}) {
                rows.setPinned(row);
                rows.setMeasure(row, 50, false);
            }
        });
        f.list->jumpTo(c.scroll);
        EXPECT_EQ(f.list->stuckRow(), c.stuck) << c.scroll;
        EXPECT_DOUBLE_EQ(f.list->drawnRect(c.header).top(), c.top) << c.scroll;
        if (c.stuck >= 0) {
            // y = 10 lies on the header even at a scroll of 830, where it is drawn from -30 to 20.
            EXPECT_EQ(f.list->hitAt(QPointF(250, 10)).row, c.stuck) << "the pinned row takes the press";
        }
    }
}

TEST(PaintedList, HoverPressAndFocusLandOnThePartUnderThePointer)
{
    Fixture f(10000, 40.0);
    int activatedRow = -1;
    int activatedPart = -1;
    f.list->onActivated([&](int row, int part) {
        activatedRow = row;
        activatedPart = part;
    });
    // Puts row 10 at the top of the view.
    f.list->jumpTo(400);
    QWidget *canvas = f.list->canvas();
    // Row 12 (400 + 85), the middle third.
    QTest::mouseMove(canvas, f.onCanvas(QPointF(150, 85)));
    EXPECT_EQ(f.list->hovered(), (PaintedList::RowPart{"row-12", 2}));
    QTest::mouseMove(canvas, f.onCanvas(QPointF(20, 85)));
    EXPECT_EQ(f.list->hovered(), (PaintedList::RowPart{"row-12", 1}));
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(20, 85)));
    EXPECT_EQ(f.list->pressed(), (PaintedList::RowPart{"row-12", 1}));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(20, 85)));
    EXPECT_TRUE(f.list->pressed().empty());
    EXPECT_EQ(activatedRow, 12);
    EXPECT_EQ(activatedPart, 1);

    // A release over another part is no click.
    activatedRow = -1;
    // Both points lie in row 12, but x = 20 is part 1 and x = 280 is part 0.
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(20, 85)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(280, 85)));
    EXPECT_EQ(activatedRow, -1);

    canvas->setFocus();
    // Focus starts on the row itself, part 0. Down moves to the next row, Right moves through its
    // parts, and Return activates the focused part just as a click would.
    f.list->setFocusedRow(12);
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_EQ(f.list->focused(), (PaintedList::RowPart{"row-13", 0}));
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(f.list->focused(), (PaintedList::RowPart{"row-13", 2}));
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(activatedRow, 13);
    EXPECT_EQ(activatedPart, 2);
    // Focus far below brings its row into view.
    QTest::keyClick(canvas, Qt::Key_End);
    EXPECT_EQ(f.list->focused().key, "row-9999");
    EXPECT_TRUE(f.list->rowsInView().contains(9999));
}

TEST(PaintedList, APressThatBecomesADragScrollsInsteadOfClicking)
{
    Fixture f(10000, 40.0);
    int activated = 0;
    f.list->onActivated([&](int, int) { ++activated; });
    QWidget *canvas = f.list->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(150, 300)));
    // The pointer travels 100 px up in steps. The check below asks only for more than 50 px of
    // scroll, so it doesn't depend on how much of the travel passes before the drag begins.
    for (const int y : {290, 250, 200})
        QTest::mouseMove(canvas, f.onCanvas(QPointF(150, y)));
    EXPECT_TRUE(f.list->pressed().empty()) << "the row lets go of the press";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(150, 200)));
    f.scene.settle();
    EXPECT_EQ(activated, 0);
    EXPECT_GT(f.list->scrollOffset(), 50);
}

TEST(PaintedList, RowsMeasuredLateKeepTheRowUnderThePointerInPlace)
{
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> change;
    };
    const Case cases[] = {
        {"rows in view measured for the first time",
         [](Fixture &f) {
             // No signal is sent, as these rows were out of view and not measured yet. The jump
             // finds them 60 high instead of the estimated 40, which would push row 107 down by 7
             // * 20 = 140 px at an unchanged scroll.
             for (int row = 100; row < 120; ++row)
                 f.rows.setMeasure(row, 60, false);
             f.list->jumpTo(4000);
         }},
        {"rows above the pointer measured again", [](Fixture &f) {
             f.list->jumpTo(4000);
             // Five rows above the pointer grow from 40 to 90, 250 px in all, each announced by
             // its own signal while the list stays scrolled.
             for (int row = 100; row < 105; ++row)
                 f.rows.setMeasure(row, 90);
         }},
    };
    for (const Case &c : cases) {
        Fixture f(10000);
        // From elsewhere first: a move to where the pointer already is
        // sends nothing.
        QTest::mouseMove(f.list->canvas(), f.onCanvas(QPointF(140, 280)));
        QTest::mouseMove(f.list->canvas(), f.onCanvas(QPointF(150, 300)));
        // 300 is the pointer's y in the viewport, so 4300 / 40 = 107.5 gives row 107.
        const auto pointerRowAt = [&](double scroll) { return f.list->extents().rowAt(scroll + 300); };
        const double scroll = 4000;
        // Row 107 lies under the pointer while its rows above count 40 each.
        const int under = pointerRowAt(scroll);
        ASSERT_EQ(under, 107);
        // 107 * 40 - 4000 = 280, taken before the change; the row has to be drawn there afterwards
        // as well.
        const double topBefore = f.list->extents().offsetOf(under) - scroll;
        c.change(f);
        EXPECT_EQ(f.list->hitAt(QPointF(150, 300)).row, under) << c.name;
        EXPECT_NEAR(f.list->drawnRect(under).top(), topBefore, 1) << c.name;
    }
}

TEST(PaintedList, AsksForNoFrameWhileNothingAnimates)
{
    Fixture f(10000, 40.0);
    f.scene.settle();
    // Read after settling, so that frames asked for by mounting aren't counted.
    const std::int64_t frames = f.scene.frames().frameCount();
    QWidget *canvas = f.list->canvas();
    QTest::mouseMove(canvas, f.onCanvas(QPointF(150, 85)));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.onCanvas(QPointF(150, 85)));
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Down);
    // Sends a change signal although the height stays the same, so a model update is among the
    // things that must not start a frame.
    f.rows.setMeasure(2, 40);
    f.list->canvas()->repaint();
    EXPECT_FALSE(f.scene.clock().framesWanted());
    EXPECT_EQ(f.scene.frames().frameCount(), frames);
}

} // namespace paintedlisttest
