/*
 * Draws record rows and detail rows in test scenes and compares them with golden images in both
 * brightnesses. Helpers build fixed sample records, a keyed list shows them, and a scene mounts
 * the page and does the comparing. Pages at rest are taken twice from one mounted scene, light
 * first and then dark. The list that changes its rows gets a new scene for each brightness
 * instead, because its frames are caught while the scene's clock is stepped by hand.
 */
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/record_rows.h"

#include "platform/ui/motion/motion.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace recordscreens {

using namespace std::chrono_literals;

// Built once, on the first call, and shared by reference afterwards. The two strokes are the
// diagonals of a square from 7 to 17, so they cross at (12, 12).
const Glyph &closeGlyph()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{7, 7}, {17, 17}}, .role = GlyphRole::line},
                              GlyphPolyline{.vertices = {{17, 7}, {7, 17}}, .role = GlyphRole::line}});
    return glyph;
}

// The tone colours both the label and the row, but the label's text is "info" whatever the tone.
RecordContent record(const QString &key, const QString &time, RecordTone tone, const QString &text)
{
    return {.key = key, .timestamp = time, .labels = {{"info", tone, {}}}, .body = {{text}}, .tone = tone};
}

// Each record has a different mix of optional parts, so one picture covers many row shapes. The
// strings are constants because the golden images contain them: a change to a text, a tone or the
// order changes the images.
std::vector<RecordContent> pageOfRecords()
{
    std::vector<RecordContent> out;
    out.push_back({.key = "log1",
                   .timestamp = "2024-05-01 12:00:01",
                   .labels = {{"debug", RecordTone::muted, {}}},
                   .body = {{"dial tcp 10.0.0.7:443 via proxy-a", RecordTextKind::body, {}}},
                   .tone = RecordTone::muted});
    out.push_back({.key = "dns1",
                   .timestamp = "2024-05-01 12:00:02",
                   .labels = {{"A", RecordTone::neutral, {}}, {"cache", RecordTone::muted, {}}},
                   .trailingText = "12 ms",
                   .body = {{"www.example.com", RecordTextKind::bodyStrong, {}},
                            {"93.184.216.34, 2606:2800:220:1:248:1893:25c8:1946", RecordTextKind::detail, {}}},
                   .tone = RecordTone::neutral});
    out.push_back({.key = "log2",
                   .timestamp = "2024-05-01 12:00:03",
                   .labels = {{"warning", RecordTone::warning, {}}},
                   .body = {{"proxy-b: health check timed out after 5000 ms, marking as failed", RecordTextKind::body,
                             2}},
                   .tone = RecordTone::warning});
    // The fullest row: labels, chips, a chain, a trailing target and a tap on the row itself. The
    // callbacks do nothing, since no test here taps them; "MATCH" and "Proxies" have one while
    // their neighbours have none, so both kinds stand side by side.
    out.push_back({.key = "conn1",
                   .timestamp = "12:00:04",
                   .labels = {{"TCP", RecordTone::neutral, {}},
                              {"MATCH", RecordTone::muted, [] {}},
                              {"DOMAIN-SUFFIX,example.org", RecordTone::neutral, {}}},
                   .trailingText = "↑ 1.2 KB ↓ 38.4 KB",
                   .body = {{"api.example.org:443", RecordTextKind::body, 1}},
                   .chips = {{"Proxies", [] {}}, {"Auto", {}}, {"hk-01", {}}},
                   .chain = true,
                   .trailing = RecordTrailingTarget{.glyph = closeGlyph(), .toolTip = "Close connection",
                                                    .accessibleName = "Close connection", .onTap = [] {}},
                   .tone = RecordTone::neutral,
                   .onTap = [] {}});
    out.push_back({.key = "log3",
                   .timestamp = "2024-05-01 12:00:05",
                   .labels = {{"error", RecordTone::error, {}}},
                   .body = {{"listen tcp 127.0.0.1:7890: bind: address already in use", RecordTextKind::body, {}},
                            {"mixed-port", RecordTextKind::faint, {}}},
                   .tone = RecordTone::error});
    return out;
}

// The list comes back without a parent, so the caller has to put it in a layout. Rows are
// identified by the record's key, which is what ties a row to its successor when the items are set
// again.
KeyedAnimatedList<RecordContent> *recordList()
{
    return new KeyedAnimatedList<RecordContent>([](const RecordContent &r) { return r.key; },
                                                std::make_shared<RecordRowPainter>());
}

// Both pictures come from the same mounted page, and the scene is left dark. The name is a stem:
// "detail-rows" gives "detail-rows-light" and "detail-rows-dark".
void expectLightThenDark(ScreenScene &scene, const QString &name)
{
    scene.setBrightness(colour::Brightness::light);
    scene.expectLooksLike(name + "-light");
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + "-dark");
}

TEST(RecordScreens, APageOfRecordRows)
{
    for (const auto &[width, size] : {std::pair{320, "narrow"}, std::pair{640, "wide"}}) {
        ScreenScene scene("records");
        auto *page = new kittest::Surface;
        auto *list = recordList();
        list->setItems(std::make_shared<const std::vector<RecordContent>>(pageOfRecords()));
        (new QVBoxLayout(page))->addWidget(list);
        // Without this the layout would add the style's own margins and the rows would be narrower
        // than the 320 or 640 px under test.
        page->layout()->setContentsMargins(0, 0, 0, 0);
        scene.mount(page, QSize(width, 560));
        expectLightThenDark(scene, QStringLiteral("record-rows-%1").arg(QLatin1String(size)));
    }
}

