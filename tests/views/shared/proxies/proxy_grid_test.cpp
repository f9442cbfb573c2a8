/*
 * Drives ProxyGrid and its card painter inside a screen scene and checks layout, painted pixels,
 * mouse and keyboard input, accessibility alerts, repainted regions and reference pictures.
 * GridScene owns the scene and its cells: its setters write groups, delays and test phases, and
 * the grid's cards pick the changes up from there. A press on the grid reaches the recording
 * action, which notes it and stores a pick back into the profile, so selection runs full circle.
 * LargeGrid adds thousands of cards to show that work stays limited to those near the view.
 */
#include "app/common/proxies/proxy_delay.h"
#include "app/views/shared/proxies/proxies_style.h"
#include "app/widgets/style/proxy_style.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/state/proxy_selection.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/widgets/proxy/delay_color.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/controls/view.h"

#include "tests/providers/state/state_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/views/proxies/proxies_test_support.h"
#include "tests/widgets/accessible_events.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace proxygridtest {

using colour::ColorScheme;
using namespace statetest;
using proxiestest::RecordingProxiesAction;
using proxiestest::Sent;

// Groups, delays and phases must share this URL: a result is looked up by proxy name and test URL
// together, so one stored under another URL would not reach the card.
const QString kUrl = QStringLiteral("http://t.example");

// Message texts from the application's catalogue rather than their keys.
void useCatalogueTexts()
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
}

// Collects the regions the grid's canvas is asked to paint.
class PaintRecorder final : public QObject
{
public:
    explicit PaintRecorder(QWidget *canvas)
    {
        // The filter sits on the canvas, not on the grid, so the recorded regions are in the same
        // coordinates as cardRect().
        canvas->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions add up over several paint events until a test clears them, so a change painted
        // in two steps is still seen whole.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Lets the event through, so the canvas still paints while it is being watched.
        return false;
    }
    QRegion painted;
};

// A screen scene over a profile whose picks the recording action stores,
// with groups, delays and test phases set by the test.
struct GridScene
{
    // The override's lambdas capture this, so a scene must stay where it was built and cannot be
    // copied or moved. They also write action, whose initialiser runs after the scene's; the
    // provider is therefore read in the constructor's body, where the pointer is no longer reset
    // to null.
    explicit GridScene(colour::Brightness brightness = colour::Brightness::light)
        : scene(QStringLiteral("proxies"),
                ScreenScene::Options{
                    .overrides = {profilesProvider.overrideWithValue(QList<Profile>{profile(1)}),
                                  proxiesActionProvider.overrideWith(
                                      [this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                                          auto made = std::make_shared<RecordingProxiesAction>(
                                              ref.container(), [this](const Sent &s) { pick(s.group, s.proxy); });
                                          // A plain pointer for the tests to look through; the
                                          // returned shared pointer is what keeps the action
                                          // alive.
                                          action = made.get();
                                          return made;
                                      })},
                    .brightness = brightness})
    {
        useCatalogueTexts();
        settings = holdSettings(cells());
        cells().notifier(currentProfileIdProvider).setValue(1);
        (void)cells().read(proxiesActionProvider);
    }

    cells::ProviderContainer &cells() { return scene.container(); }
    void setGroups(const QList<Group> &groups) { cells().notifier(groupsProvider).setValue(groups); }
    void pick(const QString &group, const QString &proxy)
    {
        // Works on copies and hands back a whole new list, since the change has to go through the
        // notifier for the cards to hear of it. A second pick in the same group replaces the
        // first. The list must hold a profile, which the constructor's override provides.
        QList<Profile> profiles = cells().read(profilesProvider);
        OrderedMap<QString, QString> map = profiles[0].selectedMap;
        map.insert(group, proxy);
        profiles[0].selectedMap = map;
        cells().notifier(profilesProvider).setValue(profiles);
    }
    void setDelays(const QList<Delay> &delays) { cells().notifier(delayDataSourceProvider).setDelays(delays); }
    void setPhases(const QHash<QString, DelayTestPhase> &phases)
    {
        cells().notifier(pendingDelayTestsProvider).setValue(phases);
    }
    [[nodiscard]] ProxyLineHeights lines() const { return ProxyLineHeights::of(scene.look().measure()); }

    ProxyGrid *mount(const QList<Group> &groups, ProxyCardType type, int columns, QSize size)
    {
        // The cells get the groups before the grid gets its content, so a card finds its group in
        // place when it first reads its live values. The grid is a child of the scene's window,
        // which deletes it.
        setGroups(groups);
        grid = new ProxyGrid(&scene.window());
        grid->setContent(contentOf(groups, type, columns));
        scene.mount(grid, size);
        return grid;
    }
    [[nodiscard]] ProxyGridContent contentOf(const QList<Group> &groups, ProxyCardType type, int columns) const
    {
        // The row extent is computed from the line heights of the scene's own look, the one the
        // painter lays text out with. Heights from another look would cut the cards or leave gaps
        // in them.
        ProxyGridContent content{.cardType = type, .columns = columns, .rowExtent = getRowExtent(lines(), type)};
        for (const Group &g : groups)
            content.groups.append({g.name, g.type, g.testUrl, g.all});
        return content;
    }
    // The delay part's content rectangle of a card, in canvas coordinates.
    [[nodiscard]] QRectF delayRect(int row, int column) const
    {
        // Runs the grid's own painter over a cell of the same size and shifts the result by the
        // cell's corner, so the tests need no copy of the layout's numbers. The cell must hold a
        // card, as the content is dereferenced unchecked.
        const QRectF cell = grid->cardRect(row, column);
        const auto content = grid->contentOf(row, column);
        return grid->cardPainter().layout(*content, cell.size(), scene.look()).delay.translated(cell.topLeft());
    }

