/*
 * Drives the target icon through its three ways of getting a picture: an empty URL ends in a
 * placeholder or monogram, a data URL that decodes goes straight to a BytesImage, and other URLs
 * go to an ImageCacheWidget that loads through the file cache from a local server. The byte and
 * decode caches are shared by all icons of the process, so tests compare counters before and
 * after, and those without a server clear the caches first. Loading and decoding finish from the
 * event loop, so a test either checks at once, before the loop runs, or waits for a state.
 */
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/text/text.h"
#include "platform/ui/route/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/widgets/pictures/picture_test_support.h"

#include <QGridLayout>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace targeticonwidgettest {

using picturetest::dataUrlOf;
using picturetest::IconServer;

// The upper bound of a single wait, in milliseconds. A wait ends as soon as its condition holds,
// so the large value costs time only when a test fails.
constexpr int kWaitMs = 60000;

// A shown window holding the icons under test; widgets outside any route
// settle at once, from the event loop.
struct Host
{
    Host()
    {
        window.resize(200, 100);
        window.show();
    }
    template <class W>
    W *add(W *widget)
    {
        // setParent() hides the widget it moves, so show() has to follow it even though the window
        // is already visible.
        widget->setParent(&window);
        widget->show();
        return widget;
    }
    // Parent of the added widgets, so they are deleted with the host. A test that closes the
    // host's scope early ends its icons in the middle of their work.
    QWidget window;
};

ImageCacheWidget *remoteOf(CommonTargetIcon *icon)
{
    // The cast gives null when the icon took another way, for example a monogram for an empty URL.
    return dynamic_cast<ImageCacheWidget *>(icon->shownWidget());
}

// Waits in two stages. Shown::image says only that the remote widget has handed bytes to its
// image, so the BytesImage must also have finished decoding. Loading and fallback count as soon as
// the remote widget reports them.
bool waitShown(ImageCacheWidget *remote, ImageCacheWidget::Shown shown)
{
    return QTest::qWaitFor(
        [&] {
            if (remote->shown() != shown)
                return false;
            // This can be null unless an image is on show; the || below reads it only in that
            // case.
            BytesImage *image = remote->image();
            return shown != ImageCacheWidget::Shown::image || image->state() == BytesImage::State::shown;
        },
        kWaitMs);
}

TEST(TargetIconFallbacks, EmptyUrlAndMonogramCases)
{
    IconServer::clearCaches();
    struct Case
    {
        const char *name;
        std::optional<QString> fallbackName;
        // Empty: the placeholder glyph.
        QString mark;
    };
    const Case cases[] = {
        {"no fallback shows the placeholder", std::nullopt, {}},
        {"a plain name", QStringLiteral("proxy-hk"), QStringLiteral("P")},
        {"a name led by a flag", QStringLiteral("\U0001F1ED\U0001F1F0 Hong Kong"), QStringLiteral("H")},
        {"a lone emoji", QStringLiteral("\U0001F680"), QStringLiteral("\U0001F680")},
        {"an empty name", QString(), {}},
    };
    Host host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *icon = host.add(new CommonTargetIcon({.url = {}, .fallbackName = c.fallbackName}));
        EXPECT_EQ(icon->size(), QSize(24, 24));
        auto *monogram = dynamic_cast<GroupMonogram *>(icon->shownWidget());
        EXPECT_EQ(monogram != nullptr, c.fallbackName.has_value());
        // An absent name and an empty one both end in the placeholder, but at different depths:
        // without a name it is the icon's own shown widget, while an empty name still builds a
        // GroupMonogram that has the placeholder as its child.
        QWidget *face = monogram ? monogram->child() : icon->shownWidget();
        if (c.mark.isEmpty()) {
            EXPECT_NE(dynamic_cast<ImagePlaceholder *>(face), nullptr);
        } else {
            ASSERT_NE(monogram->markText(), nullptr);
            EXPECT_EQ(monogram->markText()->content().text, c.mark);
            const ui::TextStyle &style = *monogram->markText()->content().style;
            // The mark scales with the box: 0.62 of 24 is 14.88.
            EXPECT_DOUBLE_EQ(*style.fontSize, 0.62 * 24);
            EXPECT_EQ(*style.weight, 600);
            EXPECT_EQ(monogram->markText()->content().maxLines, 1);
        }
        delete icon;
    }
}

