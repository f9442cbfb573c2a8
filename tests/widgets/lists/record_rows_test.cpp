/*
 * These tests cover record rows in both forms, as widgets and as painted rows, together with the
 * helpers under them and the detail row. For painted rows, RecordLayout::of turns a record and a
 * width into rectangles and texts, paintRecord draws from them and partAt finds the part under a
 * point, so the tests take their click points from a layout computed the same way. Other tests
 * feed tables of cases to the functions for the header, the time stamp and the comparison of
 * records. The detail row tests watch the clipboard, the notices and rendered pixels.
 */
#include "app/widgets/lists/record_rows.h"

#include "app/widgets/cards/card.h"
#include "app/screen_support/status_messages.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/look/colors.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace recordtest {

// From calm to loud: the first two are expected to have neither tint nor bar, the last two to have
// both.
const RecordTone kTones[] = {RecordTone::muted, RecordTone::neutral, RecordTone::warning, RecordTone::error};

TEST(RecordRows, OnlyWarningAndErrorHaveATintAndABar)
{
    ScreenScene scene("records");
    for (const RecordTone tone : kTones) {
        const bool loud = tone == RecordTone::warning || tone == RecordTone::error;
        auto *item = scene.mount(new RecordListItem(new RecordTimestamp("12:00:01"), nullptr, tone), QSize(200, 60));
        EXPECT_EQ(item->tint().has_value(), loud) << int(tone);
        EXPECT_EQ(item->bar().has_value(), loud) << int(tone);

        // The painted form over the same frame code: the bar at the left
        // edge, the tint beside it, the page's own colour for calm tones.
        const QColor page = scene.look().color(&colour::ColorScheme::surface);
        const RecordContent content{.key = "a", .timestamp = "12:00:01", .tone = tone};
        const RecordLayout layout = RecordLayout::of(content, 200, scene.look());
        QImage image(layout.size.toSize(), QImage::Format_ARGB32);
        // Filled with the page colour first, so a pixel that nothing was drawn on reads as the
        // page.
        image.fill(page);
        QPainter painter(&image);
        paintRecord(painter, scene.look(), content, layout, {}, Qt::LeftToRight);
        // Painting has to be finished before pixels are read from the image.
        painter.end();
        // x = 1 at half height lies on the bar if there is one. The second point, x = 100 and two
        // pixels above the bottom, lies beside the bar and below the text, so it shows the tint
        // alone.
        const QColor edge = image.pixelColor(1, image.height() / 2);
        const QColor inside = image.pixelColor(100, image.height() - 2);
        if (loud) {
            EXPECT_EQ(edge, *item->bar()) << int(tone);
            EXPECT_NE(inside, page) << int(tone);
        } else {
            EXPECT_EQ(edge, page) << int(tone);
            EXPECT_EQ(inside, page) << int(tone);
        }
    }
}