TEST(RecordScreens, DetailRowsWithMetaChipsAndArrows)
{
    ScreenScene scene("records");
    auto *page = new kittest::Surface;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // A record row in widget form over the same frame and header code.
    auto *chain = new QWidget;
    auto *hops = new QHBoxLayout(chain);
    hops->setContentsMargins(0, 0, 0, 0);
    hops->setSpacing(6);
    hops->addWidget(new MetaChip("Proxies"));
    hops->addWidget(new RecordArrow);
    hops->addWidget(new MetaChip("Auto"));
    hops->addWidget(new RecordArrow);
    hops->addWidget(new MetaChip("hk-01"));
    // Takes up the spare width, so the chips and arrows stay packed at the start of the line.
    hops->addStretch(1);
    column->addWidget(new RecordListItem(
        new RecordHeader({new RecordTimestamp("2024-05-01 12:00:04"), new RecordLabel("TCP", RecordTone::neutral),
                          new RecordLabel("warning", RecordTone::warning, [] {})},
                         new RecordTrailingText("12 ms")),
        chain, RecordTone::warning, [] {}));
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    chipRow->addWidget(new MetaChip("tcp"));
    // The stretch of 1 hands this chip the width that "tcp" leaves over. Its text is too long for
    // the 400 px page, so the image shows a chip short of room.
    chipRow->addWidget(new MetaChip("a very long process name that does not fit the row at all"), 1);
    // The forms a row can take here: a text value with the same string passed again as third
    // argument, a widget as value, and a title alone.
    const QList<QWidget *> rows = {
        new DetailRow("Host", DetailRow::valueText("api.example.org"), QStringLiteral("api.example.org")),
        new DetailRow("Destination", DetailRow::valueText("93.184.216.34:443"), QStringLiteral("93.184.216.34:443")),
        new DetailRow("Tags", chips),
        new DetailRow("No value"),
    };
    column->addWidget(generateSectionV3(rows, QStringLiteral("Connection")));
    // Keeps the item and the section at the top instead of spreading them over the 480 px height.
    column->addStretch(1);
    scene.mount(page, QSize(400, 480));
    expectLightThenDark(scene, QStringLiteral("detail-rows"));
}

// A record depends on nothing but its key, so a key found in two lists gives equal records and the
// lists differ only in membership and order.
std::vector<RecordContent> keyedRecords(const QStringList &keys)
{
    std::vector<RecordContent> out;
    const RecordTone tones[] = {RecordTone::neutral, RecordTone::muted, RecordTone::warning, RecordTone::error};
    for (const QString &key : keys) {
        // The key must be one character and then a number. "c6" gives 6, hence the time
        // "12:00:06", the tone at 6 % 4 = 2, which is warning, and the host "host-c6.example.com".
        const int n = key.mid(1).toInt();
        out.push_back(record(key, QStringLiteral("12:00:%1").arg(n, 2, 10, QLatin1Char('0')), tones[n % 4],
                             QStringLiteral("connection %1 to host-%1.example.com:443").arg(key)));
    }
    return out;
}

// Takes the window as it stands and leaves the clock alone, so a running animation is caught in
// mid-course. A mismatch does not stop the test, and the later frames are still compared.
void expectFrame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Only relabels the image and scales nothing: a 360 px wide window grabbed at ratio 2 stays
    // 720 pixels wide.
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

TEST(RecordScreens, AKeyedListThroughAChange)
{
    for (const auto &[brightness, suffix] : {std::pair{colour::Brightness::light, "light"},
                                             std::pair{colour::Brightness::dark, "dark"}}) {
        ScreenScene scene("records");
        scene.setBrightness(brightness);
        auto *page = new kittest::Surface;
        auto *list = recordList();
        list->setItems(std::make_shared<const std::vector<RecordContent>>(
            keyedRecords({"c1", "c2", "c3", "c4", "c5", "c6"})));
        (new QVBoxLayout(page))->addWidget(list);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        scene.mount(page, QSize(360, 480));
        // Made after the mount and kept to the end of the loop body, so it covers the change of
        // rows and the frames that follow.
        const ui::MotionScope motion(false);
        // c2 and c5 leave, c7 and c8 enter, c6 moves up to the top.
        list->setItems(std::make_shared<const std::vector<RecordContent>>(
            keyedRecords({"c6", "c1", "c7", "c3", "c4", "c8"})));
        // The suffix is appended, not passed to arg, so that %1 stays free for the frame:
        // "keyed-change-%1-light" becomes "keyed-change-050-light".
        const QString name = QStringLiteral("keyed-change-%1-") + QLatin1String(suffix);
        // Taken before the clock moves: the state right after the new items were set.
        expectFrame(scene, name.arg("000"));
        // The numbers in the names are not milliseconds. "050" is one clock interval plus 150 ms
        // after the change, and "100" is 400 ms later still.
        scene.clock().advance(scene.clock().interval());
        scene.clock().advance(150ms);
        expectFrame(scene, name.arg("050"));
        scene.clock().advance(400ms);
        expectFrame(scene, name.arg("100"));
    }
}

} // namespace recordscreens