TEST(TargetIconFallbacks, FollowTheIconThemeSize)
{
    Host host;
    auto *themed = host.add(new QWidget);
    new IconTheme(themed, {.size = 40});
    auto *icon = new CommonTargetIcon({.url = {}, .fallbackName = QStringLiteral("alpha")}, themed);
    icon->show();
    // No size is given to the icon itself, so the theme around it replaces the usual 24 by 40. The
    // monogram and its mark must follow, the font size becoming 0.62 * 40 = 24.8.
    EXPECT_TRUE(spinUntil([&] { return icon->size() == QSize(40, 40); }));
    auto *monogram = dynamic_cast<GroupMonogram *>(icon->shownWidget());
    ASSERT_NE(monogram, nullptr);
    EXPECT_EQ(monogram->size(), QSize(40, 40));
    EXPECT_DOUBLE_EQ(*monogram->markText()->content().style->fontSize, 0.62 * 40);
}

TEST(TargetIconDataUrls, SvgIsDecodedOnceAndDrawnAsSvg)
{
    IconServer::clearCaches();
    Host host;
    const QString text = dataUrlOf("image/svg+xml", picturetest::starSvg("#ff0000"));
    auto *first = host.add(new CommonTargetIcon({.url = text}));
    auto *second = host.add(new CommonTargetIcon({.url = text}));
    auto *image = dynamic_cast<BytesImage *>(first->shownWidget());
    auto *again = dynamic_cast<BytesImage *>(second->shownWidget());
    // A data URL that decodes needs no loading, so both icons hold a BytesImage directly, with no
    // ImageCacheWidget in between.
    ASSERT_TRUE(image && again);
    EXPECT_TRUE(image->isSvg());
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::shown; }, kWaitMs))
        << "rendered off the UI thread";
    // Compares addresses and not contents: equal pointers prove that both icons share one payload,
    // and the single key below shows that the text was entered once.
    EXPECT_EQ(image->bytes().get(), again->bytes().get()) << "the second is served from the decoded payloads";
    EXPECT_EQ(decodedIcons().keys().size(), 1);
    const QImage drawn = first->grab().toImage();
    // With a scale of 1, (12, 12) is the middle of the 24 by 24 icon and lies inside the star, so
    // it must have the fill #ff0000: red 255 and green 0.
    EXPECT_EQ(drawn.pixelColor(12, 12).red(), 255);
    EXPECT_EQ(drawn.pixelColor(12, 12).green(), 0);
}

TEST(TargetIconBytes, NewBytesKeepTheOldPictureUntilTheirsIsReady)
{
    IconServer::clearCaches();
    Host host;
    // The two pictures differ in size, 32 against 48, so image().size() alone tells which of them
    // is held at a given moment.
    const auto red = std::make_shared<const QByteArray>(
        picturetest::encoded(picturetest::badgeImage({32, 32}, Qt::red), "PNG"));
    const auto blue = std::make_shared<const QByteArray>(
        picturetest::encoded(picturetest::badgeImage({48, 48}, Qt::blue), "PNG"));
    int errors = 0;
    auto *image = host.add(new BytesImage(red, false, {}, [&errors] { ++errors; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::shown; }, kWaitMs));
    EXPECT_EQ(image->image().size(), QSize(32, 32));

    image->setBytes(blue, false);
    // A worker may finish a small picture before the call returns; until
    // it has, the old picture stays, so the icon is never blank.
    if (image->state() == BytesImage::State::decoding) {
        EXPECT_EQ(image->image().size(), QSize(32, 32)) << "the old picture stays while the new one decodes";
    } else {
        EXPECT_EQ(image->state(), BytesImage::State::shown);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::shown; }, kWaitMs));
    EXPECT_EQ(image->image().size(), QSize(48, 48));

    image->setBytes(std::make_shared<const QByteArray>("not an image"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::failed; }, kWaitMs));
    // The error callback runs once for each set of bytes that fails: 1 after the text that is no
    // image, 2 after the broken SVG. The two good pictures before them add nothing.
    EXPECT_EQ(errors, 1);
    EXPECT_NE(dynamic_cast<ImagePlaceholder *>(image->child()), nullptr);
    image->setBytes(std::make_shared<const QByteArray>("<svg"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::failed; }, kWaitMs))
        << "an SVG that does not render fails";
    EXPECT_EQ(errors, 2);
}

