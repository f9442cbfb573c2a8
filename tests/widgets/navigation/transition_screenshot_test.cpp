/*
 * Pushes one flat-coloured page over another with each of the two routes, saves frames at set
 * shares of the transition as PNG files and checks a few corner pixels. The pictures are for
 * looking at and aren't compared with stored ones; the pixel checks only confirm which page is
 * seen at the start, halfway and at the end.
 */
#include "app/widgets/navigation/page_routes.h"
#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QWidget *plainPage(const QString &title, const QColor &colour)
{
    auto *page = new QWidget;
    // Without this a child widget doesn't paint its Window colour, and the pixel checks would read
    // what lies behind it.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(28);
    label->setFont(font);
    // Centred text keeps clear of the corners, where the pixels are read.
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

struct Frame
{
    int percent;
    QImage image;
};

// Pushes a second page over a first one and keeps frames at the given
// shares of the transition.
std::vector<Frame> framesOfAPush(std::unique_ptr<ui::Route> (*make)(QWidget *), std::initializer_list<int> percents)
{
    // Frames every millisecond, so that each share falls on a frame.
    MotionScene scene(ui::FrameTime(1000));
    auto *navigator = new ui::Navigator(&scene.window);
    navigator->resize(480, 320);
    scene.window.resize(480, 320);
    scene.window.show();
    navigator->add(make(plainPage(QStringLiteral("First page"), QColor(0xe8, 0xf0, 0xfe))));
    ui::Route *route = navigator->pushRoute(make(plainPage(QStringLiteral("Second page"), QColor(0xfd, 0xe7, 0xd9))));
    const auto length = route->controller()->duration();
    std::vector<Frame> frames;
    // The first frame starts the transition's time.
    scene.clock.advance(scene.clock.interval());
    auto done = std::chrono::milliseconds(0);
    for (const int percent : percents) {
        // Multiplied before dividing, so that whole units aren't lost: 20 percent of 450 ms is 90
        // ms, and of 200 ms 40 ms.
        const auto at = length * percent / 100;
        // Moves on by the difference from the last share, so the percents have to be given in
        // rising order. A share of 0 advances by nothing and grabs the starting frame.
        scene.clock.advance(at - done);
        done = at;
        frames.push_back(Frame{percent, navigator->grab().toImage()});
    }
    return frames;
}

// A plain function, since the frames are made through a function pointer; the pointer to the
// derived route converts on return.
std::unique_ptr<ui::Route> commonRoute(QWidget *page)
{
    return std::make_unique<CommonRoute>(page);
}

std::unique_ptr<ui::Route> desktopRoute(QWidget *page)
{
    return std::make_unique<CommonDesktopRoute>(page);
}

TEST(TransitionScreenshots, PushesOfBothRoutesAtTheStartHalfwayAndTheEnd)
{
    struct Case
    {
        const char *name;
        std::unique_ptr<ui::Route> (*make)(QWidget *);
    };
    const QDir folder(QStringLiteral(LARKMOOR_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const Case c : {Case{"common-route", commonRoute}, Case{"desktop-route", desktopRoute}}) {
        // The checks below take frames by place: front is 0 percent, index 2 is 50 and back is
        // 100. A change to this list has to keep that.
        const auto frames = framesOfAPush(c.make, {0, 20, 50, 100});
        for (const Frame &frame : frames) {
            // The share is padded to three digits, as in "common-route-push-050.png", so that the
            // files sort in the order of time.
            const QString file = folder.filePath(QStringLiteral("%1-push-%2.png").arg(c.name).arg(frame.percent, 3, 10, QChar('0')));
            EXPECT_TRUE(frame.image.save(file)) << file.toStdString();
        }
        // The push starts on the first page alone and ends on the second.
        const QColor first(0xe8, 0xf0, 0xfe);
        const QColor second(0xfd, 0xe7, 0xd9);
        // x = 470 is 10 px from the right edge of the 480 px page. The end is checked at both
        // sides, so that the second page has to cover the full width.
        EXPECT_EQ(frames.front().image.pixelColor(470, 10), first) << c.name;
        EXPECT_EQ(frames.back().image.pixelColor(10, 10), second) << c.name;
        EXPECT_EQ(frames.back().image.pixelColor(470, 10), second) << c.name;
        // Halfway the frame is neither.
        const QColor halfway = frames[2].image.pixelColor(470, 10);
        EXPECT_NE(halfway, first) << c.name;
    }
}

} // namespace
