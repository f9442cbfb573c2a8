#include "app/foundation/images/icon_bytes_cache.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QMap>

#include <stdexcept>

#include <gtest/gtest.h>

namespace iconbytestest {

constexpr qint64 kMiB = 1024 * 1024;

IconBytes bytesOf(qint64 length, char fill = 'x')
{
    return std::make_shared<const QByteArray>(QByteArray(length, fill));
}

QByteArray pngOf(QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QString digestOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Serves fixed files per URL (each read emits them all) and counts reads;
// a URL mapped to no files fails.
class FakeReader
{
public:
    FakeReader()
    {
        _previous = setRemoteIconReader([this](QString url) { return read(url); });
    }
    ~FakeReader() { setRemoteIconReader(std::move(_previous)); }
    FakeReader(const FakeReader &) = delete;
    FakeReader &operator=(const FakeReader &) = delete;

    QMap<QString, QList<QByteArray>> files;
    QStringList reads;

private:
    QCoro::AsyncGenerator<QByteArray> read(QString url)
    {
        reads.append(url);
        if (!files.contains(url))
            throw std::runtime_error("no such icon");
        const QList<QByteArray> served = files.value(url);
        QByteArray file;
        for (qsizetype i = 0; i < served.size(); ++i) {
            file = served.at(i);
            co_yield file;
        }
    }

    RemoteIconReader _previous;
};

class IconBytesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        remoteIcons().clear();
        decodedIcons().clear();
        clearDecodedImages();
    }
    void TearDown() override { SetUp(); }
};

QList<IconBytes> drain(QString url)
{
    return awaitTask([](QString url) -> QCoro::Task<QList<IconBytes>> {
        QList<IconBytes> out;
        auto stream = loadRemoteIcon(url);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
            out.append(*it);
        co_return out;
    }(std::move(url)));
}

struct StoreCase
{
    const char *name;
    std::vector<std::pair<QString, qint64>> stores; // length < 0 stores nothing
    std::vector<QString> readsBetween;             // read before the last store
    QStringList keptOldestFirst;
    qint64 total;
};

TEST(IconBytesCacheTable, StoreAndEvictionRules)
{
    const std::vector<StoreCase> cases = {
        {"an entry over the budget is not kept and removes the old one", {{"a", 1 * kMiB}, {"a", 17 * kMiB}}, {}, {}, 0},
        {"the oldest goes first when the budget overflows",
         {{"a", 6 * kMiB}, {"b", 6 * kMiB}, {"c", 6 * kMiB}},
         {},
         {"b", "c"},
         12 * kMiB},
        {"a read refreshes the age", {{"a", 6 * kMiB}, {"b", 6 * kMiB}, {"c", 6 * kMiB}}, {"a"}, {"a", "c"}, 12 * kMiB},
        {"a replaced entry moves to the newest end", {{"a", 1}, {"b", 2}, {"a", 3}}, {}, {"b", "a"}, 5},
        {"nothing is present and counts zero", {{"a", -1}, {"b", 4}}, {}, {"a", "b"}, 4},
        {"exactly the budget fits", {{"a", 16 * kMiB}}, {}, {"a"}, 16 * kMiB},
    };
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.name);
        IconBytesCache cache;
        for (size_t i = 0; i < c.stores.size(); ++i) {
            if (i + 1 == c.stores.size()) {
                for (const QString &key : c.readsBetween)
                    ASSERT_TRUE(cache.read(key).has_value());
            }
            const auto &[key, length] = c.stores[i];
            cache.store(key, length < 0 ? nullptr : bytesOf(length));
        }
        EXPECT_EQ(cache.keys(), c.keptOldestFirst);
        EXPECT_EQ(cache.totalBytes(), c.total);
    }
}

TEST(IconBytesCacheTable, PresenceDoesNotRefreshAndRemoveSubtracts)
{
    IconBytesCache cache(10);
    cache.store("a", bytesOf(4));
    cache.store("b", bytesOf(4));
    EXPECT_TRUE(cache.contains("a"));
    cache.store("c", bytesOf(4));
    EXPECT_EQ(cache.keys(), QStringList({"b", "c"}));
    EXPECT_FALSE(cache.read("a").has_value());
    cache.remove("b");
    EXPECT_EQ(cache.totalBytes(), 4);
    const std::optional<IconBytes> held = cache.read("c");
    ASSERT_TRUE(held && *held);
    EXPECT_EQ((*held)->size(), 4);
}