TEST(TargetIconDataUrls, UndecodablePayloadEndsInTheFallback)
{
    IconServer::clearCaches();
    Host host;
    // "@@@" is not valid base64, so there is no payload for a BytesImage. The text is then handled
    // like a remote URL, whose read fails too and leaves the monogram.
    auto *icon = host.add(new CommonTargetIcon({.url = QStringLiteral("data:image/png;base64,@@@"),
                                                .fallbackName = QStringLiteral("Relay")}));
    ImageCacheWidget *remote = remoteOf(icon);
    ASSERT_NE(remote, nullptr) << "an invalid payload goes the remote way";
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::fallback));
    // No bytes ever arrived, so the flag is set on the remote widget and the monogram is its own
    // child, not the child of an image inside it.
    EXPECT_TRUE(remote->failed());
    EXPECT_NE(dynamic_cast<GroupMonogram *>(remote->child()), nullptr);
}

TEST(TargetIconRemote, LoadsOverTheLocalServer)
{
    IconServer server;
    struct Case
    {
        const char *name;
        QString path;
        bool svg;
        QSize decoded; // the raster's size; empty for SVG
    };
    // The 64 by 64 badge keeps its size, while both larger pictures come out at 192 by 144. The
    // extension counts in the path and in either case, so /star.SVG is an SVG, but flag.svg in the
    // query leaves /badge.png a raster.
    const Case cases[] = {
        {"a PNG", "/badge.png", false, {64, 64}},
        {"a JPEG larger than the decode box", "/photo.jpg", false, {192, 144}},
        {"a PNG larger than the decode box", "/big.png", false, {192, 144}},
        {"an upper-case SVG extension", "/star.SVG", true, {}},
        {"a raster whose query mentions .svg", "/badge.png?name=flag.svg", false, {64, 64}},
    };
    Host host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *icon = host.add(new CommonTargetIcon({.url = server.url(c.path)}));
        ImageCacheWidget *remote = remoteOf(icon);
        ASSERT_NE(remote, nullptr);
        // Checked before the event loop has run again, so no answer can have come in yet; after a
        // wait the loading state could already be over.
        EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::loading);
        ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
        EXPECT_EQ(remote->image()->isSvg(), c.svg);
        if (!c.svg) {
            EXPECT_EQ(remote->image()->image().size(), c.decoded);
        }
        EXPECT_TRUE(remoteIcons().contains(server.url(c.path)));
    }
}

TEST(TargetIconRemote, SeenIconShowsAtOnce)
{
    IconServer server;
    Host host;
    const QString url = server.url("/badge.png");
    auto *first = host.add(new CommonTargetIcon({.url = url}));
    ASSERT_TRUE(waitShown(remoteOf(first), ImageCacheWidget::Shown::image));
    // The counter runs on for the whole process, so its value is noted once the first icon is
    // decoded, and only a later difference means another decode.
    const int decodes = iconDecodeCount();

    auto *second = host.add(new CommonTargetIcon({.url = url}));
    ImageCacheWidget *remote = remoteOf(second);
    // No event loop runs between adding the second icon and these checks, so whatever it shows was
    // found in the caches while it was built and added.
    EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::image) << "before any load";
    EXPECT_EQ(remote->image()->state(), BytesImage::State::shown) << "the decoded image is found again";
    EXPECT_EQ(remote->bytes().get(), remoteOf(first)->bytes().get());
    EXPECT_EQ(iconDecodeCount(), decodes);
}

// A scrolling grid hands one icon URL after another to the same widget: the
// image widget waits empty for bytes not yet read (no picture of the URL
// before), takes them when they come, and a failure drops only its own URL.
TEST(TargetIconRemote, NewUncachedUrlKeepsTheImageWidgetButNotItsPicture)
{
    IconServer server;
    Host host;
    auto *icon = host.add(new CommonTargetIcon({.url = server.url("/badge.png")}));
    ImageCacheWidget *remote = remoteOf(icon);
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
    // Kept for comparison: image() gives null while the photo loads, yet the same object must come
    // back afterwards, so the BytesImage has to outlive the change of URL.
    BytesImage *image = remote->image();

    const QString photo = server.url("/photo.jpg");
    // The photo must be unknown here. If its bytes were already in memory they would show at once,
    // and the loading state checked below would not occur.
    ASSERT_FALSE(remoteIcons().contains(photo));
    icon->setContent({.url = photo});
    EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::loading);
    EXPECT_EQ(remote->image(), nullptr) << "the badge is not shown for the photo";
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
    EXPECT_EQ(remote->image(), image) << "the same image widget shows the new bytes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::shown; }, kWaitMs));
    EXPECT_EQ(image->image().size(), QSize(192, 144));

    const QString broken = server.url("/broken.png");
    icon->setContent({.url = broken});
    // Waits on the kept pointer because the broken file does deliver bytes: they reach the same
    // image widget and fail only in decoding. That removes the entry of this URL and leaves the
    // photo's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == BytesImage::State::failed; }, kWaitMs));
    EXPECT_FALSE(remoteIcons().contains(broken));
    EXPECT_TRUE(remoteIcons().contains(photo)) << "the URL shown before keeps its bytes";
}