TEST(RecordRows, TheDateOfATimeStampIsEverythingUpToItsLastBlank)
{
    struct Case
    {
        const char *text;
        // The index of the last blank, which is also the length of the date, or -1 without a date.
        // "Mon", a blank and a ten character date give 3 + 1 + 10 = 14. A blank at the very start
        // leaves nothing before it and so counts as no date.
        int dateEnd;
    };
    const Case cases[] = {
        {"12:00:01", -1},
        {"2024-05-01 12:00:01", 10},
        {"Mon 2024-05-01 12:00:01", 14},
        {" 12:00:01", -1},
        {"", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timestampDateEnd(c.text), c.dateEnd) << c.text;
}

TEST(RecordRows, HeaderDigitsAreTabular)
{
    ScreenScene scene("records");
    const QFontMetricsF metrics(recordHeaderStyle(scene.look()).font(scene.look().textScale()));
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    // Every digit must be as wide as the zero, so that a time which changes its digits keeps its
    // width.
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit;
}

TEST(RecordRows, TheHeaderWrapsTrailingValueFirstThenLabels)
{
    struct Case
    {
        const char *name;
        std::vector<QSizeF> labels;
        double width;
        // The trailing value's top left, and the last label's.
        QPointF trailing;
        QPointF lastLabel;
    };
    const QSizeF label(40, 16);
    const QSizeF trailing(30, 14);
    // Two labels take 40 + 8 + 40 = 88 px. At 200 the value ends at the right edge, 200 - 30 =
    // 170, and is centred on the line, (16 - 14) / 2 = 1. At 120, 88 + 30 would fit only without a
    // proper gap, so the value drops to 16 + 4 = 20. Three labels need 136 px, so at 100 the third
    // wraps to 20 and the value goes to 40.
    const Case cases[] = {
        {"all on one line, the value at the end", {label, label}, 200, {170, 1}, {48, 0}},
        {"the value on a second line at the start", {label, label}, 120, {0, 20}, {48, 0}},
        {"labels wrapping within their group", {label, label, label}, 100, {0, 40}, {0, 20}},
        {"no labels", {}, 100, {70, 0}, {}},
    };
    for (const Case &c : cases) {
        const RecordHeaderLayout layout = RecordHeaderLayout::of(c.labels, trailing, c.width);
        EXPECT_EQ(layout.trailing.topLeft(), c.trailing) << c.name;
        // Without labels there is no last one, and back() on an empty vector is undefined.
        if (!c.labels.empty()) {
            EXPECT_EQ(layout.labels.back().topLeft(), c.lastLabel) << c.name;
        }
    }
}

TEST(RecordRows, PaintedPartsAreHitFromTheLayoutTheyArePaintedWith)
{
    ScreenScene scene("records");
    // Declared before the record, whose callbacks write to it by reference.
    QStringList taps;
    // The first label and the second chip have no callback on purpose: a click there has to reach
    // the row's own.
    RecordContent content{
        .key = "c1",
        .timestamp = "12:00:01",
        .labels = {{"TCP", RecordTone::neutral, {}}, {"rule", RecordTone::warning, [&] { taps.append("label"); }}},
        .body = {{"example.com:443"}},
        .chips = {{"DIRECT", [&] { taps.append("chip"); }}, {"proxy-a", {}}},
        .chain = true,
        .trailing = RecordTrailingTarget{.glyph = kittest::dotGlyph(), .toolTip = "Close", .accessibleName = "Close",
                                         .onTap = [&] { taps.append("close"); }},
        .onTap = [&] { taps.append("row"); },
    };
    auto *list = new KeyedAnimatedList<RecordContent>([](const RecordContent &r) { return r.key; },
                                                      std::make_shared<RecordRowPainter>());
    list->setItems(std::make_shared<const std::vector<RecordContent>>(std::vector{content}));
    scene.mount(list, QSize(360, 200));
    // Made for the viewport's width, as the list's row is. The only row starts at the top of the
    // unscrolled list, so points of the layout are viewport points too.
    const RecordLayout layout = RecordLayout::of(content, list->viewport()->width(), scene.look());
    // The clicks below index these lists, so a wrong count has to end the test here.
    ASSERT_EQ(layout.labels.size(), 2u);
    ASSERT_EQ(layout.chips.size(), 2u);
    ASSERT_EQ(layout.arrows.size(), 1u);
    QWidget *canvas = list->canvas();
    const auto click = [&](QPointF at) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->mapFrom(list->viewport(), at.toPoint()));
    };
    click(layout.labels[1].center());
    click(layout.labels[0].center()); // no tap of its own: the row's
    click(layout.chips[0].center());
    click(layout.chips[1].center());
    click(layout.target.center());
    // One entry for each click, in order. The parts without a callback show up as "row".
    EXPECT_EQ(taps, (QStringList{"label", "row", "chip", "row", "close"}));
    // Keyboard focus walks the parts that take a press; the canvas carries
    // the focused part's name.
    canvas->setFocus();
    list->setFocusedRow(0);
    // The row's name joins the time, the labels and the body line; the chips are not in it.
    EXPECT_EQ(canvas->accessibleName(), "12:00:01 TCP rule example.com:443");
    // Three steps lead from the row over the second label and the first chip to the trailing
    // target, as parts without a callback are passed over.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(list->focused().part, RecordPart::trailing);
    EXPECT_EQ(canvas->accessibleName(), "Close");
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(taps.back(), "close");
    const RecordRowPainter painter;
    EXPECT_EQ(painter.toolTip(content, RecordPart::trailing), "Close");
    // A part number is the first number of its kind plus the index, so the second label is
    // firstLabel + 1. It keeps that number although the first label takes no focus.
    EXPECT_EQ(painter.focusParts(content, 360, scene.look()),
              (std::vector<int>{RecordPart::row, RecordPart::firstLabel + 1, RecordPart::firstChip,
                                RecordPart::trailing}));
}

