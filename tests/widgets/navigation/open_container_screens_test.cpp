/*
 * Paints a small card inside a page of rows, opens it into a page of its own and compares the
 * picture at set moments with golden images, for both layout directions and both brightnesses. The
 * container gets two callbacks, one building the card and one the opened page, and the test starts
 * the opening by calling the container, not by a click. During the opening the test advances the
 * scene's clock by hand, so the order of advancing, checking the animation's value and grabbing
 * the window decides which frame is compared.
 */
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/open_container.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Shared by the card's painted outline and the container's closed shape, so that the opening
// starts from exactly the outline the card draws.
const ui::BorderRadius kCardRadius{20, 20, 20, 20};

// A settings card with a title and the chosen value.
class FontCard final : public ui::View
{
public:
    // `open` has to be callable: a mouse release calls it without a check for an empty function.
    explicit FontCard(std::function<void()> open)
        : _open(std::move(open))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The corners outside the rounded path keep this colour; the path below covers the rest.
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        painter.fillPath(ui::superellipsePath(QRectF(rect()), kCardRadius),
                         look().color(&colour::ColorScheme::surfaceContainerHighest));
        // Both text rectangles leave 20 px at each side, so the alignment alone has to follow the
        // direction.
        const Qt::Alignment start = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(look().color(&colour::ColorScheme::onSurface));
        painter.drawText(QRect(20, 16, width() - 40, 26), Qt::AlignVCenter | start, QStringLiteral("Font family"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(look().color(&colour::ColorScheme::onSurfaceVariant));
        painter.drawText(QRect(20, 46, width() - 40, 22), Qt::AlignVCenter | start, QStringLiteral("DejaVu Sans"));
    }
    void mouseReleaseEvent(QMouseEvent *) override { _open(); }

private:
    std::function<void()> _open;
};

// A list page with the card between its rows.
class CardListPage final : public ui::View
{
public:
    // `cardColour`: the card's own fill, where the container starts.
    explicit CardListPage(QColor cardColour)
        : container(new ui::OpenContainer(
              [](std::function<void()> open) { return new FontCard(std::move(open)); },
              [](ui::OpenContainer::Close) { return new TestRows(nullptr, 12, QStringLiteral("Font"), 56, true); },
              {.closedColor = cardColour, .closedShape = kCardRadius}, this))
        , _rows(new TestRows(this, 12, QStringLiteral("Setting"), 56, true))
    {
        // The rows are created after the container and would be stacked above it as the later
        // sibling, hiding the card.
        _rows->lower();
    }

    ui::OpenContainer *container;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _rows->setGeometry(rect());
        // The top is 2 * 56 + 12 = 124 and the bottom 124 + 84 = 208; on a page 400 wide the card
        // is 368 wide.
        container->setGeometry(16, 2 * 56 + 12, width() - 32, 84);
    }

private:
    TestRows *_rows;
};

// Grabs the window as it stands and leaves the clock alone, so the transition stays at the moment
// the caller chose. The pixel ratio is set to 1 so that the image is compared as plain pixels.
void expectOpeningFrame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

TEST(OpenContainerScreens, ACardOpeningOverAList)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto &[brightness, suffix] : {std::pair{colour::Brightness::light, "light"},
                                                 std::pair{colour::Brightness::dark, "dark"}}) {
            const QString side = direction == Qt::LeftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl");
            // The binding is copied into a capture of its own, since not every compiler lets a
            // lambda capture a structured binding directly. A result is, for example,
            // "opening-30-rtl-dark".
            const auto name = [&, suffix = suffix](const char *frame) {
                return QStringLiteral("%1-%2-%3").arg(QLatin1String(frame), side, QLatin1String(suffix));
            };
            ScreenScene scene(QStringLiteral("open_container"));
            scene.window().setLayoutDirection(direction);
            // Has to come before the page is built: the card colour is read from the look once and
            // passed on as a value.
            scene.setBrightness(brightness);
            ui::Navigator *navigator = scene.mount(new SurfaceNavigatorHost(&scene.window()), QSize(400, 640))->navigator;
            auto *list = new CardListPage(scene.look().color(&colour::ColorScheme::surfaceContainerHighest));
            navigator->add(std::make_unique<ui::PageRoute>(list));
            scene.settle();
            const ui::MotionScope motion(false);
            list->container->openContainer();
            ui::OpenContainerRoute *route = list->container->route();
            // The route has to exist as soon as openContainer() returns, before a frame has run.
            ASSERT_NE(route, nullptr);
            // The frame that builds the page, then the one that starts its time.
            scene.clock().advance(scene.clock().interval());
            scene.clock().advance(scene.clock().interval());
            EXPECT_EQ(route->animation()->value(), 0);
            expectOpeningFrame(scene, name("opening-00"));
            auto elapsed = std::chrono::milliseconds(0);
            for (const auto &[at, frame] : {std::pair{90, "opening-30"}, std::pair{210, "opening-70"}}) {
                // Advances by the difference only: 90 ms, then 210 - 90 = 120 ms. The values
                // expected are 90 / 300 = 0.3 and 210 / 300 = 0.7, and the tolerance of 0.06
                // stands for 18 ms.
                scene.clock().advance(std::chrono::milliseconds(at) - elapsed);
                elapsed = std::chrono::milliseconds(at);
                EXPECT_NEAR(route->animation()->value(), at / 300.0, 0.06) << frame;
                expectOpeningFrame(scene, name(frame));
            }
            scene.expectLooksLike(name("open"));
            navigator->pop();
            scene.settle();
            EXPECT_TRUE(list->container->showsCard());
        }
    }
}

} // namespace
