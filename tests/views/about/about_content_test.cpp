/*
 * Checks two things the about page is built from: the plain values its content functions return
 * for links and version, and the tap counter behind developer mode. The content tests call a
 * function and compare the whole result. The detector tests hand it a SteppedTimerSource and move
 * that clock themselves, so a pause is exactly as long as the table says and no real time passes.
 */
#include "app/views/about/about_content.h"
#include "app/views/about/developer_mode_detector.h"

#include "app/models/lookup_endpoints.h"

#include <gtest/gtest.h>

#include <chrono>

namespace aboutcontenttest {

using namespace std::chrono_literals;

TEST(AboutContent, OnlyWebLinksBecomeRowsInPageOrderWithoutTheirScheme)
{
    struct Case
    {
        const char *name;
        ProductLinks links;
        QList<AboutLinkContent> rows;
    };
    const Case cases[] = {
        {"none set", {}, {}},
        {"a website",
         {.website = QStringLiteral("https://example.test/x")},
         {{AboutLinkKind::website, QStringLiteral("https://example.test/x"), QStringLiteral("example.test/x")}}},
        {"all four, in page order",
         {.website = QStringLiteral("https://site.test"),
          .sourceProject = QStringLiteral("https://code.test/source"),
          .coreProject = QStringLiteral("http://code.test/core/tree/larkmoor"),
          .channel = QStringLiteral("https://chat.test/larkmoor")},
         {{AboutLinkKind::website, QStringLiteral("https://site.test"), QStringLiteral("site.test")},
          {AboutLinkKind::sourceProject, QStringLiteral("https://code.test/source"), QStringLiteral("code.test/source")},
          {AboutLinkKind::coreProject, QStringLiteral("http://code.test/core/tree/larkmoor"),
           QStringLiteral("code.test/core/tree/larkmoor")},
          {AboutLinkKind::channel, QStringLiteral("https://chat.test/larkmoor"), QStringLiteral("chat.test/larkmoor")}}},
        {"spaces around an address are dropped",
         {.channel = QStringLiteral("  https://chat.test/x  ")},
         {{AboutLinkKind::channel, QStringLiteral("https://chat.test/x"), QStringLiteral("chat.test/x")}}},
        {"other schemes and non-addresses are left out",
         {.website = QStringLiteral("file:///etc/passwd"),
          .sourceProject = QStringLiteral("javascript:alert(1)"),
          .coreProject = QStringLiteral("not a link"),
          .channel = QStringLiteral("https://")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared whole, so an extra row, a missing one or a wrong order fails the
        // case.
        EXPECT_EQ(aboutLinks(c.links), c.rows);
    }
}

TEST(AboutContent, TheVersionLineNamesTheVersionAndTheLicence)
{
    EXPECT_EQ(versionLine(QStringLiteral("1.2.3")), QStringLiteral("v1.2.3 · GPL-3.0"));
}

// Taps on the stepped clock: (time since the previous tap, count after it,
// whether that tap turned developer mode on).
TEST(DeveloperModeDetector, FiveQuickTapsDetectAndAPauseStartsAgain)
{
    // The clock moves by `after` before the tap. The tap that detects leaves a count of 0, not 5.
    struct Tap
    {
        std::chrono::milliseconds after;
        int count;
        bool detected;
    };
    struct Case
    {
        const char *name;
        QList<Tap> taps;
    };
    // The first case spans 3600 ms in total and still detects, so the limit applies to the gap
    // between two taps and not to the whole run. In the second, the tap after 1100 ms reads 1
    // instead of 4, and four more are needed.
    const Case cases[] = {
        {"five taps 900 ms apart",
         {{0ms, 1, false}, {900ms, 2, false}, {900ms, 3, false}, {900ms, 4, false}, {900ms, 0, true}}},
        {"a pause of 1100 ms after the third tap starts from 0",
         {{0ms, 1, false}, {500ms, 2, false}, {500ms, 3, false}, {1100ms, 1, false}, {100ms, 2, false},
          {100ms, 3, false}, {100ms, 4, false}, {100ms, 0, true}}},
        {"ten quick taps detect twice",
         {{0ms, 1, false}, {10ms, 2, false}, {10ms, 3, false}, {10ms, 4, false}, {10ms, 0, true}, {10ms, 1, false},
          {10ms, 2, false}, {10ms, 3, false}, {10ms, 4, false}, {10ms, 0, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedTimerSource clock;
        int detections = 0;
        DeveloperModeDetector detector([&detections] { ++detections; }, clock);
        int expected = 0;
        for (qsizetype i = 0; i < c.taps.size(); ++i) {
            SCOPED_TRACE(i);
            const Tap &tap = c.taps.at(i);
            clock.advance(tap.after);
            detector.tap();
            // A running total, so a detection that comes one tap early or late fails at that tap.
            expected += tap.detected ? 1 : 0;
            EXPECT_EQ(detector.count(), tap.count);
            EXPECT_EQ(detections, expected);
        }
    }
}

TEST(DeveloperModeDetector, DestroyingItCancelsItsTimer)
{
    SteppedTimerSource clock;
    {
        DeveloperModeDetector detector([] {}, clock);
        detector.tap();
        // One tap leaves one timer waiting, the one that would end the run after a pause.
        EXPECT_EQ(clock.pendingCount(), 1u);
    }
    EXPECT_EQ(clock.pendingCount(), 0u);
    // Goes past the pause limit, so a timer left behind would fire here, after its detector is
    // gone.
    clock.advance(2s);
}

} // namespace aboutcontenttest
