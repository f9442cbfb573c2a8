// The notice column in a window: the drag pause and the swipe under a real
// pointer on the test clock, the scope that every widget posts through, the
// action button, and the column's place above every route and overlay entry.

#include "app/ui_services/dialog_service.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/screen_support/status_messages.h"
#include "app/manager/status_manager.h"
#include "app/manager/status_manager_state.h"
#include "app/manager/status_notice_layer.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/state/navigation_state.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/sheets/side_sheet.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/window_overlay.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/support/screen_scene.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace statusmanagertest {

using namespace std::chrono_literals;

// A plain page in one colour, with a nested widget deep inside.
class FlatPage final : public ui::View
{
public:
    // The default fill has alpha 0, which paintEvent reads as "no colour given" and replaces with
    // the theme's surface colour. Tests that must tell pages apart pass an opaque colour.
    explicit FlatPage(QColor fill = Qt::transparent, QWidget *parent = nullptr)
        : View(parent)
        , _fill(fill)
    {
        // The widgets are created without parents; adding them to the layouts gives them their
        // owners, so `deep` ends up two levels below the page and dies with it.
        auto *outer = new QVBoxLayout(this);
        auto *middle = new QWidget;
        auto *inner = new QVBoxLayout(middle);
        deep = new QWidget;
        inner->addWidget(deep);
        outer->addWidget(middle);
    }

    QWidget *deep = nullptr;
    int clicks = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), _fill.alpha() ? _fill : look().color(&colour::ColorScheme::surface));
    }
    void mousePressEvent(QMouseEvent *) override { ++clicks; }

private:
    QColor _fill;
};

// Mounts a StatusManager over a page and gives tests two separate clocks: `timers` drives notice
// expiry, while `scene.clock()` drives frames, animations and pointer speed. Advancing one does
// not advance the other, so a test can expire a notice without moving its exit animation.
struct NoticeScene
{
    explicit NoticeScene(QSize size = {1000, 480})
    {
        // The members are already built when this body runs, so the container, the window, the
        // page and the timer source exist before the manager receives them.
        manager = scene.mount(new StatusManager(scene.container(), page, &scene.window(), &timers), size);
    }

    void settle()
    {
        scene.settle();
        // Handles the events still posted once the scene has settled, so that checks made after
        // this call see their results.
        QCoreApplication::processEvents();
    }

    // Both accessors go through `manager` without a check, so they must not be called after a test
    // has deleted it.
    [[nodiscard]] NoticeColumn &column() const { return *manager->column(); }
    [[nodiscard]] StatusManagerState &state() const { return manager->state(); }

    // Looks through the slots in the column, including those on their way out, because visibility
    // is not tested here. Yields null when no slot carries the text, for instance while the notice
    // still waits in the queue.
    [[nodiscard]] NoticeCard *cardOf(const QString &text) const
    {
        for (NoticeTransition *slot : column().transitions()) {
            if (slot->entry().message.text == text)
                return slot->card();
        }
        return nullptr;
    }

    // Asks the state's list rather than the column. A hidden entry is still found until its exit
    // ends, so callers check `visible` themselves.
    [[nodiscard]] const NoticeEntry *entryOf(const QString &text) const
    {
        for (const NoticeEntry &entry : state().entries()) {
            if (entry.message.text == text)
                return &entry;
        }
        return nullptr;
    }

    // Lists the texts from the top of the column down, newest first. Slots whose entry is already
    // hidden are skipped even though their cards may still be fading.
    [[nodiscard]] QStringList columnTexts() const
    {
        QStringList out;
        for (NoticeTransition *slot : column().transitions()) {
            if (slot->entry().visible)
                out << slot->entry().message.text;
        }
        return out;
    }

    // Presses the card of `text` in the middle of its text, left of any button.
    void press(const QString &text)
    {
        NoticeCard *card = cardOf(text);
        // A failed ASSERT leaves only this helper, not the calling test, so a missing card is
        // reported but the test goes on without a press.
        ASSERT_NE(card, nullptr);
        const QRectF surface = card->surfaceRect();
        pointer.press(card, QPoint(int(surface.left() + 24), int(surface.center().y())));
    }