// A widget handed a new URL reads its file unless this run has read that
// file through already and its bytes are still held: a scrolling grid
// re-points a screenful of tiles on every frame.
TEST(TargetIconRemote, ANewUrlReadThroughThisRunIsNotReadAgain)
{
    IconServer server;
    Host host;
    const QString read = server.url("/badge.png");
    const QString storedOnly = server.url("/photo.jpg");
    auto *first = host.add(new CommonTargetIcon({.url = read}));
    ASSERT_TRUE(waitShown(remoteOf(first), ImageCacheWidget::Shown::image));
    ASSERT_TRUE(remoteIcons().readThrough(read));
    // Bytes put in the cache without a read of the file.
    remoteIcons().store(storedOnly, remoteIcons().read(read).value_or(nullptr));
    // Holding bytes and having read the file are separate facts: store() fills the cache without
    // marking the URL as read through. The second case depends on this difference.
    ASSERT_FALSE(remoteIcons().readThrough(storedOnly));

    // Starts on a third URL, so that both cases below are real changes of URL for a widget that
    // has finished its own first load.
    auto *icon = host.add(new CommonTargetIcon({.url = server.url("/big.png")}));
    ImageCacheWidget *remote = remoteOf(icon);
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
    // Once the route has settled, a new URL starts its load inside setContent(), so loads() can be
    // compared right after the call. Before that the load would be put off.
    ASSERT_TRUE(remote->routeSettled());
    const struct
    {
        const char *name;
        QString url;
        bool readsFile;
    } cases[] = {
        {"a file read through is shown from memory", read, false},
        {"bytes never read from the file are read", storedOnly, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QUrl(c.url).path();
        const int requests = server.requestsOf(path);
        const int loads = remote->loads();
        icon->setContent({.url = c.url});
        EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::image) << "the held bytes show at once";
        EXPECT_EQ(remote->loads() - loads, c.readsFile ? 1 : 0);
        if (c.readsFile) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return remoteIcons().readThrough(c.url); }, kWaitMs));
            // /photo.jpg had not been asked for until now, so its one load also makes one request.
            // The count is read after readThrough() turns true, when the load is over.
            EXPECT_EQ(server.requestsOf(path), requests + 1);
        } else
            EXPECT_EQ(server.requestsOf(path), requests);
    }
}

TEST(TargetIconRemote, BrokenAndMissingFilesShowTheFallback)
{
    IconServer server;
    Host host;
    for (const char *path : {"/broken.png", "/missing.png"}) {
        SCOPED_TRACE(path);
        const QString url = server.url(path);
        auto *icon = host.add(new CommonTargetIcon({.url = url, .fallbackName = QStringLiteral("hk")}));
        ImageCacheWidget *remote = remoteOf(icon);
        ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::fallback));
        // The fallback appears after a single request, so the widget does not try again by itself
        // for broken bytes or for a missing file.
        EXPECT_EQ(server.requestsOf(path), 1);
        EXPECT_FALSE(remoteIcons().contains(url)) << "dropped from the memory cache";
        // Bytes that fail to decode show the fallback in their image; a
        // stream without bytes sets the failed flag.
        QWidget *face = remote->image() ? remote->image()->child() : remote->child();
        auto *monogram = dynamic_cast<GroupMonogram *>(face);
        ASSERT_NE(monogram, nullptr);
        EXPECT_EQ(monogram->mark(), QStringLiteral("H"));

        // The failure is not remembered. With the bytes dropped, a new icon for the same URL
        // starts at loading instead of showing the fallback at once, so a file that becomes
        // available later can still appear.
        auto *next = host.add(new CommonTargetIcon({.url = url}));
        EXPECT_EQ(remoteOf(next)->shown(), ImageCacheWidget::Shown::loading) << "the next widget loads it again";
        EXPECT_TRUE(waitShown(remoteOf(next), ImageCacheWidget::Shown::fallback));
    }
}