    // Declared first and so destroyed last: the settings subscription below ends while the
    // container it belongs to still exists.
    ScreenScene scene;
    RecordingProxiesAction *action = nullptr;
    cells::Subscription settings;
    ProxyGrid *grid = nullptr;
};

Group testGroup(const QString &name, const QStringList &proxies, GroupType type = GroupType::Selector,
                std::optional<QString> now = std::nullopt)
{
    // Gives the group the common test URL; without it the delays and phases set under kUrl would
    // not match its cards.
    return group(name, members(proxies), {.type = type, .now = std::move(now), .testUrl = kUrl});
}

// Pixels of `rect` within `tolerance` of `colour` in every channel.
int pixelsNear(const QImage &image, const QRectF &rect, const QColor &colour, int tolerance = 24)
{
    int n = 0;
    // Rounds outwards to whole pixels, then clips to the image, so the loops stay within bounds
    // and a rectangle outside the image counts 0.
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

// What `colour` at `alpha` looks like over `under`.
QColor over(const QColor &colour, double alpha, const QColor &under)
{
    // Blends each channel in proportion: at an alpha of 0.38 the result is 38% of the colour and
    // 62% of what lies under it.
    return QColor::fromRgbF(colour.redF() * alpha + under.redF() * (1 - alpha),
                            colour.greenF() * alpha + under.greenF() * (1 - alpha),
                            colour.blueF() * alpha + under.blueF() * (1 - alpha));
}

// Positive values are shown in milliseconds, -1 is the timeout, and 0 and the other negative
// values are failures. Timeout and failure share the error colour, so the text is what tells them
// apart.
TEST(ProxyDelayPart, TextsAndColoursOfResults)
{
    useCatalogueTexts();
    const colour::ColorScheme scheme =
        colour::ColorScheme::fromSeed(ScreenScene::kSeed, colour::Brightness::light, colour::SchemeVariant::tonalSpot);
    const QColor error = ui::toQColor(scheme.error);
    struct Case
    {
        qint64 delay;
        QString text;
        QColor colour;
    };
    const Case cases[] = {
        {45, QStringLiteral("45 ms"), ColorSchemeExtension::success(scheme)},
        {600, QStringLiteral("600 ms"), ColorSchemeExtension::warning(scheme)},
        {-1, QStringLiteral("Timeout"), error},
        {0, QStringLiteral("Failed"), error},
        {-2, QStringLiteral("Failed"), error},
        {-5, QStringLiteral("Failed"), error},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(delayTextOf(c.delay), c.text) << c.delay;
        EXPECT_EQ(ColorSchemeExtension::delayColor(scheme, int(c.delay)), c.colour) << c.delay;
    }
}

// The card's content fills exactly the height the geometry gives it, at
// every text scale: 10 above, the name, 8, the second line (and 6 and the
// delay line), 10 below.
TEST(ProxyCardLayout, ContentTakesExactlyTheGeometrysHeights)
{
    // The second scale shows that text heights grow with it while the gaps of 10, 8 and 6 stay.
    // With line heights of 20, 16 and 14, for example, the expand card is 10 + 40 + 8 + 16 + 6 +
    // 14 + 10 = 104 high, shrink 84 and min 64.
    for (const double scale : {1.0, 1.3}) {
        const ui::Look look(ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light), scale);
        const ProxyLineHeights lines = ProxyLineHeights::of(look.measure());
        const ProxyCardPainter painter;
        for (const ProxyCardType type : {ProxyCardType::expand, ProxyCardType::shrink, ProxyCardType::min}) {
            SCOPED_TRACE(int(type));
            ProxyCardContent content{.key = {.groupName = "G", .proxy = member("A"), .cardType = type}};
            content.live.delay = 45;
            const QSizeF size(240, getItemHeight(lines, type));
            const ProxyCardLayout laid = painter.layout(content, size, look);
            EXPECT_DOUBLE_EQ(laid.name.top(), 10);
            // Two lines are reserved for the name outside the min type even when, as here, the
            // name is a single letter, so cards in one row stay equal in height.
            EXPECT_DOUBLE_EQ(laid.name.height(), type == ProxyCardType::min ? lines.bodyMedium : 2 * lines.bodyMedium);
            EXPECT_DOUBLE_EQ(laid.second.top(), laid.name.bottom() + 8);
            EXPECT_DOUBLE_EQ(laid.second.height(), lines.bodySmall);
            EXPECT_DOUBLE_EQ(laid.delay.height(), lines.labelSmall);
            if (type == ProxyCardType::expand) {
                EXPECT_DOUBLE_EQ(laid.delay.top(), laid.second.bottom() + 6);
                EXPECT_DOUBLE_EQ(laid.delay.left(), defaultProxyCard.padding) << "below the description, at the left";
                EXPECT_DOUBLE_EQ(laid.delay.bottom() + 10, size.height());
            } else {
                EXPECT_DOUBLE_EQ(laid.second.bottom() + 10, size.height());
                EXPECT_DOUBLE_EQ(laid.delay.right(), size.width() - defaultProxyCard.padding) << "at the right end";
                // Here the delay shares the second line with the description, which has to end
                // before it; in the expand type it has a line of its own.
                EXPECT_LE(laid.second.right(), laid.delay.left());
            }
            EXPECT_DOUBLE_EQ(laid.badge.top(), defaultProxyCard.badgeInset);
            EXPECT_DOUBLE_EQ(laid.badge.right(), size.width() - defaultProxyCard.badgeInset);
            EXPECT_DOUBLE_EQ(laid.badge.width(), lines.labelSmall + 2 * defaultProxyCard.badgePadding);
        }
    }
}

