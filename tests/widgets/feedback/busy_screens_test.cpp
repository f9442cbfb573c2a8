/*
 * Draws the illustrations, loaders, progress bars and empty states in light and dark and compares
 * them with named pictures. A test builds a page, mounts it in a screen scene at a fixed size and
 * asks the scene for the comparison. Where motion has to be caught at a given moment, the page
 * gets its own clock, so that the scene's settling cannot carry the motion past that moment.
 * Sheets of many small drawings are painted by one page from a function passed to it.
 */
#include "app/widgets/feedback/empty_illustration.h"
#include "app/widgets/style/feedback_style.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/feedback/null_status.h"

#include "app/l10n/l10n.h"

#include "platform/ui/scope/scopes.h"

#include "tests/support/screen_scene.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

const colour::Brightness kBrightnesses[] = {colour::Brightness::light, colour::Brightness::dark};

QString named(const QString &name, colour::Brightness brightness)
{
    return brightness == colour::Brightness::dark ? name + QStringLiteral("-dark") : name;
}

// The page surface, with whatever a test paints over it.
class Page final : public ui::View
{
public:
    using Paint = std::function<void(QPainter &, const ui::Look &)>;

    explicit Page(Paint paint = {}, QWidget *parent = nullptr)
        : View(parent)
        , _paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        // An empty std::function throws when called, so a page without a paint stops at its
        // background.
        if (_paint)
            _paint(painter, look());
    }

private:
    Paint _paint;
};

// A clock of the test's own under a page, which the scene's settling does
// not move: motion there runs only as the test advances it.
struct OwnFrames
{
    // The ticker scope is set while the page has no children yet, so the loaders and bars created
    // under it take their frames from this clock and not from the scene's.
    Page *page()
    {
        auto *page = new Page;
        new ui::FrameTickerScope(page, &frames);
        return page;
    }
    void advance(std::chrono::milliseconds by) { clock.advance(std::chrono::duration_cast<ui::FrameTime>(by)); }

    // Keeps motion unreduced for as long as this object lives, so that there is movement to step
    // through.
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    // Built from `clock`, so it has to stay below it: members are initialised in the order of
    // their declaration.
    ui::FrameTicker frames{clock};
};

constexpr int kCell = 80;
constexpr int kColumns = 9;
// Counts from the last enumerator, so `search` must stay last and the values must run from 0
// without gaps.
constexpr int kIllustrations = int(NullStatusIllustration::search) + 1;

// Every illustration in a grid of cells, at `t` of `entrance`, row after
// row for each t.
Page *illustrationSheet(emptyillustration::Entrance entrance, QList<double> ts)
{
    // The closure owns copies of both arguments, since it paints after this function has returned.
    // The palette is taken from the look at paint time, so the sheet follows the scene's
    // brightness.
    return new Page([entrance, ts](QPainter &painter, const ui::Look &look) {
        // Rounds up, so that a partly filled row counts: ten pictures in nine columns would take
        // (10 + 8) / 9 = 2 rows.
        const int rows = (kIllustrations + kColumns - 1) / kColumns;
        for (qsizetype k = 0; k < ts.size(); ++k) {
            for (int i = 0; i < kIllustrations; ++i) {
                const auto illustration = NullStatusIllustration(i);
                const auto &art = emptyillustration::artOf(illustration);
                const emptyillustration::Painter picture{
                    .shape = art.shape,
                    .glyph = art.glyph,
                    .palette = emptyillustration::Palette::of(illustration, look.scheme()),
                    .entrance = entrance};
                painter.save();
                // Each time has its own block of rows. In the first block, index 11 would go to
                // column 11 % 9 = 2 and row 11 / 9 = 1, which is the point (160, 80).
                painter.translate((i % kColumns) * kCell, (int(k) * rows + i / kColumns) * kCell);
                picture.paintAt(painter, QSizeF(kCell, kCell), ts[k]);
                painter.restore();
            }
        }
    });
}

QSize sheetSize(int tCount)
{
    // Has to round as the sheet does, or the last row would be cut off.
    return QSize(kColumns * kCell, tCount * ((kIllustrations + kColumns - 1) / kColumns) * kCell);
}