TEST(TargetIconRemote, NewUrlResetsTheFailureAndLoadsAgain)
{
    IconServer server;
    Host host;
    auto *icon = host.add(new CommonTargetIcon({.url = server.url("/missing.png")}));
    ImageCacheWidget *remote = remoteOf(icon);
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::fallback));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote->failed(); }, kWaitMs));

    // Both contents are remote URLs, so the icon keeps its remote widget. The failed flag belongs
    // to the old URL and is cleared within the call, before anything is read for the new one.
    icon->setContent({.url = server.url("/badge.png")});
    EXPECT_EQ(remoteOf(icon), remote) << "the same widget takes the new URL";
    EXPECT_FALSE(remote->failed());
    EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::loading);
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
    // One load for each of the two URLs.
    EXPECT_EQ(remote->loads(), 2);
}

TEST(TargetIconRemote, WaitsForTheRouteToSettle)
{
    IconServer server;
    MotionScene scene;
    auto *navigator = new ui::Navigator(&scene.window);
    navigator->resize(400, 300);
    scene.window.show();
    // A first route for the page to be pushed over, so that the page arrives with a transition of
    // its own.
    navigator->add(std::make_unique<TestRoute>(new QWidget, 300ms));

    auto *page = new QWidget;
    auto *remote = new ImageCacheWidget(server.url("/badge.png"), {}, page);
    navigator->pushRoute(std::make_unique<TestRoute>(page, 300ms));
    // The page's transition takes 300 ms. The two steps of 100 ms leave it at 200, still arriving;
    // the 400 ms after the checks carry it well past the end.
    scene.advance(100ms);
    runPosted();
    // The URL changes while the first load is still held back. Once the route settles only the
    // latest URL is read, so the badge is never asked for: one load, and /photo.jpg as the only
    // path.
    remote->setUrl(server.url("/photo.jpg"));
    scene.advance(100ms);
    // (A read made now would also show in the paths checked at the end.)
    EXPECT_FALSE(remote->routeSettled());
    EXPECT_EQ(remote->loads(), 0);
    EXPECT_TRUE(server.paths.isEmpty()) << "nothing is read while the route arrives";
    EXPECT_EQ(remote->shown(), ImageCacheWidget::Shown::loading);

    scene.advance(400ms);
    ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::image));
    EXPECT_TRUE(remote->routeSettled());
    EXPECT_EQ(remote->loads(), 1);
    EXPECT_EQ(server.paths, QStringList({"/photo.jpg"}));
}