TEST(IconBytesCacheTable, ReadThroughMarkLastsUntilTheKeyIsStoredAgain)
{
    IconBytesCache cache;
    cache.markReadThrough("absent");
    EXPECT_FALSE(cache.readThrough("absent")) << "only a held entry is marked";
    cache.store("a", bytesOf(4));
    EXPECT_FALSE(cache.readThrough("a"));
    cache.markReadThrough("a");
    (void)cache.read("a");
    EXPECT_TRUE(cache.readThrough("a")) << "reading keeps the mark";
    cache.store("a", bytesOf(5));
    EXPECT_FALSE(cache.readThrough("a")) << "new bytes are not read through yet";
    cache.markReadThrough("a");
    cache.remove("a");
    cache.store("a", bytesOf(4));
    EXPECT_FALSE(cache.readThrough("a"));
}

TEST_F(IconBytesTest, DataUrlsAreDecodedOnceByDigestAndFailuresRemembered)
{
    const QString svg = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(QByteArray("<svg/>").toBase64());
    const IconBytes first = decodeIcon(svg);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, QByteArray("<svg/>"));
    EXPECT_EQ(decodeIcon(svg), first);
    EXPECT_EQ(decodedIcons().keys(), QStringList({digestOf(svg)}));

    const QString broken = QStringLiteral("data:image/png;base64,@@@@");
    EXPECT_FALSE(decodeIcon(broken));
    const std::optional<IconBytes> remembered = decodedIcons().read(digestOf(broken));
    ASSERT_TRUE(remembered.has_value());
    EXPECT_FALSE(*remembered);

    EXPECT_FALSE(decodeIcon(QStringLiteral("https://example.com/a.png")));
    EXPECT_EQ(decodedIcons().keys().size(), 2);
}

TEST_F(IconBytesTest, OverlongDataUrlCountsAsUndecodable)
{
    const QString huge = QStringLiteral("data:image/png;base64,") + QString(kMaxDataUrlLength, QLatin1Char('A'));
    EXPECT_FALSE(decodeIcon(huge));
    EXPECT_TRUE(decodedIcons().contains(digestOf(huge)));
    EXPECT_EQ(decodedIcons().totalBytes(), 0);
}

TEST_F(IconBytesTest, EqualBytesKeepTheCachedInstanceSoTheDecodedImageIsFound)
{
    FakeReader reader;
    const QString url = QStringLiteral("http://127.0.0.1/icon.png");
    reader.files[url] = {pngOf(QSize(32, 32))};

    const QList<IconBytes> first = drain(url);
    ASSERT_EQ(first.size(), 1);
    const int before = iconDecodeCount();
    EXPECT_FALSE(awaitTask(iconImage(first[0])).isNull());
    EXPECT_EQ(iconDecodeCount(), before + 1);

    const QList<IconBytes> again = drain(url);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].get(), first[0].get());
    EXPECT_FALSE(awaitTask(iconImage(again[0])).isNull());
    EXPECT_EQ(iconDecodeCount(), before + 1);

    reader.files[url] = {pngOf(QSize(32, 32), Qt::blue)};
    const QList<IconBytes> changed = drain(url);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_NE(changed[0].get(), first[0].get());
    EXPECT_EQ(remoteIcons().read(url)->get(), changed[0].get());
}

TEST_F(IconBytesTest, DecodesAskedForInOneTurnEachGetTheirOwnImage)
{
    // Asked for together, as the icons a grid scrolls into view in one
    // frame: each answer is its own buffer's picture, a buffer asked for
    // twice is decoded once, and broken bytes fail alone.
    struct Case
    {
        IconBytes bytes;
        QSize decoded;
        QColor colour;
    };
    const std::vector<Case> cases{
        {std::make_shared<const QByteArray>(pngOf(QSize(40, 20), Qt::red)), {40, 20}, Qt::red},
        {std::make_shared<const QByteArray>(pngOf(QSize(300, 300), Qt::green)), {192, 192}, Qt::green},
        {std::make_shared<const QByteArray>(QByteArray("\x89PNG broken", 11)), {}, {}},
        {std::make_shared<const QByteArray>(pngOf(QSize(16, 64), Qt::blue)), {16, 64}, Qt::blue},
    };
    const int before = iconDecodeCount();
    std::vector<QCoro::Task<QImage>> asked;
    for (const Case &c : cases)
        asked.push_back(iconImage(c.bytes));
    asked.push_back(iconImage(cases[0].bytes));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i % cases.size()];
        const QImage image = awaitTask(std::move(asked[i]));
        if (!c.decoded.isValid()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_EQ(image.size(), c.decoded);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.colour);
    }
    // Three rasters (the broken bytes are no PNG to the named readers).
    EXPECT_EQ(iconDecodeCount(), before + 3) << "the repeated buffer shares its decode";
}