TEST(BusyScreens, IllustrationsAtRest)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("busy", {.brightness = brightness});
        scene.mount(illustrationSheet(emptyillustration::Entrance::spin, {1.0}), sheetSize(1));
        scene.expectLooksLike(named("illustrations-rest", brightness));
    }
}

TEST(BusyScreens, IllustrationsEnteringAt30And60Percent)
{
    const struct
    {
        emptyillustration::Entrance entrance;
        const char *name;
    } entrances[] = {{emptyillustration::Entrance::spin, "spin"},
                     {emptyillustration::Entrance::morph, "morph"},
                     {emptyillustration::Entrance::orbit, "orbit"}};
    for (const auto brightness : kBrightnesses) {
        for (const auto &e : entrances) {
            ScreenScene scene("busy", {.brightness = brightness});
            // Both times share one picture, the block for 0.3 above the one for 0.6.
            scene.mount(illustrationSheet(e.entrance, {0.3, 0.6}), sheetSize(2));
            scene.expectLooksLike(named(QStringLiteral("illustrations-%1").arg(QLatin1String(e.name)), brightness));
        }
    }
}

TEST(BusyScreens, LoaderAtItsSevenStepStarts)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("busy", {.brightness = brightness});
        OwnFrames own;
        auto *host = scene.mount(own.page(), QSize(64, 64));
        auto *loader = new CommonCircleLoading(host);
        loader->setGeometry(8, 8, 48, 48);
        // The host is already mounted, and Qt does not show a child added to a visible widget on
        // its own.
        loader->show();
        QList<QImage> starts{loader->grab().toImage()};
        int steps = 0;
        // The bound of 30 s on the test's clock ends the loop if the steps stop coming, and the
        // assertion below then fails instead of the test hanging.
        while (starts.size() < defaultLoading.shapeCount && own.clock.now() < 30s) {
            own.advance(1ms);
            if (loader->steps() != steps) {
                steps = loader->steps();
                starts.append(loader->grab().toImage());
            }
        }
        ASSERT_EQ(starts.size(), defaultLoading.shapeCount);
        // Lays the grabs side by side, 48 px wide at a distance of 56: the last of seven starts at
        // 344 and ends at 392, which leaves 8 px in the width of 400.
        scene.mount(new Page([starts](QPainter &painter, const ui::Look &) {
                        for (qsizetype i = 0; i < starts.size(); ++i)
                            painter.drawImage(QPoint(8 + int(i) * 56, 8), starts[i]);
                    }),
                    QSize(8 + 7 * 56, 64));
        scene.expectLooksLike(named(QStringLiteral("loader-steps"), brightness));
    }
}

TEST(BusyScreens, LoaderInItsSlotsAndColours)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("busy", {.brightness = brightness});
        auto *page = new Page;
        auto *small = new CommonCircleLoading(page);
        small->setGeometry(12, 24, 24, 24);
        auto *wide = new CommonCircleLoading(page);
        // In a slot of 100 by 30 the shorter side counts, so the loader is 30 px wide and centred.
        wide->setGeometry(48, 21, 100, 30);
        auto *button = new Page([](QPainter &painter, const ui::Look &look) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.color(&colour::ColorScheme::primary));
            painter.drawEllipse(QRectF(0, 0, 56, 56));
        });
        button->setParent(page);
        button->setGeometry(170, 8, 56, 56);
        auto *onPrimary = new CommonCircleLoading(button);
        onPrimary->setGeometry(2, 2, 52, 52);
        // Read from the scene's look, so that the colour belongs to the brightness being drawn.
        onPrimary->setContent({.color = scene.look().color(&colour::ColorScheme::onPrimary)});
        scene.mount(page, QSize(260, 72));
        scene.expectLooksLike(named(QStringLiteral("loader-slots"), brightness));
    }
}