TEST(ProxyDelayPart, EachPhaseIsPaintedAsItsTableSays)
{
    GridScene s;
    // One row of five columns, so the column number alone picks the state to look at. The card
    // named "new" gets neither a phase nor a delay.
    const Group g = testGroup("G", {"run", "wait", "new", "fast", "dead"});
    s.setDelays({Delay{.name = "fast", .url = kUrl, .value = 45}, Delay{.name = "dead", .url = kUrl, .value = 0}});
    s.setPhases({{delayTestKey(kUrl, "run"), DelayTestPhase::running},
                 {delayTestKey(kUrl, "wait"), DelayTestPhase::queued}});
    s.mount({g}, ProxyCardType::shrink, 5, QSize(1000, 200));
    const QImage image = s.scene.render();
    const ui::Look &look = s.scene.look();
    const double ls = s.lines().labelSmall;

    struct Case
    {
        int column;
        DelayShown shown;
        QColor ink;
    };
    const QColor variant = look.color(&ColorScheme::onSurfaceVariant);
    // The card's background, taken from the untested card 4 pixels below its top edge. The name
    // starts 10 below that edge, so no text colours the sample.
    const QColor surface = image.pixelColor(s.grid->cardRect(0, 2).toAlignedRect().topLeft() + QPoint(20, 4));
    const Case cases[] = {
        {0, DelayShown::running, look.color(&ColorScheme::primary)},
        {1, DelayShown::queued, over(variant, 0.38, surface)},
        {2, DelayShown::untested, variant},
        {3, DelayShown::value, ColorSchemeExtension::success(look.scheme())},
        {4, DelayShown::value, look.color(&ColorScheme::error)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // The content may be empty for a cell without a card, so it is asserted before the live
        // values are read.
        const auto content = s.grid->contentOf(0, c.column);
        ASSERT_TRUE(content);
        EXPECT_EQ(delayShownOf(content->live), c.shown);
        const QRectF delay = s.delayRect(0, c.column);
        if (c.shown != DelayShown::value) {
            EXPECT_DOUBLE_EQ(delay.width(), ls) << "glyphs sit in a square LS wide";
            EXPECT_DOUBLE_EQ(delay.height(), ls);
        }
        // Thin glyphs have few pixels of pure colour, most being blended at the edges, so a
        // handful within a tight tolerance is taken as proof of the ink.
        EXPECT_GT(pixelsNear(image, delay, c.ink, 12), 3);
        // Only the text of a value carries the result's colour.
        for (const Case &other : cases) {
            if (other.shown == DelayShown::value && other.column != c.column && c.shown != DelayShown::value)
                EXPECT_EQ(pixelsNear(image, delay, other.ink, 12), 0);
        }
    }
    // A delay of 0 is a stored result that reads as failed; it must not be taken for the absence
    // of a result.
    EXPECT_EQ(s.grid->contentOf(0, 4)->live.delay, 0);
}

TEST(ProxyDelayPart, ATestStartsFromTheButtonTheTextAndTheKeyboard)
{
    GridScene s;
    const Group g = testGroup("G", {"new", "fast", "wait"});
    s.setDelays({Delay{.name = "fast", .url = kUrl, .value = 45}});
    s.setPhases({{delayTestKey(kUrl, "wait"), DelayTestPhase::queued}});
    s.mount({g}, ProxyCardType::expand, 3, QSize(1000, 200));
    QWidget *canvas = s.grid->canvas();
    using Tested = QList<std::pair<QString, QString>>;

    // delayRect() gives canvas coordinates, so its centre can serve directly as the click
    // position.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, s.delayRect(0, 0).center().toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, s.delayRect(0, 1).center().toPoint());
    EXPECT_EQ(s.action->tested, (Tested{{"new", kUrl}, {"fast", kUrl}})) << "the lightning button, then the text";
    EXPECT_TRUE(s.action->sent.isEmpty()) << "a press on the delay part selects nothing";

    // A queued test takes no second press: the click falls to the card.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, s.delayRect(0, 2).center().toPoint());
    // Still 2 as before, while the pick below shows where the press went instead.
    EXPECT_EQ(s.action->tested.size(), 2);
    EXPECT_EQ(s.action->sent, (QList<Sent>{{"G", "wait"}}));

    canvas->setFocus();
    // Focuses the text of the finished card "fast". Enter and Space each start a test there, which
    // takes the count from 2 to 4.
    s.grid->setFocusedRow(0, ProxyGrid::delayPart(1));
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::keyClick(canvas, Qt::Key_Space);
    EXPECT_EQ(s.action->tested.size(), 4);
    EXPECT_EQ(s.action->tested.back(), std::pair(QStringLiteral("fast"), kUrl));
    // Enter on the card itself selects.
    s.grid->setFocusedRow(0, ProxyGrid::cardPart(0));
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(s.action->sent.back(), (Sent{"G", "new"}));
    EXPECT_EQ(s.action->tested.size(), 4);
}

TEST(ProxyDelayPart, ShownStateFollowsTheTestThroughItsPhases)
{
    GridScene s;
    s.mount({testGroup("G", {"A", "B"})}, ProxyCardType::shrink, 2, QSize(600, 200));
    const auto shown = [&] {
        // Changes in the cells reach a card later than the call that makes them, so reading before
        // settling could return the previous state.
        s.scene.settle();
        return delayShownOf(s.grid->contentOf(0, 0)->live);
    };
    EXPECT_EQ(shown(), DelayShown::untested);
    s.setPhases({{delayTestKey(kUrl, "A"), DelayTestPhase::queued}});
    EXPECT_EQ(shown(), DelayShown::queued);
    s.setPhases({{delayTestKey(kUrl, "A"), DelayTestPhase::running}});
    EXPECT_EQ(shown(), DelayShown::running);
    // A finished test is two writes, the phase removed and the delay stored. Batching them keeps
    // the card from falling back to untested in between.
    s.cells().batch([&] {
        s.setPhases({});
        s.setDelays({Delay{.name = "A", .url = kUrl, .value = 120}});
    });
    EXPECT_EQ(shown(), DelayShown::value);
    EXPECT_EQ(s.grid->contentOf(0, 0)->live.delay, 120);
    EXPECT_EQ(delayShownOf(s.grid->contentOf(0, 1)->live), DelayShown::untested) << "the other card is untouched";
}

// A delay result is a live region: a reader hears the card's name with its
// type and delay (or the timeout) as the result arrives; a card's first
// reading, a test starting and an unchanged value tell nothing.
TEST(ProxyGridLive, ADelayResultIsAnnouncedOnItsCard)
{
    // Declared before the scene, so it already listens while the scene is built and goes away
    // after it.
    AccessibleEvents events;
    GridScene s;
    s.mount({testGroup("G", {"A", "B"})}, ProxyCardType::shrink, 2, QSize(600, 200));
    s.scene.settle();
    EXPECT_EQ(events.count(QAccessible::Alert), 0) << "cards read for the first time";
    // The steps build on one another: each starts from the delays and phases the one before has
    // left, so their order cannot be changed freely. In "timeout" the delay of A is repeated
    // unchanged beside the new one of B, and only B may be heard.
    const struct
    {
        const char *step;
        std::function<void()> change;
        // The card's name and what its description must hold; none: silent.
        std::optional<std::pair<QString, QString>> heard;
    } steps[] = {
        {"running", [&] { s.setPhases({{delayTestKey(kUrl, "A"), DelayTestPhase::running}}); }, std::nullopt},
        {"result",
         [&] {
             s.cells().batch([&] {
                 s.setPhases({});
                 s.setDelays({Delay{.name = "A", .url = kUrl, .value = 120}});
             });
         },
         std::pair{QStringLiteral("A"), QStringLiteral("120 ms")}},
        {"same value", [&] { s.setDelays({Delay{.name = "A", .url = kUrl, .value = 120}}); }, std::nullopt},
        {"timeout",
         [&] {
             s.setDelays({Delay{.name = "A", .url = kUrl, .value = 120}, Delay{.name = "B", .url = kUrl, .value = -1}});
         },
         std::pair{QStringLiteral("B"), delayTextOf(-1)}},
        {"timeout after a result",
         [&] {
             s.setDelays({Delay{.name = "A", .url = kUrl, .value = -1}, Delay{.name = "B", .url = kUrl, .value = -1}});
         },
         std::pair{QStringLiteral("A"), delayTextOf(-1)}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // Drops what earlier steps have announced; without it the silent steps would see old
        // alerts.
        events.events.clear();
        step.change();
        s.scene.settle();
        std::vector<std::pair<QString, QString>> heard;
        for (const AccessibleEvents::Seen &seen : events.events) {
            // Other event types are passed over, and an interface that is null or no longer valid
            // is skipped before its texts are read.
            if (seen.type == QAccessible::Alert && seen.iface && seen.iface->isValid())
                heard.emplace_back(seen.iface->text(QAccessible::Name), seen.iface->text(QAccessible::Description));
        }
        if (!step.heard) {
            // The message reads the first entry of a list that should be empty. That holds because
            // gtest evaluates the streamed text only when the expectation fails, and then there is
            // an entry.
            EXPECT_TRUE(heard.empty()) << heard.front().first.toStdString();
            continue;
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard.front().first, step.heard->first);
        // Contains rather than equals, because the description carries the proxy's type as well.
        EXPECT_TRUE(heard.front().second.contains(step.heard->second)) << heard.front().second.toStdString();
    }
}

// Frames on the manual clock, with motion on: a change of what the delay
// part shows cross-fades over 300 ms, and every spinner of the grid shows
// the same picture of one clock. A few frames are written beside the
// goldens for a person to look at.
TEST(ProxyDelayPart, ChangesCrossFadeAndSpinnersShareOneClock)
{
    GridScene s;
    s.mount({testGroup("G", {"A", "B", "C"})}, ProxyCardType::shrink, 3, QSize(720, 120));
    // Starts after the mount, so it governs the changes below and not the first appearance of the
    // cards.
    ui::MotionScope motion(false);
    ProxyGrid *grid = s.grid;
    const auto paintOf = [&](int column) {
        const auto content = grid->contentOf(0, column);
        // Asks the grid what it would paint at this moment, so that fades and spinner angles can
        // be compared as numbers instead of pixels.
        return grid->paintOf(content->key.id(), PaintedRowState{}, column);
    };
    // Posted events are sent twice: first so that a change made just before can start its run,
    // then so that what the clock's step has caused is handled before the picture is taken.
    const auto frame = [&](std::chrono::milliseconds by, int index) {
        // Changes reach the parts on the loop's turn; their run waits for
        // the next frame.
        QCoreApplication::sendPostedEvents();
        s.scene.clock().advance(by);
        QCoreApplication::sendPostedEvents();
        const QString path = s.scene.filesOf(QStringLiteral("proxy_cards_motion_frame_%1").arg(index)).actual;
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(QFileInfo(path).path());
        s.scene.window().grab().toImage().save(path);
    };

    s.setPhases({{delayTestKey(kUrl, "A"), DelayTestPhase::running},
                 {delayTestKey(kUrl, "B"), DelayTestPhase::running}});
    frame(std::chrono::milliseconds(20), 0);
    EXPECT_EQ(delayShownOf(grid->contentOf(0, 0)->live), DelayShown::running);
    // The clock now stands at 150 ms, about halfway through a fade of 300 ms. The wide bounds of
    // 0.1 and 0.9 leave room for the fade having begun on the first frame at 20 ms.
    frame(std::chrono::milliseconds(130), 1);
    const ProxyCardPaint mid = paintOf(0);
    ASSERT_TRUE(mid.from);
    EXPECT_EQ(delayShownOf(*mid.from), DelayShown::untested) << "fading out of the lightning button";
    EXPECT_GT(mid.fade, 0.1);
    EXPECT_LT(mid.fade, 0.9);
    EXPECT_FALSE(paintOf(2).from) << "the untouched card does not fade";

    // At 350 ms the fade is over, even when counted from the first frame.
    frame(std::chrono::milliseconds(200), 2);
    EXPECT_FALSE(paintOf(0).from) << "the fade has ended";
    const SpinnerFrame first = paintOf(0).spinner;
    // Both angles are read at the same clock time; separate clocks per card could drift apart
    // here.
    EXPECT_EQ(paintOf(1).spinner.angle, first.angle);
    frame(std::chrono::milliseconds(300), 3);
    EXPECT_NE(paintOf(0).spinner.angle, first.angle) << "the spinners turn while tests run";
    EXPECT_EQ(paintOf(1).spinner.angle, paintOf(0).spinner.angle);
    EXPECT_TRUE(s.scene.clock().framesWanted());

    s.setPhases({});
    frame(std::chrono::milliseconds(20), 4);
    // Longer than the fade back to the untested state, which needs frames of its own after the
    // tests have stopped.
    frame(std::chrono::milliseconds(400), 5);
    EXPECT_FALSE(s.scene.clock().framesWanted()) << "no frames once nothing runs or fades";
}

// A tooltip adds what the card does not show: the full type when its line is cut, and what the
// lightning button does. A finished delay already reads as text, so it has no tooltip, but its
// text serves as the accessible name.
TEST(ProxyCardText, TooltipsOnlyForCutTypesAndTheTestButtonAndLayoutsAreKept)
{
    GridScene s;
    const QString longType = QStringLiteral("A protocol type with a name far too long for its line");
    const Group g = group(QStringLiteral("G"), {member("short", "ss"), member("long", longType), member("tested")},
                          {.testUrl = kUrl});
    s.setDelays({Delay{.name = "tested", .url = kUrl, .value = 45}});
    s.mount({g}, ProxyCardType::min, 3, QSize(600, 120));
    const PaintedRowPainter *painter = s.grid->painter();
    const QModelIndex row = s.grid->model()->index(0, 0);
    EXPECT_EQ(painter->toolTip(row, ProxyGrid::cardPart(0)), QString());
    EXPECT_EQ(painter->toolTip(row, ProxyGrid::cardPart(1)), longType);
    EXPECT_EQ(painter->toolTip(row, ProxyGrid::delayPart(0)), QStringLiteral("Delay test"));
    EXPECT_EQ(painter->toolTip(row, ProxyGrid::delayPart(2)), QString());
    EXPECT_EQ(painter->accessibleName(row, ProxyGrid::cardPart(1)), QStringLiteral("long"));
    EXPECT_EQ(painter->accessibleName(row, ProxyGrid::delayPart(2)), QStringLiteral("45 ms"));

    // Painting again lays out no text again.
    (void)s.scene.render();
    // Taken after a first rendering, which may still lay out text. The second rendering has the
    // same content and size, so it has to find its layouts stored.
    const int laid = s.grid->cardPainter().layoutCount();
    EXPECT_GT(laid, 0);
    s.grid->canvas()->update();
    (void)s.scene.render();
    EXPECT_EQ(s.grid->cardPainter().layoutCount(), laid);
}

// 200 groups of 50 proxies in 4 columns: 2,600 rows.
struct LargeGrid
{
    LargeGrid()
    {
        // 50 proxies in 4 columns make 12 full rows and one of 2 cards, so 13 rows per group and
        // 200 * 13 = 2,600 in total. Names are unique over all groups, which lets a test address a
        // single card by its proxy.
        for (int g = 0; g < 200; ++g) {
            QStringList names;
            for (int p = 0; p < 50; ++p)
                names.append(QStringLiteral("g%1-p%2").arg(g).arg(p));
            groups.append(testGroup(QStringLiteral("G%1").arg(g), names));
        }
        s.mount(groups, ProxyCardType::shrink, 4, QSize(1000, 800));
        // Paints reach the canvas only once the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&s.scene.window()));
        // Created after the grid is mounted and exposed, so the canvas exists.
        recorder = std::make_unique<PaintRecorder>(s.grid->canvas());
    }

    // Cards whose delay cell is built: the cells only watched cards hold.
    [[nodiscard]] int builtDelays()
    {
        // Lets pending openings and closings of cards finish first; otherwise the count could
        // include cards that have just left the view.
        QCoreApplication::sendPostedEvents();
        int n = 0;
        for (const Group &g : std::as_const(groups)) {
            for (const Proxy &p : g.all)
                n += s.cells().exists(delayProvider(DelayKey{.proxyName = p.name, .testUrl = kUrl})) ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] int cardsNear(RowExtentIndex::Range range) const
    {
        int n = 0;
        // The margin is one row on either side, cut off at the ends of the grid: rows 0 to 8 in
        // view count as 0 to 9. cardCount() is asked per row, because the last row of a group is
        // shorter.
        for (int row = std::max(0, range.first - 1); row <= std::min(s.grid->rowCount() - 1, range.last + 1); ++row)
            n += s.grid->cardCount(row);
        return n;
    }
    void paintNow() { s.scene.paintNow(); }
    QRegion paintedAfter(const std::function<void()> &change)
    {
        // Flushes paints that are still due and then clears the record, so the returned region
        // comes from the change alone.
        paintNow();
        recorder->painted = {};
        change();
        paintNow();
        return recorder->painted;
    }

    GridScene s;
    QList<Group> groups;
    // The last member and so the first destroyed: the filter goes while the canvas it watches
    // still exists.
    std::unique_ptr<PaintRecorder> recorder;
};

// Watched cards are counted in two ways, by the grid itself and by the delay cells that exist.
// Both must equal the cards of the visible rows and the margin, so a subscription that outlives
// its card shows up as a surplus cell.
TEST(ProxyGridLive, OnlyCardsInViewAndTheMarginHoldSubscriptions)
{
    LargeGrid large;
    ProxyGrid *grid = large.s.grid;
    ASSERT_EQ(grid->rowCount(), 2600);
    const RowExtentIndex::Range first = grid->rowsInView();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.first, 0);
    const int near = large.cardsNear(first);
    EXPECT_EQ(int(grid->watchedCards()), near);
    EXPECT_EQ(large.builtDelays(), near);
    // An upper bound against a total of 10,000 proxies, in case both counts agreed on too many.
    EXPECT_LT(near, 60);

    // Moves by the height of the mounted grid, which takes the first rows and the margin out of
    // reach; more than two rows must lie above the view for the last check to hold.
    grid->jumpTo(grid->scrollOffset() + 800);
    large.s.scene.settle();
    const RowExtentIndex::Range second = grid->rowsInView();
    EXPECT_GT(second.first, 2);
    EXPECT_EQ(int(grid->watchedCards()), large.cardsNear(second));
    EXPECT_EQ(large.builtDelays(), large.cardsNear(second)) << "the first viewport's subscriptions ended";
    EXPECT_FALSE(large.s.cells().exists(delayProvider(DelayKey{.proxyName = "g0-p0", .testUrl = kUrl})));
}

TEST(ProxyGridLive, AChangeRepaintsOnlyTheCardsItConcerns)
{
    LargeGrid large;
    ProxyGrid *grid = large.s.grid;
    // Row 1 holds G0's proxies 4 to 7.
    const QRegion one =
        large.paintedAfter([&] { large.s.setDelays({Delay{.name = "g0-p5", .url = kUrl, .value = 80}}); });
    // In four columns proxy 5 sits at row 5 / 4 = 1 and column 5 % 4 = 1. The regions are compared
    // exactly, so repainting a whole row or a neighbour would fail.
    EXPECT_EQ(one, QRegion(grid->cardRect(1, 1).toAlignedRect()));
    EXPECT_EQ(grid->contentOf(1, 1)->live.delay, 80);

    // Selects g0-p2 beforehand and settles, so the next pick has a selected card to clear. It then
    // concerns two cards, the old one at row 0 and the new one at row 1, both in column 2.
    large.s.pick("G0", "g0-p2");
    large.s.scene.settle();
    const QRegion two = large.paintedAfter([&] { large.s.pick("G0", "g0-p6"); });
    EXPECT_EQ(two, QRegion(grid->cardRect(0, 2).toAlignedRect()) + QRegion(grid->cardRect(1, 2).toAlignedRect()));
    EXPECT_TRUE(grid->contentOf(1, 2)->live.selected);
    EXPECT_FALSE(grid->contentOf(0, 2)->live.selected);

    const QRegion none =
        large.paintedAfter([&] { large.s.setDelays({Delay{.name = "g150-p3", .url = kUrl, .value = 70}}); });
    EXPECT_TRUE(none.isEmpty()) << "a card out of view paints nothing";
}

// A page hands the grid its content from a watching part: the cards' own
// parts open inside that run and read their values.
TEST(ProxyGridLive, ContentHandedOverFromAWatchingPart)
{
    GridScene s;
    s.setDelays({Delay{.name = "B", .url = kUrl, .value = 300}});
    s.mount({}, ProxyCardType::shrink, 2, QSize(600, 300));
    ProxyGrid *grid = s.grid;
    // The effect runs again whenever the groups change, so setContent() is called while cells are
    // being evaluated and not from plain test code.
    const cells::Subscription page = s.cells().effect([&](cells::Ref &ref) {
        grid->setContent(s.contentOf(ref.watch(groupsProvider), ProxyCardType::shrink, 2));
    });
    s.setGroups({testGroup("G", {"A", "B", "C"}), testGroup("H", {"B"})});
    s.scene.settle();
    // Three cards in two columns take two rows and the single card of H a third. B appears in both
    // groups and is watched once in each, so there are 4 watched cards for 3 proxies, and both
    // cards of B show the same delay.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->watchedCards(), 4u);
    EXPECT_EQ(grid->contentOf(0, 1)->live.delay, 300);
    EXPECT_EQ(grid->contentOf(2, 0)->live.delay, 300);
    EXPECT_EQ(grid->cardAt(1, 1), std::nullopt) << "an empty cell after the last card of a short row";

    s.setGroups({testGroup("G", {"C"})});
    s.scene.settle();
    EXPECT_EQ(grid->rowCount(), 1);
    // The cards that are gone give up their subscriptions without any scrolling.
    EXPECT_EQ(grid->watchedCards(), 1u);
}

TEST(ProxyGridKeys, OneTabStopArrowsMoveAndRightEntersTheDelayPart)
{
    GridScene s;
    s.setGroups({testGroup("G", {"A", "B", "C", "D", "E"})});
    auto *page = new QWidget(&s.scene.window());
    auto *column = new QVBoxLayout(page);
    auto *before = new QPushButton(QStringLiteral("before"), page);
    auto *grid = new ProxyGrid(page);
    auto *after = new QPushButton(QStringLiteral("after"), page);
    // The page builds the grid itself instead of using mount(), so the pointer is set by hand for
    // delayRect() further down.
    s.grid = grid;
    grid->setContent(s.contentOf({testGroup("G", {"A", "B", "C", "D", "E"})}, ProxyCardType::shrink, 3));
    column->addWidget(before);
    column->addWidget(grid, 1);
    column->addWidget(after);
    s.scene.mount(page, QSize(800, 400));
    s.scene.window().activateWindow();
    // Focus moves only in an active window, so the key presses below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.scene.window()));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid->canvas());
    QTest::keyClick(grid->canvas(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "the grid is one tab stop";
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), grid->canvas());

    struct Step
    {
        Qt::Key key;
        int row;
        int part;
    };
    // Row 0 holds A, B and C, row 1 D and E. Right goes from a card to its delay part and on to
    // the next card, while Left goes from card to card and passes over the delay parts. Left from
    // the first card of a row continues at the last card of the row above; Up in the first row
    // stays.
    const Step steps[] = {
        {Qt::Key_Right, 0, ProxyGrid::cardPart(0)}, // the first arrow lands on the first card
        {Qt::Key_Right, 0, ProxyGrid::delayPart(0)},
        {Qt::Key_Right, 0, ProxyGrid::cardPart(1)},
        {Qt::Key_Down, 1, ProxyGrid::cardPart(1)},
        {Qt::Key_Right, 1, ProxyGrid::delayPart(1)},
        {Qt::Key_Right, 1, ProxyGrid::delayPart(1) + 0}, // the last card of a short row: stays
        {Qt::Key_Left, 1, ProxyGrid::cardPart(1)},
        {Qt::Key_Left, 1, ProxyGrid::cardPart(0)},
        {Qt::Key_Left, 0, ProxyGrid::cardPart(2)},
        {Qt::Key_Up, 0, ProxyGrid::cardPart(2)},
    };
    for (const Step &step : steps) {
        QTest::keyClick(grid->canvas(), step.key);
        // Focus is held by the row's key, so the expected row number is turned into a key before
        // comparing.
        EXPECT_EQ(grid->focused().key, grid->keyOf(step.row)) << step.key;
        EXPECT_EQ(grid->focused().part, step.part) << step.key;
    }

    // The ring of a focused delay part: primary, 2 px wide, standing out of
    // its content.
    grid->setFocusedRow(0, ProxyGrid::delayPart(1));
    const QImage image = s.scene.render();
    // The picture is of the whole window, whereas the rectangle is relative to the canvas, which
    // lies below a button; hence the shift.
    const QRectF delay = s.delayRect(0, 1).translated(grid->canvas()->mapTo(&s.scene.window(), QPoint()));
    const QColor primary = s.scene.look().color(&ColorScheme::primary);
    // Strips of 2 pixels where the ring should run, with a gap of 1 pixel to the content. They are
    // 2 pixels shorter at both ends, which leaves out the corners.
    const QRectF leftEdge(delay.left() - 3, delay.top() + 2, 2, delay.height() - 4);
    const QRectF rightEdge(delay.right() + 1, delay.top() + 2, 2, delay.height() - 4);
    EXPECT_GT(pixelsNear(image, leftEdge, primary, 20), 4);
    EXPECT_GT(pixelsNear(image, rightEdge, primary, 20), 4);
    grid->setFocusedRow(0, ProxyGrid::cardPart(1));
    const QImage without = s.scene.render();
    // The counterpart to the checks above: with the focus on the card instead, the strip holds no
    // primary pixels, so those seen before belonged to the ring.
    EXPECT_EQ(pixelsNear(without, leftEdge, primary, 20), 0);
}

// The page's surface behind the grids.
class Surface final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&ColorScheme::surface));
    }
};