TEST(RecordRows, RecordsAreDrawnAlikeWhenEveryShownFieldIs)
{
    const RecordContent base{.key = "a",
                             .timestamp = "12:00:01",
                             .labels = {{"TCP", RecordTone::neutral, {}}},
                             .trailingText = "1 KB",
                             .body = {{"example.com"}},
                             .chips = {{"DIRECT", [] {}}}};
    // Each case changes a single field of `base`, so a failure names the field that the comparison
    // gets wrong.
    struct Case
    {
        const char *name;
        std::function<void(RecordContent &)> change;
        bool alike;
    };
    // Callbacks count only by being there or not: swapping one for another leaves the records
    // alike, while giving one to a label that had none does not.
    const Case cases[] = {
        {"a copy", [](RecordContent &) {}, true},
        {"another callback of the same part", [](RecordContent &r) { r.chips[0].onTap = [] {}; }, true},
        {"a new trailing value", [](RecordContent &r) { r.trailingText = "2 KB"; }, false},
        {"another tone", [](RecordContent &r) { r.tone = RecordTone::error; }, false},
        {"a label that takes a press now", [](RecordContent &r) { r.labels[0].onTap = [] {}; }, false},
        {"one more body line", [](RecordContent &r) { r.body.append({"more"}); }, false},
        {"a trailing target", [](RecordContent &r) { r.trailing = RecordTrailingTarget{}; }, false},
        {"a faint tail on a body line", [](RecordContent &r) { r.body[0].tail = "  1.2.3.4"; }, false},
        {"a line under the chips", [](RecordContent &r) { r.footer.append({"curl"}); }, false},
        {"an arrow before the first chip", [](RecordContent &r) { r.chainLead = true; }, false},
    };
    for (const Case &c : cases) {
        // Starts from a new copy each time, so changes don't add up over the cases.
        RecordContent changed = base;
        c.change(changed);
        EXPECT_EQ(drawnAlike(base, changed), c.alike) << c.name;
    }
}

TEST(RecordRows, ChainArrowsTailsAndFooterLinesTakeTheirPlaces)
{
    ScreenScene scene("records");
    const ui::Look &look = scene.look();
    RecordContent chain{.key = "c",
                        .timestamp = "12:00:01",
                        .body = {{"example.com:443", RecordTextKind::bodyStrong}},
                        .chips = {{"Proxies", [] {}}, {"Auto", [] {}}, {"hk-01", [] {}}},
                        .chain = true};
    const RecordLayout between = RecordLayout::of(chain, 600, look);
    // Three chips in a chain have an arrow in each gap, 3 - 1 = 2. With chainLead one more goes
    // before the first chip, which makes 3.
    EXPECT_EQ(between.arrows.size(), 2u);
    EXPECT_LT(between.chips[0].left(), between.arrows[0].left()) << "no arrow before the first chip";

    chain.chainLead = true;
    const RecordLayout led = RecordLayout::of(chain, 600, look);
    ASSERT_EQ(led.arrows.size(), 3u);
    ASSERT_EQ(led.chips.size(), 3u);
    EXPECT_LT(led.arrows[0].right(), led.chips[0].left()) << "an arrow leads the chain";
    // The leading arrow moves the chips along but takes no part number, so the first chip is still
    // firstChip.
    EXPECT_EQ(led.partAt(chain, led.chips[0].center()), RecordPart::firstChip) << "chips are hit where they are drawn";

    // A tail stays on its line; a footer line goes under the chips.
    chain.body[0].tail = "  93.184.216.34";
    chain.footer = {{"curl  ·  10.0.0.2:51000", RecordTextKind::faint}};
    const RecordLayout full = RecordLayout::of(chain, 600, look);
    // The body line comes first and the footer line after it, so index 1 below is the footer.
    ASSERT_EQ(full.lines.size(), 2u);
    EXPECT_EQ(full.lines[0].block->lineCount(), 1);
    EXPECT_EQ(full.lines[0].block->shownText(), "example.com:443  93.184.216.34");
    EXPECT_GT(full.lines[1].origin.y(), full.chips[0].bottom());
    // The tail stayed on its line, so the extra height over `led` comes from the footer.
    EXPECT_GT(full.size.height(), led.size.height());
}