TEST(BusyScreens, ProgressBars)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("busy", {.brightness = brightness});
        auto *page = new Page;
        auto *line = new LinearProgressBar(page);
        line->setGeometry(16, 16, 208, 4);
        auto *usage = new LinearProgressBar(
            page, {.value = 0.62, .trackColor = scene.look().color(&colour::ColorScheme::surfaceContainerHighest),
                   .height = 8});
        usage->setGeometry(16, 36, 208, 8);
        // Out of range on purpose: 1.4 is drawn as full and the -1 below as empty.
        auto *full = new LinearProgressBar(page, {.value = 1.4, .height = 6});
        full->setGeometry(16, 56, 208, 6);
        auto *empty = new LinearProgressBar(page, {.value = -1, .height = 6});
        empty->setGeometry(16, 72, 208, 6);
        scene.mount(page, QSize(240, 92));
        scene.expectLooksLike(named(QStringLiteral("progress-bars"), brightness));

        // The running bar a little way into its cycle.
        OwnFrames own;
        auto *running = own.page();
        auto *bar = new LinearProgressBar(running);
        bar->setGeometry(16, 16, 208, 4);
        // The bar moves only while it is shown, so it is mounted first and the clock advanced
        // afterwards.
        scene.mount(running, QSize(240, 36));
        own.advance(700ms);
        scene.expectLooksLike(named(QStringLiteral("progress-running"), brightness));
    }
}

NullStatus *profilesEmpty()
{
    auto *button = new QPushButton(QStringLiteral("Add profile"));
    return new NullStatus({.title = QStringLiteral("No profiles yet"),
                           .message = QStringLiteral("Add one from a subscription link, a file or a QR code."),
                           .illustration = NullStatusIllustration::profile},
                          button);
}

TEST(BusyScreens, NullStatusTallAndLow)
{
    const struct
    {
        QSize size;
        const char *name;
    } sizes[] = {{QSize(420, 600), "null-status"}, {QSize(420, 500), "null-status-compact"}};
    for (const auto brightness : kBrightnesses) {
        for (const auto &s : sizes) {
            ScreenScene scene("busy", {.brightness = brightness});
            auto *page = scene.mount(new Page, s.size);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(profilesEmpty());
            // The content joined a page that was already mounted, so the layout has to run before
            // the picture is taken.
            scene.settle();
            scene.expectLooksLike(named(QString::fromLatin1(s.name), brightness));
        }
    }
}

// A list the switcher fades away from.
Page *listContent()
{
    return new Page([](QPainter &painter, const ui::Look &look) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (int row = 0; row < 5; ++row) {
            // Cards are 52 high at a distance of 64, so 12 px lie between them. The width is read
            // while painting, so they follow the page's size.
            const QRectF card(16, 16 + row * 64, painter.device()->width() - 32, 52);
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.color(&colour::ColorScheme::surfaceContainerHigh));
            painter.drawRoundedRect(card, 12, 12);
            painter.setBrush(look.color(&colour::ColorScheme::primary));
            painter.drawEllipse(QRectF(card.left() + 14, card.top() + 14, 24, 24));
        }
    });
}

TEST(BusyScreens, SwitcherMidFade)
{
    // Fixes the language, so that localised text in the pictures does not depend on the
    // environment.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    for (const auto brightness : kBrightnesses) {
        // The entering pictures pick the same entrances every run.
        emptyillustration::seedEntrances(3);
        ScreenScene scene("busy", {.brightness = brightness});
        OwnFrames own;
        auto *page = own.page();
        // Starts out showing the list, so that the first change of state below has something to
        // fade from.
        auto *switcher =
            new NullStatusSwitcher(profilesEmpty(), listContent(), {.isEmpty = false}, false, page);
        scene.mount(page, QSize(420, 600));
        // No layout sizes the switcher, so it takes the page's rectangle once mounting has given
        // the page its size.
        switcher->setGeometry(page->rect());
        switcher->setState({.isEmpty = true, .isSearching = true});
        // Stops partway through the fade, and the test's own clock holds it there while the
        // picture is taken.
        own.advance(90ms);
        scene.expectLooksLike(named(QStringLiteral("switcher-to-no-results"), brightness));
        // Lets the first fade run out before the second begins, so that the two do not mix in the
        // next picture.
        own.advance(600ms);
        switcher->setState({.isEmpty = false, .isSearching = false});
        own.advance(120ms);
        scene.expectLooksLike(named(QStringLiteral("switcher-to-content"), brightness));
    }
}

} // namespace