    // Moves by `dx` in steps of `step` pixels, `every` apart on the frame clock.
    void moveBy(int dx, int step, ui::FrameTime every)
    {
        // The sign is split off so that the loop counts upwards in both directions: `dx` -14 with
        // `step` 7 gives two moves of -7.
        const int sign = dx < 0 ? -1 : 1;
        for (int moved = 0; moved < std::abs(dx);) {
            // The last step is cut short so that the total is exactly `dx`: 141 px in steps of 4
            // makes 35 full moves and one of 1 px.
            const int by = std::min(step, std::abs(dx) - moved);
            // Time passes before each move, so consecutive moves carry different times. The
            // pointer speed is `step` over `every`: 7 px per 10 ms is 700 px/s.
            scene.clock().advance(every);
            pointer.move(sign * by);
            moved += by;
        }
    }

    // Declared before `scene` so that it is destroyed after it; the manager holds a pointer to
    // this source.
    SteppedTimerSource timers;
    ScreenScene scene{"manager", {.overrides = {isMobileViewProvider.overrideWithValue(false)}}};
    FlatPage *page = new FlatPage;
    StatusManager *manager = nullptr;
    DragPointer pointer;
};

// Fills the four visible places, then holds one card while three more notices arrive. The test
// follows the queue through the pause, the release and the restarted expiry.
TEST(StatusNoticeColumn, PressingACardPausesEveryExpiryAndHoldsTheQueueUntilRelease)
{
    NoticeScene s;
    for (const char *text : {"one", "two", "three", "four"})
        s.manager->message(QString::fromUtf8(text));
    s.settle();
    // Uses up two of the three seconds. If the release resumed the old timers instead of
    // restarting them, the cards would leave one second after it, and the check at 2999 ms would
    // fail.
    s.timers.advance(2s);
    s.press(QStringLiteral("two"));
    // Moves far enough to start a drag but stays well short of a dismissal; the ASSERT on
    // draggedId() below confirms that the drag took hold.
    s.moveBy(20, 5, 20ms);
    s.manager->message(QStringLiteral("five"));
    s.manager->message(QStringLiteral("six"));
    s.manager->message(QStringLiteral("E"), std::nullopt, MessageLevel::error);
    s.settle();
    ASSERT_TRUE(s.state().draggedId().has_value());
    for (const NoticeEntry &entry : s.state().entries())
        EXPECT_FALSE(s.state().hasTimer(entry.message.id)) << entry.message.text.toStdString();
    s.timers.advance(30s);
    EXPECT_EQ(s.columnTexts(), QStringList({"four", "three", "two", "one"})) << "nothing expires, nothing new shows";
    EXPECT_EQ(s.state().waiting().size(), 3u);

    // Brings the card back to offset 0 and lets the pointer rest for 60 ms, so the release ends
    // the drag with neither distance nor speed that would dismiss the card.
    s.moveBy(-20, 5, 20ms);
    s.scene.clock().advance(60ms);
    s.pointer.release();
    s.settle();
    EXPECT_FALSE(s.state().draggedId().has_value());
    // The error displaced the oldest non-error; the rest wait for a free place.
    EXPECT_EQ(s.columnTexts(), QStringList({"E", "four", "three", "two"}));
    // This step and the next bracket the duration: at 2999 ms the three plain notices still stand,
    // and at 3000 ms they go.
    s.timers.advance(2999ms);
    EXPECT_EQ(s.columnTexts(), QStringList({"E", "four", "three", "two"})) << "each got its full duration again";
    s.timers.advance(1ms);
    s.settle();
    // Three places came free and the two waiting notices took them, entering on top. The error
    // outlasts the three seconds and therefore sinks to the bottom.
    EXPECT_EQ(s.columnTexts(), QStringList({"six", "five", "E"}));
}

