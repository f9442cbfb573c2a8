/*
 * Makes small pictures in memory and serves them by path, so that icon tests run without outside
 * files or hosts. While an IconServer lives, a remote icon read goes through its own IconFileCache
 * to its own HTTP server, and the handler answers from `files`, holds the request, or sends a 404.
 * The reader and the memory caches belong to the whole program, so the constructor replaces and
 * clears them and the destructor puts the previous reader back.
 */
#pragma once

// The local icon server of the picture tests: PNG, JPEG and SVG icons, a
// broken file and a 404 on 127.0.0.1, read through a real icon file cache
// in a temporary folder that is installed as the remote icon reader.

#include "app/common/net/icon_file_cache.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "tests/common/net/test_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace picturetest {

// The returned array shares the buffer's data by Qt's implicit sharing, so it stays valid after
// the buffer is gone.
inline QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A round badge in `colour` on a transparent square, with a light dot.
inline QImage badgeImage(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The inset of one pixel on each side leaves room for the antialiased edge. A size that is not
    // square gives an ellipse.
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1));
    painter.setBrush(Qt::white);
    // A quarter of the shorter side: 64 by 64 gives a dot of 16 at (24, 24), and 400 by 300 gives
    // one of 75.
    const double dot = std::min(size.width(), size.height()) / 4.0;
    painter.drawEllipse(QRectF(size.width() / 2.0 - dot / 2, size.height() / 2.0 - dot / 2, dot, dot));
    return image;
}

// An opaque gradient, as a photo would be.
inline QImage photoImage(QSize size)
{
    // A new QImage has undefined pixels. The gradient below covers the whole rectangle, so no fill
    // is needed first.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0xF5, 0x9E, 0x0B));
    gradient.setColorAt(1, QColor(0x1D, 0x4E, 0xD8));
    painter.fillRect(image.rect(), gradient);
    return image;
}

inline QByteArray starSvg(const char *colour = "#16a34a")
{
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill=")") + colour +
           R"(" d="M12 2l3 7h7l-5.5 4.5 2 7.5-6.5-4.5-6.5 4.5 2-7.5L2 9h7z"/></svg>)";
}

inline QString dataUrlOf(const char *mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(mime), QString::fromLatin1(bytes.toBase64()));
}

// Both parameters are taken by value because the generator's body runs after the call returns,
// when a reference could already dangle.
inline QCoro::AsyncGenerator<QByteArray> readThrough(IconFileCache cache, QString url)
{
    auto stream = cache.getFileStreamV2(url);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        co_yield (*it).content;
}

// Serves the icons by path, counts the requests, and empties the memory
// caches before and after.
class IconServer
{
public:
    IconServer()
    {
        files["/badge.png"] = {"image/png", encoded(badgeImage({64, 64}, QColor(0xDC, 0x26, 0x26)), "PNG")};
        files["/photo.jpg"] = {"image/jpeg", encoded(photoImage({400, 300}), "JPEG")};
        files["/big.png"] = {"image/png", encoded(badgeImage({400, 300}, QColor(0x7C, 0x3A, 0xED)), "PNG")};
        files["/star.SVG"] = {"image/svg+xml", starSvg()};
        // The eight-byte PNG signature is correct but no image data follows, so the file looks
        // like a PNG and fails to decode. The length of 20 is 8 signature bytes, 11 of text and
        // the literal's closing null.
        files["/broken.png"] = {"image/png", QByteArray("\x89PNG\r\n\x1a\n not really", 20)};
        server.setHandler([this](const ReceivedRequest &request) -> TestReply {
            // A query string is cut off, so `files`, `held` and `paths` are matched by the bare
            // path.
            const QString path = QString::fromUtf8(request.target).section(QLatin1Char('?'), 0, 0);
            // Recorded before the path is looked up, so requestsOf() counts held and missing files
            // too. The hold check comes next, which lets a test hold a path that has no entry in
            // `files`.
            paths.append(path);
            if (held.contains(path))
                return {.hold = true};
            const auto found = files.find(path);
            if (found == files.end())
                return {404, {{"Content-Type", "text/plain"}}, "not found"};
            return {200, {{"Content-Type", found->second.first}}, found->second.second};
        });
        EXPECT_TRUE(server.start());
        EXPECT_TRUE(directory.isValid());
        // The reader captures its own copy of the cache, not `this`. Installing it returns the
        // reader it replaces, kept for the destructor.
        _previous = setRemoteIconReader([cache = cache](QString url) { return readThrough(cache, std::move(url)); });
        clearCaches();
    }
    ~IconServer()
    {
        // The old reader goes back before the caches are cleared, so pictures from this server do
        // not carry over into the next test.
        setRemoteIconReader(std::move(_previous));
        clearCaches();
    }
    IconServer(const IconServer &) = delete;
    IconServer &operator=(const IconServer &) = delete;

    static void clearCaches()
    {
        remoteIcons().clear();
        decodedIcons().clear();
        clearDecodedImages();
    }

    [[nodiscard]] QString url(const QString &path) const { return server.url(path); }
    [[nodiscard]] int requestsOf(const QString &path) const { return int(paths.count(path)); }

    // Content type and body by path, looked up at each request, so a change made after
    // construction takes effect.
    std::map<QString, std::pair<QByteArray, QByteArray>> files;
    QStringList held;
    QStringList paths;
    // Declared after the containers its handler uses, so it is destroyed before them.
    TestHttpServer server;
    QTemporaryDir directory;
    QNetworkAccessManager manager;
    // Must stay below `directory` and `manager`, since its initialiser uses both and members are
    // built in order of declaration.
    IconFileCache cache{directory.path(), &manager};

private:
    RemoteIconReader _previous;
};

} // namespace picturetest
