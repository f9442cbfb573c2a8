/*
 * Renders text widgets, switchers and a collapsing sidebar in small windows, once per brightness,
 * and compares each window with a named picture. Pages at rest are mounted through the scene and
 * go to expectLooksLike. Pages caught in motion are put into the window by hand; the scene's clock
 * is then advanced by a fixed time and expectFrameLooksLike takes that frame. Texts that depend on
 * the time of day run under a WallClockScope with a constant time, so that their pictures repeat.
 */
#include "app/l10n/l10n.h"
#include "app/widgets/boxes/animated_visibility.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/text/figure_badge.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/shapes/app_shape.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const colour::Brightness kBrightnesses[] = {colour::Brightness::light, colour::Brightness::dark};

// Only the dark picture gets a suffix: "time-texts" is the light one and "time-texts-dark" the
// other.
QString named(const char *name, colour::Brightness brightness)
{
    return QString::fromLatin1(name) + (brightness == colour::Brightness::dark ? QStringLiteral("-dark") : QString());
}

using kittest::expectFrameLooksLike;
using kittest::Surface;

// A pill with a word, in the primary container.
class Pill final : public ui::View
{
public:
    Pill(QString word, ui::ColorRole fill)
        : _word(std::move(word))
        , _fill(fill)
    {
        setFixedSize(96, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppShape::all(1000).fill(painter, rect(), look().color(_fill));
        // The word keeps this colour whatever the fill, so the tertiary pills below carry it too.
        painter.setPen(look().color(&colour::ColorScheme::onPrimaryContainer));
        painter.setFont(look().textTheme().labelLarge.font());
        painter.drawText(rect(), Qt::AlignCenter, _word);
    }

private:
    QString _word;
    // A role and not a colour: paintEvent looks it up in the current look, so the same pill serves
    // both brightnesses.
    ui::ColorRole _fill;
};

TEST(KitTextScreens, TooltipTextsFittingAndCutWithTheTooltipOpen)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *page = new Surface;
        auto *fits = new TooltipText({.text = QStringLiteral("Tokyo 01"), .maxLines = 1}, page);
        fits->setGeometry(24, 40, 150, 20);
        // Too long for 150 pixels on one line, which is what gives this text a tooltip to open;
        // the one above fits the same width.
        auto *cut = new TooltipText(
            {.text = QStringLiteral("Hong Kong 02 premium relay through Singapore"), .maxLines = 1}, page);
        cut->setGeometry(24, 110, 150, 20);
        // The tags have to appear as typed characters, not as bold type.
        auto *label = new TooltipLabel(QStringLiteral("<b>Not bold</b> and a label that goes on past its lines"),
                                       ui::TextStyle{.fontSize = 12}, 2, page);
        label->setGeometry(200, 40, 136, 40);
        scene.mount(page, QSize(360, 150));
        // Opened by a direct call once the page is mounted, so the picture depends on neither a
        // pointer nor the hover delay.
        cut->tooltip().open();
        scene.expectLooksLike(named("tooltip-texts", brightness));
    }
}

TEST(KitTextScreens, EmojiNamesAtOneAndTwoLines)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        const ui::TextStyle title{.fontSize = 16};
        column->addWidget(new EmojiText({.text = QString::fromUtf8("🇯🇵 Tokyo 01 🚀"), .style = title, .maxLines = 1}));
        // The emoji here are sequences of several code points: a flag pair, a joined family, a tag
        // flag and a keycap. Each has to come out as one picture, also where the text wraps.
        column->addWidget(new EmojiText({.text = QString::fromUtf8("🇺🇸 United States 👨‍👩‍👧 family relay 03 🏴󠁧󠁢󠁳󠁣󠁴󠁿 via 1️⃣ line"),
                                         .maxLines = 2,
                                         .overflow = TextOverflow::ellipsis}));
        // With no overflow given, the text is clipped at its line and gets no ellipsis.
        column->addWidget(new EmojiText({.text = QString::fromUtf8("👍🏽 Singapore relay with a cut name that is clipped"),
                                         .maxLines = 1}));
        column->addStretch(1);
        scene.mount(page, QSize(240, 150));
        scene.expectLooksLike(named("emoji-names", brightness));
    }
}

TEST(KitTextScreens, TimeTexts)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // Nine in the morning local time, so three hours earlier is 06:00 of the same day and two days
    // earlier is 27 February.
    const qint64 now = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).toMSecsSinceEpoch();
    WallClockScope wallClock([now] { return now; });
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 12, 16, 12);
        const struct
        {
            // Milliseconds before now; -1 stands for a text that was never given an update time.
            qint64 ago;
            bool isShort;
        } rows[] = {{20000, false}, {5 * 60000, false}, {3 * 3600000, true}, {2 * 86400000LL, false}, {-1, false}};
        for (const auto &row : rows) {
            auto *text = new LastUpdateTimeText;
            LastUpdateTimeContent content{.style = ui::TextStyle{.fontSize = 13}, .isShort = row.isShort};
            // The last row skips this and leaves lastUpdate unset, which puts the text without a
            // time into the picture as well.
            if (row.ago >= 0)
                content.lastUpdate = QDateTime::fromMSecsSinceEpoch(now - row.ago);
            text->setContent(content);
            column->addWidget(text);
        }
        column->addStretch(1);
        scene.mount(page, QSize(200, 150));
        scene.expectLooksLike(named("time-texts", brightness));
    }
}