TEST(StatusNoticeColumn, ReleaseDismissesPastTheShareOrOnAFlingInTheOffsetsDirection)
{
    // Wide enough that the quick moves stay well short of the share.
    const QString kSwiped = QStringLiteral("The profile was updated from its subscription");
    struct Case
    {
        const char *name;
        // Sideways in pixels, or in shares of the card's width when `share` is set.
        double share;
        int pixels;
        // Moves of 7 px 10 ms apart (700 px/s) instead of a slow drag.
        bool fling;
        // A quick move back of 14 px at 700 px/s at the end.
        bool flingBack;
        bool dismissed;
    };
    // The last case drags 80 px right, then 14 px back at speed, leaving an offset of 66 px with a
    // leftward velocity. Offset and fling disagree, so the card must stay.
    const Case cases[] = {
        {"slow, a pixel short of the share", 0.35, -1, false, false, false},
        {"slow, at the share", 0.35, 0, false, false, true},
        {"slow, past the share to the left", -0.5, 0, false, false, true},
        {"a fling right from near the start", 0, 21, true, false, true},
        {"a fling left from near the start", 0, -21, true, false, true},
        {"a fling against the offset", 0, 80, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case keeps an offset, a timer or a dismissed entry from leaking
        // into the next one.
        NoticeScene s;
        s.manager->message(kSwiped);
        s.settle();
        NoticeCard *card = s.cardOf(kSwiped);
        ASSERT_NE(card, nullptr);
        // Read from the laid-out card because its width follows its text, so the pixel distances
        // cannot be fixed in the table.
        const int width = card->width();
        int target = c.pixels;
        // Turns a share into whole pixels. For a card 401 px wide, 0.35 is 140.35 px: the case at
        // the share moves 141 and is dismissed, the one a pixel short moves 140 and stays.
        if (c.share != 0) {
            const double exact = std::abs(c.share) * width;
            target = int(std::ceil(exact)) + c.pixels;
            if (c.pixels < 0)
                target = int(std::ceil(exact - 1));
            // The sign is applied after rounding up, so a drag to the left also reaches its share:
            // -0.5 of 401 px becomes -201, not -200.
            if (c.share < 0)
                target = -target;
        }
        s.press(kSwiped);
        if (c.fling) {
            s.moveBy(target, 7, 10ms);
        } else {
            // 4 px per 120 ms is about 33 px/s, far below the 700 px/s of the fling cases, so the
            // distance alone decides.
            s.moveBy(target, 4, 120ms);
            if (c.flingBack)
                s.moveBy(-14, 7, 10ms);
            else
                s.scene.clock().advance(60ms);
        }
        ASSERT_TRUE(s.state().draggedId().has_value());
        s.pointer.release();
        s.settle();
        const NoticeEntry *entry = s.entryOf(kSwiped);
        if (c.dismissed) {
            // The entry may already have left the list or may still be on its way out. In the
            // second case `swiped` tells a dismissal by hand from an expiry.
            EXPECT_TRUE(!entry || (!entry->visible && entry->swiped)) << "offset " << target << " of " << width;
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->visible) << "offset " << target << " of " << width;
            // `card` is a raw pointer and is read only in this branch, where the notice stayed and
            // its card still exists.
            EXPECT_EQ(card->offset(), 0) << "snapped back";
            EXPECT_TRUE(s.state().hasTimer(entry->message.id)) << "its expiry runs again";
        }
        EXPECT_FALSE(s.state().draggedId().has_value());
    }
}

// Posts once from a widget nested below a route and once through the service, which is given no
// widget, and expects both notices in the same column.
TEST(StatusNoticeColumn, WidgetsDeepInAPageAndTheDialogServiceReachTheOneColumn)
{
    NoticeScene s;
    auto *navigator = new ui::Navigator;
    auto *deepPage = new FlatPage;
    navigator->add(std::make_unique<ui::PageRoute>(deepPage));
    s.page->layout()->addWidget(navigator);
    ui::RootNavigatorScope root(navigator);
    // Keeps the service that was installed before, since the installation outlives this test
    // unless it is put back.
    auto previous = installDialogs(std::make_shared<DialogService>());
    s.settle();

    EXPECT_TRUE(BuildContextExtension::showNotifier(deepPage->deep, QStringLiteral("From a page"),
                                                    MessageLevel::warning));
    dialogs().showNotifier(QStringLiteral("From the service"), MessageLevel::error);
    s.settle();
    // Put back before the checks, because the ASSERT below can leave the test early and would
    // otherwise leave this service installed for later tests.
    installDialogs(previous);
    EXPECT_EQ(s.columnTexts(), QStringList({"From the service", "From a page"}));
    ASSERT_NE(s.entryOf(QStringLiteral("From a page")), nullptr);
    EXPECT_EQ(s.entryOf(QStringLiteral("From a page"))->message.level, MessageLevel::warning);

    // A widget without a parent has no manager above it, so the call reports false and the list
    // keeps its two entries.
    QWidget outside;
    EXPECT_FALSE(BuildContextExtension::showNotifier(&outside, QStringLiteral("Nowhere")));
    EXPECT_EQ(s.state().entries().size(), 2);
}