TEST(RecordRows, ADetailRowCopiesOnlyWhenItHasACopyText)
{
    struct Case
    {
        // Without a value the row must neither copy nor send a notice, although it shows the same
        // address.
        std::optional<QString> copyText;
        QStringList notices;
        QString clipboard;
    };
    const Case cases[] = {
        {std::nullopt, {}, "before"},
        {QStringLiteral("10.0.0.1"), {"Copied successfully"}, "10.0.0.1"},
    };
    for (const Case &c : cases) {
        ScreenScene scene("records");
        auto *page = new kittest::Surface;
        QStringList notices;
        // Placed on the page so that it receives the messages the row inside it sends.
        new StatusMessagesScope(page, [&](const StatusMessage &message) { notices.append(message.text); });
        auto *row = new DetailRow("Host", DetailRow::valueText("10.0.0.1"), c.copyText);
        (new QVBoxLayout(page))->addWidget(row);
        scene.mount(page, QSize(300, 80));
        // The clipboard is shared by the whole process, so it gets a known text before each click.
        QApplication::clipboard()->setText("before");
        const QPoint centre = row->item()->rect().center();
        // QTest sends the event straight to the widget it is given, without looking for a child
        // under the point. The child at the centre is therefore picked here, and the item itself
        // is used where there is none.
        QTest::mouseClick(row->item()->childAt(centre) ? row->item()->childAt(centre) : row->item(), Qt::LeftButton);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);
    }
}

TEST(RecordRows, ADetailRowWithoutACopyTextKeepsTheLiveFillAndShowsNoPress)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene("records", {.brightness = brightness});
        auto *page = new kittest::Surface;
        auto *copying = new DetailRow("Host", nullptr, QStringLiteral("10.0.0.1"));
        auto *plain = new DetailRow("Type", nullptr);
        auto *column = new QVBoxLayout(page);
        column->addWidget(copying);
        column->addWidget(plain);
        scene.mount(page, QSize(300, 160));
        // A point of the card's fill, clear of the label and the corners.
        const auto fillOf = [&](DetailRow *row) {
            const QImage image = scene.render();
            const QPoint at = row->item()->mapTo(&scene.window(), QPoint(row->item()->width() - 30,
                                                                          row->item()->height() / 2));
            return image.pixelColor(at);
        };
        // Taken before any press, as the colour that both later readings must match.
        const QColor live = fillOf(copying);
        EXPECT_EQ(fillOf(plain), live) << "the same fill as the row that copies";
        QApplication::clipboard()->setText("before");
        QWidget *target = plain->item()->childAt(plain->item()->rect().center());
        // The button stays down until the release below, since the pressed state and the fill have
        // to be checked during the press.
        QTest::mousePress(target ? target : plain->item(), Qt::LeftButton);
        auto *item = dynamic_cast<DecorationListItem *>(plain->item());
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->card()->widgetStates().pressed());
        EXPECT_EQ(fillOf(plain), live) << "no press highlight";
        QTest::mouseRelease(target ? target : plain->item(), Qt::LeftButton);
        // Checked after the release, because only then is the click complete.
        EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing copied";
    }
}

} // namespace recordtest