TEST(KitTextScreens, SkeletonLinesAtTwoPhases)
{
    for (const auto brightness : kBrightnesses) {
        for (const auto &[phase, offset] : {std::pair{"full", 0}, std::pair{"half", 800}}) {
            // The base is a whole multiple of 1600, so the wall time modulo 1600 is just the
            // offset: 0 for "full" and 800, half of it, for "half".
            const qint64 wall = 1600LL * 1000000000LL + offset;
            // Declared before the scene, so it is in force while the widgets are built and ends
            // after the scene does.
            WallClockScope wallClock([wall] { return wall; });
            ScreenScene scene("widgets", {.brightness = brightness});
            ui::MotionScope motion(false);
            auto *page = new Surface;
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            // The left alignment keeps each bar at its own width; without it the layout would
            // stretch them all over the column.
            for (const double width : {96.0, 64.0, 36.0})
                column->addWidget(new SkeletonText({.width = width}), 0, Qt::AlignLeft);
            column->addWidget(new SkeletonText({.width = 80, .style = ui::TextStyle{.fontSize = 22}}), 0,
                              Qt::AlignLeft);
            column->addStretch(1);
            // setParent() leaves the page hidden. It appears because the window is shown only
            // afterwards, which shows its children too.
            page->setParent(&scene.window());
            page->setGeometry(0, 0, 160, 150);
            scene.window().resize(160, 150);
            scene.window().show();
            // Moves the frame clock alone: the wall clock above returns the same value on every
            // call, so the phase does not drift.
            scene.clock().advance(40ms);
            expectFrameLooksLike(scene, named(phase == std::string("full") ? "skeleton-full" : "skeleton-half",
                                              brightness));
        }
    }
}

// Percent badges stacked and right-aligned: their digits keep to one column
// of cells, so "95%" and "105%" differ by one cell, not by their glyphs.
TEST(KitTextScreens, FigureBadgesKeepTheirDigitsInColumns)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        // In a font with a narrow 1, "111%" would be narrower than "100%"; in equal cells both
        // have the same width.
        for (const char *text : {"80%", "95%", "100%", "105%", "111%", "140%"}) {
            auto *badge = new FigureBadge;
            badge->setText(QString::fromLatin1(text));
            column->addWidget(badge, 0, Qt::AlignRight);
        }
        column->addStretch(1);
        scene.mount(page, QSize(140, 250));
        scene.expectLooksLike(named("figure-badges", brightness));
    }
}

TEST(KitTextScreens, SwitchersHalfWay)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        ui::MotionScope motion(false);
        auto *page = new Surface;
        page->setParent(&scene.window());
        page->setGeometry(0, 0, 480, 80);
        scene.window().resize(480, 80);
        // The vector only lists the boxes; the page is their parent and deletes them.
        std::vector<Switcher *> boxes{new FadeBox(page), new FadeThroughBox(page), new FadeScaleBox(page),
                                      new FadeRotationScaleBox(page)};
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Left edges at 16, 132, 248 and 364; the last box ends at 464 and leaves the same 16
            // of the 480 as on the left.
            boxes[i]->setGeometry(int(16 + i * 116), 22, 100, 36);
            boxes[i]->setChild(new Pill(QStringLiteral("Start"), &colour::ColorScheme::primaryContainer),
                               QStringLiteral("start"));
        }
        scene.window().show();
        // Lets the first children come to rest, so that the picture holds only the change from
        // "Start" to "Stop".
        scene.settle();
        for (Switcher *box : boxes)
            box->setChild(new Pill(QStringLiteral("Stop"), &colour::ColorScheme::tertiaryContainer),
                          QStringLiteral("stop"));
        // All the boxes were given their new child before the clock moved, so each is 170 ms into
        // its own transition.
        scene.clock().advance(170ms);
        expectFrameLooksLike(scene, named("switchers-half-way", brightness));
    }
}

// A sidebar strip: the surface container with its entries.
class Strip final : public ui::View
{
public:
    Strip() { setFixedSize(120, 160); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
        painter.setFont(look().textTheme().labelLarge.font());
        // Rows start at 16, 52, 88 and 124. Each is 28 high, so the last ends at 152, inside the
        // fixed height of 160.
        int y = 16;
        for (const char *entry : {"Dashboard", "Proxies", "Profiles", "Tools"}) {
            const QRect row(8, y, width() - 16, 28);
            // Only the first row starts at 16, so "Dashboard" alone gets the filled shape of a
            // selected entry.
            if (y == 16)
                AppShape::all(1000).fill(painter, row, look().color(&colour::ColorScheme::secondaryContainer));
            painter.setPen(look().color(&colour::ColorScheme::onSurface));
            painter.drawText(row.adjusted(12, 0, 0, 0), Qt::AlignVCenter, QString::fromLatin1(entry));
            y += 36;
        }
    }
};

TEST(KitTextScreens, SidebarStripHalfHidden)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        ui::MotionScope motion(false);
        auto *page = new Surface;
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Starts out visible, so that hiding it below has a full width to close from.
        auto *bar = new AnimatedVisibility(VisibilityMotion::sidebar, true);
        bar->setChild(new Strip);
        row->addWidget(bar);
        // The stretch makes this surface take whatever the bar leaves: 120 of the 240 at first,
        // and more as the bar closes.
        row->addWidget(new Surface, 1);
        page->setParent(&scene.window());
        page->setGeometry(0, 0, 240, 160);
        scene.window().resize(240, 160);
        scene.window().show();
        scene.settle();
        bar->setVisibility(false);
        // Counted from the hide, as settle() has already finished whatever showing the bar set
        // off.
        scene.clock().advance(100ms);
        expectFrameLooksLike(scene, named("sidebar-half-hidden", brightness));
    }
}

} // namespace