TEST(StatusNoticeColumn, TheActionButtonHidesItsNoticeFirstAndRunsTheActionOnce)
{
    NoticeScene s;
    int runs = 0;
    bool hiddenWhenRun = false;
    s.manager->message(QStringLiteral("Profile deleted"),
                       MessageActionState{.actionText = QStringLiteral("Undo"), .action = Callback<void()>([&] {
                                              ++runs;
                                              // Sampled inside the action itself; a check after
                                              // the click could not tell whether the notice was
                                              // hidden before or after the action ran.
                                              hiddenWhenRun = s.state().visibleEntries().isEmpty();
                                          })});
    s.settle();
    // Card and button are held through QPointer because the exit may destroy them between the two
    // clicks.
    QPointer<NoticeCard> card = s.cardOf(QStringLiteral("Profile deleted"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->actionButton(), nullptr);
    QPointer<Button> button = card->actionButton()->findChild<Button *>();
    ASSERT_NE(button, nullptr);
    // Taken before the first click, while the button certainly exists, and used again for the
    // second.
    const QPoint centre = button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    s.settle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hiddenWhenRun);
    // A second click is tried only if the button survived and still shows. Either way the count
    // must remain 1.
    if (card && button && button->isVisible())
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    s.settle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(s.state().entries().isEmpty()) << "the hidden card left once its exit ended";
}

// Qt's event dispatch does not support exceptions passing through it, so one thrown by an action
// has to be caught before it leaves the click handler. The notice must be hidden all the same.
TEST(StatusNoticeColumn, AnActionThatThrowsStaysInsideTheClick)
{
    NoticeScene s;
    s.manager->message(QStringLiteral("Retry failed"), MessageActionState{.actionText = QStringLiteral("Retry"),
                                                                          .action = Callback<void()>([] {
                                                                              throw std::runtime_error("no route");
                                                                          })},
                       MessageLevel::error);
    s.settle();
    auto *button = s.cardOf(QStringLiteral("Retry failed"))->actionButton()->findChild<Button *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    s.settle();
    EXPECT_TRUE(s.state().visibleEntries().isEmpty());
}

// The timer source belongs to the scene and outlives the manager, so a timer left behind would
// fire into a deleted object. The test wants none pending, then advances well past the
// three-second expiry.
TEST(StatusNoticeColumn, TimersDueAfterTheManagerIsGoneChangeNothing)
{
    NoticeScene s;
    s.manager->message(QStringLiteral("Bye"));
    s.settle();
    QPointer<NoticeColumn> column = s.manager->column();
    delete s.manager;
    EXPECT_TRUE(column.isNull()) << "the column goes with its manager";
    EXPECT_EQ(s.timers.pendingCount(), 0u);
    s.timers.advance(10s);
    s.settle();
}

