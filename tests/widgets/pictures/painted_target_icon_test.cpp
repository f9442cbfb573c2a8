// The target icon a widget paints itself (the icon grid's tiles): what it
// shows for each kind of URL over the local icon server, drawn to the same
// pixels as the target icon widget, read once its route has settled, and
// harmless when its holder goes mid-read.

#include "app/widgets/pictures/painted_target_icon.h"
#include "app/widgets/pictures/target_icon.h"
#include "platform/ui/controls/view.h"
#include "tests/widgets/pictures/picture_test_support.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace paintedtargeticontest {

using picturetest::dataUrlOf;
using picturetest::IconServer;

constexpr int kWaitMs = 60000;
constexpr int kSide = 40;

// A widget of the icon's size that paints it at its top left.
class Holder final : public ui::View
{
public:
    explicit Holder(QWidget *parent)
        : View(parent)
        , icon(new PaintedTargetIcon(this, kSide))
    {
        setFixedSize(kSide, kSide);
    }
    PaintedTargetIcon *icon;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        icon->paint(painter, QPoint(0, 0));
    }
};

struct Window
{
    Window()
    {
        window.resize(200, 100);
        new IconTheme(&window, {.size = kSide});
        window.show();
    }
    QWidget window;
};

bool settled(const PaintedTargetIcon &icon)
{
    return QTest::qWaitFor([&] { return !icon.busy(); }, kWaitMs);
}

QImage pixelsOf(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(PaintedTargetIcon, ShowsWhatEachKindOfUrlGives)
{
    IconServer icons;
    const QByteArray png = picturetest::encoded(picturetest::badgeImage({64, 64}, Qt::blue), "PNG");
    struct Case
    {
        const char *name;
        QString url;
        PaintedTargetIcon::Shown shown;
        // Reads of the remote icon once the route has settled.
        int loads;
    };
    const Case cases[] = {
        {"no URL: the placeholder", {}, PaintedTargetIcon::Shown::placeholder, 0},
        {"a data URL's payload", dataUrlOf("image/png", png), PaintedTargetIcon::Shown::image, 0},
        {"an undecodable payload: the placeholder", dataUrlOf("image/png", QByteArray("not a picture")),
         PaintedTargetIcon::Shown::placeholder, 0},
        {"a remote PNG", icons.url(QStringLiteral("/badge.png")), PaintedTargetIcon::Shown::image, 1},
        {"a remote SVG", icons.url(QStringLiteral("/star.SVG")), PaintedTargetIcon::Shown::image, 1},
        {"a broken file: the placeholder", icons.url(QStringLiteral("/broken.png")),
         PaintedTargetIcon::Shown::placeholder, 1},
        {"a missing file: the placeholder", icons.url(QStringLiteral("/none.png")),
         PaintedTargetIcon::Shown::placeholder, 1},
    };
    Window window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IconServer::clearCaches();
        auto *holder = new Holder(&window.window);
        holder->show();
        holder->icon->setUrl(c.url);
        holder->icon->routeSettled();
        ASSERT_TRUE(settled(*holder->icon));
        EXPECT_EQ(holder->icon->shown(), c.shown);
        EXPECT_EQ(holder->icon->loads(), c.loads);
        if (c.loads > 0 && c.shown == PaintedTargetIcon::Shown::placeholder)
            EXPECT_FALSE(remoteIcons().read(c.url).value_or(nullptr)) << "bytes that cannot be drawn are not kept";
        delete holder;
    }
}

// The grid's tiles look as the target icon widgets did: the same picture or
// placeholder, pixel for pixel.
TEST(PaintedTargetIcon, PaintsTheSamePixelsAsTheIconWidget)
{
    IconServer icons;
    const QString paths[] = {QStringLiteral("/badge.png"), QStringLiteral("/photo.jpg"), QStringLiteral("/star.SVG"),
                             QStringLiteral("/broken.png")};
    Window window;
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        IconServer::clearCaches();
        const QString url = icons.url(path);
        auto *widget = new CommonTargetIcon({.url = url}, &window.window);
        widget->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *remote = dynamic_cast<ImageCacheWidget *>(widget->shownWidget());
                if (!remote || remote->loads() == 0 || remote->shown() == ImageCacheWidget::Shown::loading)
                    return false;
                return !remote->image() || remote->image()->state() != BytesImage::State::decoding;
            },
            kWaitMs));
        auto *holder = new Holder(&window.window);
        holder->show();
        holder->icon->setUrl(url);
        holder->icon->routeSettled();
        ASSERT_TRUE(settled(*holder->icon));
        EXPECT_EQ(holder->icon->shown(), path == QStringLiteral("/broken.png") ? PaintedTargetIcon::Shown::placeholder
                                                                               : PaintedTargetIcon::Shown::image);
        ASSERT_EQ(widget->size(), holder->size());
        EXPECT_EQ(pixelsOf(holder), pixelsOf(widget));
        delete widget;
        delete holder;
    }
}

TEST(PaintedTargetIcon, ReadsOnceTheRouteSettlesAndNotAgainForBytesReadThrough)
{
    IconServer icons;
    const QString badge = icons.url(QStringLiteral("/badge.png"));
    const QString photo = icons.url(QStringLiteral("/photo.jpg"));
    Window window;
    auto *holder = new Holder(&window.window);
    holder->show();
    holder->icon->setUrl(badge);
    QCoreApplication::processEvents();
    EXPECT_EQ(holder->icon->shown(), PaintedTargetIcon::Shown::loading);
    EXPECT_EQ(icons.requestsOf(QStringLiteral("/badge.png")), 0) << "nothing is read before the route settles";

    holder->icon->routeSettled();
    ASSERT_TRUE(settled(*holder->icon));
    EXPECT_EQ(holder->icon->shown(), PaintedTargetIcon::Shown::image);

    // Handed on to the photo and back, as a grid's tile is while it
    // scrolls: the badge's bytes were read through this run and show as
    // they are; the photo, new, is read.
    holder->icon->setUrl(photo);
    ASSERT_TRUE(settled(*holder->icon));
    holder->icon->setUrl(badge);
    EXPECT_EQ(holder->icon->shown(), PaintedTargetIcon::Shown::image) << "cached bytes show at once";
    ASSERT_TRUE(settled(*holder->icon));
    EXPECT_EQ(holder->icon->loads(), 2);
    delete holder;
}

TEST(PaintedTargetIcon, HolderThatGoesMidReadTouchesNothing)
{
    IconServer icons;
    icons.held.append(QStringLiteral("/badge.png"));
    const QString url = icons.url(QStringLiteral("/badge.png"));
    Window window;
    auto *holder = new Holder(&window.window);
    holder->show();
    holder->icon->setUrl(url);
    holder->icon->routeSettled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return icons.requestsOf(QStringLiteral("/badge.png")) == 1; }, kWaitMs));
    delete holder;
    // The read goes on to its end and stores the bytes; the icon it was
    // for is gone and is not touched (the sanitizer would tell).
    ASSERT_TRUE(icons.server.answerHeld(0, {200, {{"Content-Type", "image/png"}}, icons.files["/badge.png"].second}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remoteIcons().contains(url); }, kWaitMs));
    QCoreApplication::processEvents();
}

} // namespace paintedtargeticontest