// Runs what a load left to do: the pool's decoding ends and what it handed
// back to the loop is delivered.
static void drainIconWork()
{
    // The order matters: posted events are delivered first, as they may start pool work, then the
    // pool is waited for, and the second round delivers what the workers posted back. With only
    // one round, results could arrive after the caller's checks.
    QCoreApplication::sendPostedEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(TargetIconRemote, PrecacheWarmsWhatTheIconsThenFind)
{
    IconServer server;
    const QString png = server.url("/big.png");
    const QString svg = server.url("/star.SVG");
    const QString known = server.url("/photo.jpg");
    // Makes the photo a known URL before precaching. The bytes are no picture, which goes
    // unnoticed because a skipped URL is not decoded.
    remoteIcons().store(known, std::make_shared<const QByteArray>("old"));
    const int decodes = iconDecodeCount();
    bool done = false;
    // The list and the flag are parameters and not captures: a coroutine keeps its parameters in
    // its own frame, while captures would die with this temporary lambda at the end of the
    // statement. The flag is a reference, so the test waits for it before leaving.
    [](QStringList texts, bool &done) -> QCoro::Task<> {
        co_await precacheTargetIcons(std::move(texts));
        done = true;
    }({png, svg, known, png, QString(), dataUrlOf("image/png", "x")}, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    // The PNG stands in the list twice but is fetched once.
    EXPECT_EQ(server.requestsOf("/big.png"), 1);
    EXPECT_EQ(server.requestsOf("/star.SVG"), 1);
    EXPECT_EQ(server.requestsOf("/photo.jpg"), 0) << "a known URL is skipped";
    EXPECT_EQ(iconDecodeCount(), decodes + 1) << "the SVG is not decoded ahead";
    EXPECT_EQ(decodedIcons().keys().size(), 0) << "data URLs are skipped";

    Host host;
    auto *icon = host.add(new CommonTargetIcon({.url = png}));
    ImageCacheWidget *remote = remoteOf(icon);
    EXPECT_EQ(remote->image()->state(), BytesImage::State::shown) << "shown from the warmed caches at once";
    // The icon still makes its first load although the picture is already on show. The request
    // list stays at the two made by precaching, so this load is answered from the file cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() == 2 && remote->loads() == 1; }, kWaitMs));
    // Whatever the load left to do off the loop has been done and handed back.
    drainIconWork();
    // The bytes read again equal those in memory. Replacing the held instance by the new copy
    // would cause a second decode, which this count would show.
    EXPECT_EQ(iconDecodeCount(), decodes + 1) << "the file cache's copy keeps the cached instance";
}

// A reader whose stream fails after its first step.
QCoro::AsyncGenerator<QByteArray> failingRead(QString)
{
    throw std::runtime_error("disk gone");
    // Not reached, but it makes the function a coroutine. Without it the exception would leave the
    // call itself; with it the error comes up when the stream is read.
    co_return;
}

TEST(TargetIconRemote, ReadErrorIsLoggedWithoutUserInfoOrQuery)
{
    IconServer::clearCaches();
    // The reader is shared by the whole process. The previous one is kept and put back after the
    // inner scope has deleted the widget that used the failing one.
    const RemoteIconReader previous = setRemoteIconReader(&failingRead);
    LogCapture log;
    {
        Host host;
        auto *remote =
            host.add(new ImageCacheWidget(QStringLiteral("https://user:pw@icons.example/a.png?token=secret"), {}));
        ASSERT_TRUE(waitShown(remote, ImageCacheWidget::Shown::fallback));
        EXPECT_TRUE(remote->failed());
    }
    setRemoteIconReader(previous);
    // Other code may log as well, so only the lines about icon reads are counted; the failure must
    // give exactly one.
    const QStringList lines = log.lines().filter(QStringLiteral("Failed to read icon "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Failed to read icon https://icons.example/a.png: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("disk gone")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("secret")) || lines[0].contains(QStringLiteral("pw@")));
}

TEST(TargetIconRemote, WidgetThatGoesMidLoadTouchesNothing)
{
    IconServer server;
    // The server holds back its answer for this path, so the download is still open when the host
    // goes.
    server.held.append("/badge.png");
    {
        Host host;
        host.add(new CommonTargetIcon({.url = server.url("/badge.png")}));
        // The request must have reached the server before the scope ends; otherwise no load would
        // be under way when the widget is deleted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.paths.size() == 1; }, kWaitMs));
    }
    ASSERT_TRUE(server.server.answerHeld(0, {200, {{"Content-Type", "image/png"}}, server.files["/badge.png"].second}));
    // The download, the cache's and not the widget's, ends in the file cache;
    // what it hands back to the loop then finds no widget to touch.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.cache.getFileFromCache(server.url("/badge.png")).has_value(); }, kWaitMs));
    // Nothing is compared after this. The test passes if the late results are delivered without
    // reaching the deleted widget, which would show as a crash or in a memory checker.
    drainIconWork();
}

} // namespace targeticonwidgettest
namespace targeticonwidgettest {

TEST(TargetIconRemote, IconsBuiltOutsideTheirTreeTakeTheThemeSizeOncePlaced)
{
    IconServer server;
    QWidget window;
    auto *large = new QWidget(&window);
    new IconTheme(large, {.size = 40});
    auto *grid = new QGridLayout(large);
    // Both icons are built without a parent, so they cannot find the theme yet. addWidget() moves
    // them under the widget that owns the layout, and there the 40 must replace the size they
    // started with.
    auto *remote = new CommonTargetIcon({.url = server.url("/badge.png"), .fallbackName = QStringLiteral("a")});
    auto *monogram = new CommonTargetIcon({.url = {}, .fallbackName = QStringLiteral("a")});
    grid->addWidget(remote, 0, 0);
    grid->addWidget(monogram, 0, 1);
    window.show();
    ASSERT_TRUE(waitShown(remoteOf(remote), ImageCacheWidget::Shown::image));
    // The size has to reach each layer: the icon, its remote widget, the image inside that, and
    // the monogram of the other icon.
    for (QWidget *w : {static_cast<QWidget *>(remote), remote->shownWidget(),
                       static_cast<QWidget *>(remoteOf(remote)->image()), monogram->shownWidget()}) {
        EXPECT_EQ(w->size(), QSize(40, 40));
    }
    EXPECT_DOUBLE_EQ(*dynamic_cast<GroupMonogram *>(monogram->shownWidget())->markText()->content().style->fontSize,
                     0.62 * 40);
}

} // namespace targeticonwidgettest