// An opaque overlay entry that counts the presses it takes.
class PressCounter final : public QWidget
{
public:
    int presses = 0;

protected:
    // Magenta is used by no page in these tests, so a pixel of this colour can only come from this
    // entry.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(255, 0, 255)); }
    // Not calling the base class leaves the event accepted, so the press is counted here and does
    // not travel on to the parent.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Stacks a page, a second page, a side sheet and a dialog, then lays an opaque entry over the
// whole window after the notice was posted. Pixels show the painting order and clicks show the hit
// order.
TEST(StatusNoticeColumn, DrawnAboveEveryRouteAndLaterOverlayEntriesWhileClicksBesideReachBelow)
{
    NoticeScene s;
    auto *navigator = new ui::Navigator;
    navigator->add(std::make_unique<ui::PageRoute>(new FlatPage(Qt::darkGreen)));
    // Without margins the navigator fills the page, so no strip of it shows around the routes.
    s.page->layout()->setContentsMargins(0, 0, 0, 0);
    s.page->layout()->addWidget(navigator);
    ui::RootNavigatorScope root(navigator);
    s.settle();
    navigator->pushRoute(std::make_unique<ui::PageRoute>(new FlatPage(Qt::darkBlue)));
    navigator->pushRoute(std::make_unique<ModalSideSheetRoute>(
        ui::ModalBarrierLabels{}, [](QWidget *parent) { return new FlatPage(Qt::darkYellow, parent); },
        std::nullopt, QColor(0, 0, 0, 82)));
    auto *dialog = new CommonDialog;
    dialog->setTitle(QStringLiteral("A question"));
    dialog->setContent(new FlatPage(Qt::darkRed));
    [[maybe_unused]] QCoro::Task<std::any> asked = dialog_route::show(dialog, nullptr, true);
    s.settle();
    // The four are the first page, the pushed page, the side sheet and the dialog.
    ASSERT_EQ(navigator->routes().size(), 4u);

    s.manager->message(QStringLiteral("Above it all"));
    auto *later = new PressCounter;
    // Inserted after the notice was posted, so a column placed by order of insertion alone would
    // now lie underneath.
    ui::WindowOverlay::of(&s.scene.window()).insert(later, &s.scene.window());
    later->setGeometry(s.scene.window().rect());
    s.settle();

    NoticeCard *card = s.cardOf(QStringLiteral("Above it all"));
    ASSERT_NE(card, nullptr);
    const QImage shot = s.scene.render();
    // Sampled 12 px below the centre to miss the line of text there. The surface is at least 52 px
    // high, so the point is still inside it.
    const QPoint inside = card->mapTo(&s.scene.window(), card->surfaceRect().center().toPoint() + QPoint(0, 12));
    const QColor expected = noticecard::colorOf(s.scene.look(), containerColor(MessageLevel::info));
    EXPECT_EQ(QColor(shot.pixel(inside)).name(), expected.name()) << "the card's surface is on top";
    // 40 px left of the surface at the height of its centre: level with the card, but outside it.
    const QPoint beside = card->mapTo(&s.scene.window(), QPoint(int(card->surfaceRect().left()) - 40,
                                                                int(card->surfaceRect().center().y())));
    EXPECT_EQ(QColor(shot.pixel(beside)), QColor(255, 0, 255)) << "beside the card the later entry shows";

    // Clicks go to the native window, not to a widget, so that Qt's own hit testing picks the
    // receiver. A click sent to a widget directly would skip what is being tested.
    QWindow *handle = s.scene.window().windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, {}, beside);
    EXPECT_EQ(later->presses, 1) << "a click beside the card reaches what lies under the column";
    QTest::mouseClick(handle, Qt::LeftButton, {}, inside);
    EXPECT_EQ(later->presses, 1) << "the card takes the pointer on itself";
    // The hit may be the card or a child within it; both show that the card lies on top at this
    // point.
    QWidget *hit = s.scene.window().childAt(inside);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == card || card->isAncestorOf(hit));
}

// Builds its own scene because the top offset and the safe inset have to be set when the scene is
// created. The last case gives 28 + 24 + 8 = 60 px from the top of the window.
TEST(StatusNoticeColumn, StandsAtTheTopRightBelowTheTopOffsetAndTheSafeInset)
{
    const struct
    {
        int window;
        double topOffset;
        double safeTop;
    } cases[] = {{1000, 0, 0}, {1000, 92, 0}, {500, 28, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " wide, offset " << c.topOffset << ", inset " << c.safeTop);
        // Declared before the scene so that it outlives the manager that holds its address.
        SteppedTimerSource timers;
        ScreenScene scene("manager", {.overrides = {isMobileViewProvider.overrideWithValue(false),
                                                    overlayTopOffsetProvider.overrideWithValue(c.topOffset)},
                                      .safeArea = QMarginsF(0, c.safeTop, 0, 0)});
        auto *manager = scene.mount(new StatusManager(scene.container(), new FlatPage, &scene.window(), &timers),
                                    QSize(c.window, 400));
        manager->message(QStringLiteral("First"));
        // Becomes 60 times "word ", 300 characters with spaces to wrap at, long enough to push the
        // card towards its greatest width.
        manager->message(QString(300, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("word ")));
        scene.settle();
        const QList<NoticeTransition *> shown = manager->column()->transitions();
        ASSERT_EQ(shown.size(), 2);
        NoticeCard *newest = shown.front()->card();
        NoticeCard *oldest = shown.back()->card();
        const QRect top = QRect(newest->mapTo(&scene.window(), QPoint()), newest->size());
        EXPECT_EQ(top.top(), int(c.topOffset + c.safeTop + 8)) << "newest on top";
        // QRect::right() is left + width - 1, so adding 1 gives the true edge, here 4 px from the
        // window's side: 996 in a window of 1000.
        EXPECT_EQ(top.right() + 1, c.window - 4);
        const QRectF surface = newest->surfaceRect();
        EXPECT_LE(surface.width(), 500);
        EXPECT_GE(surface.height(), 52);
        // bottom() is likewise one short of the edge, so this check means that the two cards
        // follow each other without a gap.
        EXPECT_EQ(oldest->mapTo(&scene.window(), QPoint()).y(), top.bottom() + 1) << "the older one below";
        EXPECT_EQ(oldest->mapTo(&scene.window(), QPoint()).x() + oldest->width(), c.window - 4);
        EXPECT_LT(oldest->width(), newest->width()) << "each card as narrow as its content";
    }
}

