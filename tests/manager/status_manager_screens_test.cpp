// Golden images of the notice column over a page, light and dark, in a
// 1000-pixel and a 500-pixel window: the four levels, a notice with an
// action beside a text cut after three lines, a card at 0, 15, 50 and 100 %
// of its entry, and one halfway through a swipe.

#include "app/manager/status_manager.h"
#include "app/manager/status_manager_state.h"
#include "app/manager/status_notice_layer.h"
#include "app/providers/app_state_cells.h"

#include "platform/ui/motion/animation.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/support/screen_scene.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace statusmanagerscreens {

using namespace std::chrono_literals;

// The page under the column: a title over rows of a list that run under
// the cards, so the goldens show the cards over content.
class RowsPage final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Colours and fonts are taken from the look at each painting, so the page follows when a
        // test switches the brightness.
        const ui::Look &look = this->look();
        painter.fillRect(rect(), look.color(&colour::ColorScheme::surface));
        painter.setPen(look.color(&colour::ColorScheme::onSurface));
        painter.setFont(look.textTheme().titleLarge.font(look.textScale()));
        painter.drawText(QRect(24, 16, width() - 48, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Proxies"));
        painter.setFont(look.textTheme().bodyMedium.font(look.textScale()));
        // Bands 40 pixels high start every 44 pixels from 60 down, which leaves gaps of 4. In a
        // page 320 high the sixth and last starts at 280 and ends at the lower edge.
        for (int row = 0, y = 60; y < height(); ++row, y += 44) {
            const QRect band(16, y, width() - 32, 40);
            painter.fillRect(band, look.color(&colour::ColorScheme::surfaceContainerLow));
            painter.drawText(band.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Relay %1 · 120 ms").arg(row + 1));
        }
    }
};

struct Width
{
    int pixels;
    const char *name;
};

// The names become part of the golden images' names, so changing one means new files.
const Width widths[] = {{1000, "wide"}, {500, "narrow"}};

struct ColumnScene
{
    explicit ColumnScene(int width, int height = 320, bool mobile = false)
        : scene("manager", {.overrides = {isMobileViewProvider.overrideWithValue(mobile)}})
    {
        // Nothing in these tests advances `timers`, so no notice expires while its images are
        // being taken, however long the rendering lasts.
        manager = scene.mount(new StatusManager(scene.container(), new RowsPage, &scene.window(), &timers),
                              QSize(width, height));
    }

    // Renders light, then dark, as `<name>-<width>-<brightness>`.
    void expectBoth(const QString &name, const Width &width)
    {
        // Only the name is used here; the pixel size was fixed when the scene was built.
        // "notices-levels" in the wide window gives "notices-levels-wide-light" and
        // "notices-levels-wide-dark".
        const QString stem = name + QLatin1Char('-') + QLatin1String(width.name);
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(stem + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(stem + QStringLiteral("-dark"));
    }

    // Null when no notice is shown, so a test can check it before reaching for the card.
    [[nodiscard]] NoticeTransition *first() const
    {
        const QList<NoticeTransition *> shown = manager->column()->transitions();
        return shown.isEmpty() ? nullptr : shown.front();
    }

    // Declared before the scene, so it is destroyed after it: the manager mounted in the scene
    // holds a pointer to this source.
    SteppedTimerSource timers;
    // Four at a time unless the mobile layout is asked for, so both widths
    // show the same column.
    ScreenScene scene;
    StatusManager *manager = nullptr;
};

TEST(StatusNoticeScreens, TheFourLevels)
{
    for (const Width &width : widths) {
        ColumnScene s(width.pixels);
        // Four notices are as many as this layout shows at once, so the error, posted last, finds
        // room and displaces none of the others.
        s.manager->message(QStringLiteral("Proxy group updated"));
        s.manager->message(QStringLiteral("Copied successfully"), std::nullopt, MessageLevel::success);
        s.manager->message(QStringLiteral("The core is restarting"), std::nullopt, MessageLevel::warning);
        s.manager->message(QStringLiteral("Failed to restart the core: connection refused"), std::nullopt,
                           MessageLevel::error);
        s.expectBoth(QStringLiteral("notices-levels"), width);
    }
}

TEST(StatusNoticeScreens, TwoAtATimeInTheMobileLayout)
{
    ColumnScene s(500, 200, true);
    s.manager->message(QStringLiteral("Copied successfully"), std::nullopt, MessageLevel::success);
    s.manager->message(QStringLiteral("The core is restarting"), std::nullopt, MessageLevel::warning);
    s.manager->message(QStringLiteral("Proxy group updated"));
    // Two cards fill the mobile column, so the third notice waits and is missing from the images.
    EXPECT_EQ(s.manager->state().waiting().size(), 1u);
    s.expectBoth(QStringLiteral("notices-two"), Width{500, "mobile"});
}

TEST(StatusNoticeScreens, AnActionAndATextCutAfterThreeLines)
{
    for (const Width &width : widths) {
        ColumnScene s(width.pixels, 260);
        // Posted first and therefore the older of the two, which puts its card at the back of the
        // list read below.
        s.manager->message(
            QStringLiteral("Updating the subscription failed: the server answered 503 Service Unavailable three times "
                           "in a row, and the cached copy of the profile from yesterday is older than the update "
                           "interval you set, so the proxies shown may no longer work as expected."),
            std::nullopt, MessageLevel::warning);
        s.manager->message(QStringLiteral("Profile deleted"),
                           MessageActionState{.actionText = QStringLiteral("Undo"), .action = Callback<void()>([] {})});
        s.scene.settle();
        const QList<NoticeTransition *> shown = s.manager->column()->transitions();
        ASSERT_EQ(shown.size(), 2);
        const QString cut = shown.back()->card()->shownText();
        // The shown text must end in an ellipsis, the character U+2026. The text's last word must
        // be missing, which proves that the end was really left out.
        EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        EXPECT_FALSE(cut.contains(QStringLiteral("expected"))) << "three lines at most";
        s.expectBoth(QStringLiteral("notices-action-and-cut"), width);
    }
}

TEST(StatusNoticeScreens, ACardAtItsEntry)
{
    const struct
    {
        double value;
        const char *name;
    } stages[] = {{0, "notices-entry-0"},
                  {0.15, "notices-entry-15"},
                  {0.5, "notices-entry-50"},
                  {1, "notices-entry-100"}};
    for (const Width &width : widths) {
        for (const auto &stage : stages) {
            // A new scene for each stage, so no image depends on where the stage before it left
            // the card.
            ColumnScene s(width.pixels, 160);
            // After the scene, which reduces motion for its own length.
            const ui::MotionScope motion(false);
            // With an action, so that the snapshot carries the button too.
            s.manager->message(
                QStringLiteral("Subscription updated"),
                MessageActionState{.actionText = QStringLiteral("View"), .action = Callback<void()>([] {})},
                MessageLevel::success);
            NoticeTransition *slot = s.first();
            ASSERT_NE(slot, nullptr);
            // The entry is set to its stage by hand instead of being timed, so the image shows the
            // same moment in every run.
            slot->controller()->setValue(stage.value);
            s.scene.settle();
            EXPECT_EQ(slot->card()->actionButton()->isVisible(), stage.value == 1)
                << "the live button shows only at rest; the snapshot carries it while the card moves";
            s.expectBoth(QString::fromUtf8(stage.name), width);
        }
    }
}

TEST(StatusNoticeScreens, ACardHalfwayThroughASwipe)
{
    for (const Width &width : widths) {
        ColumnScene s(width.pixels, 160);
        s.manager->message(QStringLiteral("Delay test finished"), std::nullopt, MessageLevel::success);
        // Lets the entry finish, so the swipe starts from a card at rest.
        s.scene.settle();
        NoticeCard *card = s.first()->card();
        DragPointer pointer;
        // Pressed 24 pixels inside the left edge of the card's surface and at half its height, so
        // the press is sure to land on the card.
        pointer.press(card, QPoint(int(card->surfaceRect().left()) + 24, int(card->surfaceRect().center().y())));
        const int half = card->width() / 2;
        // Moves left 4 pixels per 16 ms, and the last step is cut so that the sum is exact: for a
        // half of 150 there are 37 steps of 4 and one of 2.
        for (int moved = 0; moved < half; moved += 4) {
            s.scene.clock().advance(16ms);
            pointer.move(-std::min(4, half - moved));
        }
        EXPECT_EQ(card->offset(), -half);
        // The images are taken with the pointer still down, since letting go would set the card
        // moving.
        s.expectBoth(QStringLiteral("notices-swipe-half"), width);
        // The pointer rests before it lets go, so the distance decides the swipe and not the speed
        // of the last moves.
        s.scene.clock().advance(100ms);
        pointer.release();
        s.scene.settle();
        EXPECT_TRUE(s.manager->state().visibleEntries().isEmpty()) << "half the width is past the share";
    }
}

} // namespace statusmanagerscreens