// Grids of the three card types, one above the other, in every delay state,
// selected and pinned, with a long name and names with flags and emoji.
QWidget *showcase(GridScene &s, QWidget *parent)
{
    // The position in this list fixes the state a name gets below: 0 running, 1 untested, 2 a fast
    // result, 3 a slow one, 4 timed out, 5 queued. Reordering the names changes the pictures.
    const QStringList names{QStringLiteral("🇯🇵 Tokyo 01"),
                            QStringLiteral("🇺🇸 United States Los Angeles Premium Line 03 with a very long name"),
                            QStringLiteral("🇸🇬 Singapore ⚡ IEPL"),
                            QStringLiteral("HK 🚀 02"),
                            QStringLiteral("Timeout node"),
                            QStringLiteral("Slow node 🐢")};
    const Group g = group(QStringLiteral("Auto"), members(names),
                          {.type = GroupType::URLTest, .now = names[0], .testUrl = kUrl});
    s.setGroups({g});
    // The pick differs from the group's own current proxy, names[0], so the two can be told apart
    // in the picture.
    s.pick(QStringLiteral("Auto"), names[2]);
    s.setDelays({Delay{.name = names[2], .url = kUrl, .value = 45}, Delay{.name = names[3], .url = kUrl, .value = 600},
                 Delay{.name = names[4], .url = kUrl, .value = -1}});
    s.setPhases({{delayTestKey(kUrl, names[0]), DelayTestPhase::running},
                 {delayTestKey(kUrl, names[5]), DelayTestPhase::queued}});
    auto *page = new Surface(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (const ProxyCardType type : {ProxyCardType::expand, ProxyCardType::shrink, ProxyCardType::min}) {
        auto *grid = new ProxyGrid(page);
        // The 0 columns are a placeholder: the width is not known here, and mountShowcase() puts
        // in the real count before anything is mounted.
        grid->setContent(s.contentOf({g}, type, 0));
        column->addWidget(grid, 1);
    }
    return page;
}

void mountShowcase(GridScene &s, int width)
{
    QWidget *page = showcase(s, &s.scene.window());
    const int columns = proxyColumnCount(width, defaultProxyGrid.tabMargin, ProxiesLayout::standard);
    const ProxyLineHeights lines = s.lines();
    // The column's margins, 8 above and 8 below; the extents of the grids are added to it.
    int height = 16;
    for (auto *grid : page->findChildren<ProxyGrid *>()) {
        ProxyGridContent content = grid->content();
        content.columns = columns;
        grid->setContent(content);
        // Rounds up: 6 cards in 4 columns give (6 + 3) / 4 = 2 rows. The 6 is the number of names
        // in showcase() and has to change with it.
        const int rows = (6 + columns - 1) / columns;
        // A fractional extent is rounded up, as a height cut to the lower whole number would be
        // too small for the last row.
        const int extent = int(std::ceil(rows * getRowExtent(lines, content.cardType)));
        grid->setMinimumHeight(extent);
        height += extent;
    }
    s.scene.mount(page, QSize(width, height));
}

TEST(ProxyGridScreens, CardsInEveryStateLightAndDarkNarrowAndWide)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const int width : {480, 1000}) {
            // A new scene per combination, so no state carries over from one picture to the next.
            // The width goes into the name too, giving for example proxy_cards_dark_480.
            GridScene s(brightness);
            mountShowcase(s, width);
            const QString name = QStringLiteral("proxy_cards_%1_%2")
                                     .arg(brightness == colour::Brightness::dark ? "dark" : "light")
                                     .arg(width);
            s.scene.expectLooksLike(name);
        }
    }
}

} // namespace proxygridtest