// Runs with motion on and stops the frame clock at 100, 240 and 360 ms of the 300 ms exit: before
// the slot starts to close at 120 ms, while it closes, and after the end.
TEST(StatusNoticeColumn, AnExpiredNoticeClosesItsSlotOverItsExitAndLeavesTheList)
{
    NoticeScene s;
    // After the scene, which reduces motion for its own length.
    const ui::MotionScope motion(false);
    s.manager->message(QStringLiteral("Going"));
    s.settle();
    QPointer<NoticeTransition> slot = s.column().transitions().front();
    const int restHeight = slot->height();
    ASSERT_GT(restHeight, 0);
    // Only the expiry clock moves, so the entry is hidden but its exit has not advanced and it is
    // still in the list.
    s.timers.advance(3s);
    ASSERT_EQ(s.state().entries().size(), 1);
    EXPECT_FALSE(s.state().entries().front().visible);
    // The slot keeps its height over the first 40 % of the 300 ms exit,
    // while the card fades, then closes.
    s.scene.clock().advance(100ms);
    ASSERT_FALSE(slot.isNull());
    EXPECT_EQ(slot->height(), restHeight);
    EXPECT_LT(slot->opacity(), 1);
    s.scene.clock().advance(140ms);
    ASSERT_FALSE(slot.isNull()) << "still on its way out";
    EXPECT_LT(slot->height(), restHeight) << "the slot closes while the card leaves";
    EXPECT_GT(slot->height(), 0);
    EXPECT_EQ(s.state().entries().size(), 1) << "still on its way out";
    s.scene.clock().advance(120ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.state().entries().isEmpty());
    EXPECT_TRUE(slot.isNull());
    EXPECT_FALSE(s.column().isVisible()) << "an empty column takes no pointer";
}

// Posting the same text while its card is visible updates that card instead of adding a second
// one, and the action given with the repeat must appear on it and work.
TEST(StatusNoticeColumn, ARepeatOnAVisibleCardBringsItsNewActionButton)
{
    NoticeScene s;
    s.manager->message(QStringLiteral("Rule saved"));
    s.settle();
    QPointer<NoticeCard> card = s.cardOf(QStringLiteral("Rule saved"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->actionButton(), nullptr);
    int runs = 0;
    s.manager->message(QStringLiteral("Rule saved"), MessageActionState{.actionText = QStringLiteral("Open"),
                                                                        .action = Callback<void()>([&] { ++runs; })});
    s.settle();
    ASSERT_EQ(s.cardOf(QStringLiteral("Rule saved")), card.data()) << "the same card took the repeat";
    ASSERT_NE(card->actionButton(), nullptr);
    const QRect button = card->actionButton()->geometry();
    EXPECT_TRUE(card->surfaceRect().contains(QRectF(button))) << "the new button sits inside the surface";
    EXPECT_TRUE(card->actionButton()->isVisible());
    QTest::mouseClick(card->actionButton()->findChild<Button *>(), Qt::LeftButton, {},
                      card->actionButton()->findChild<Button *>()->rect().center());
    s.settle();
    EXPECT_EQ(runs, 1);
}

} // namespace statusmanagertest