TEST(IconDecode, RastersFitTheBoxAndBrokenBytesGiveNothing)
{
    struct Case
    {
        QSize source;
        QSize decoded;
    };
    for (const Case &c : {Case{{400, 200}, {192, 96}}, Case{{100, 600}, {32, 192}}, Case{{50, 40}, {50, 40}}}) {
        SCOPED_TRACE(c.source.width());
        EXPECT_EQ(decodeRasterIcon(pngOf(c.source)).size(), c.decoded);
    }
    EXPECT_TRUE(decodeRasterIcon(QByteArray("\x89PNG broken", 11)).isNull());
}

TEST(IconDecode, SvgRendersContainedAndRefusesOutsideReferences)
{
    const QByteArray wide = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="20" height="10" fill="#f00"/></svg>)";
    const QImage image = renderSvgIcon(wide, QSize(40, 40));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(20, 20).red(), 255);
    EXPECT_EQ(image.pixelColor(20, 2).alpha(), 0);

    const QByteArray outside = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href="file:///etc/icon.png" width="10" height="10"/></svg>)";
    EXPECT_TRUE(renderSvgIcon(outside, QSize(40, 40)).isNull());
    EXPECT_TRUE(renderSvgIcon("not svg", QSize(40, 40)).isNull());
}

TEST(IconLogText, CarriesNoUserInfoOrQueryAndCutsDataUrls)
{
    EXPECT_EQ(iconLogText("https://user:secret@example.com/a.png?token=abc#x"), "https://example.com/a.png");
    const QString data = QStringLiteral("data:image/png;base64,") + QString(200, QLatin1Char('A'));
    EXPECT_EQ(iconLogText(data), data.left(64));
}

TEST_F(IconBytesTest, PrecacheWarmsBothCachesSkipsAndLogsEachFailure)
{
    FakeReader reader;
    LogCapture log;
    const QString png = QStringLiteral("http://127.0.0.1/a.png");
    const QString svg = QStringLiteral("http://127.0.0.1/b.SVG");
    const QString known = QStringLiteral("http://127.0.0.1/known.png");
    const QString failing = QStringLiteral("http://user:pw@127.0.0.1/missing.png?key=secret");
    reader.files[png] = {pngOf(QSize(300, 300))};
    reader.files[svg] = {QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")};
    remoteIcons().store(known, bytesOf(3));
    const int before = iconDecodeCount();

    awaitTask(precacheTargetIcons({png, png, svg, known, failing, QString(), QStringLiteral("data:image/png;base64,AAAA")}));

    EXPECT_EQ(reader.reads.size(), 3);
    EXPECT_TRUE(reader.reads.contains(png) && reader.reads.contains(svg) && reader.reads.contains(failing));
    const IconBytes warmed = *remoteIcons().read(png);
    ASSERT_TRUE(warmed);
    const std::optional<QImage> image = cachedIconImage(warmed);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(192, 192));
    EXPECT_EQ(iconDecodeCount(), before + 1);
    EXPECT_TRUE(remoteIcons().contains(svg));
    EXPECT_EQ(decodedIcons().totalBytes(), 0);

    ASSERT_EQ(log.lines().filter("Failed to precache icon").size(), 1);
    const QString line = log.lines().filter("Failed to precache icon").first();
    EXPECT_TRUE(line.contains("http://127.0.0.1/missing.png: ")) << line.toStdString();
    EXPECT_FALSE(line.contains("secret") || line.contains("pw@")) << line.toStdString();
}

} // namespace iconbytestest
