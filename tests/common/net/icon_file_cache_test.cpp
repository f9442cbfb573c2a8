#include "app/common/files/app_path.h"
#include "app/common/net/icon_file_cache.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QCoro::Task<QList<CachedFile>> iconStreamRecords(QCoro::AsyncGenerator<CachedFile> stream)
{
    QList<CachedFile> records;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        records.append(*it);
    co_return records;
}

TestReply iconReply(const QByteArray &body, const QByteArray &cacheControl = {})
{
    TestReply reply{200, {{"Content-Type", "image/png"}}, body};
    if (!cacheControl.isEmpty())
        reply.headers.append({"Cache-Control", cacheControl});
    return reply;
}

class IconFileCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_directory.isValid());
        ASSERT_TRUE(server.start());
        url = server.url(QStringLiteral("/icons/flag.png"));
        cache.setLogger([this](const QString &message) { logged.append(message); });
    }

    // The records one listener of the stream sees.
    QList<CachedFile> streamed(const QString &url)
    {
        auto outcome = runTask(iconStreamRecords(cache.getFileStreamV2(url)));
        EXPECT_FALSE(outcome.error) << "the stream carried an error";
        return outcome.value.value_or(QList<CachedFile>{});
    }

    [[nodiscard]] QStringList fileNames() const
    {
        QStringList names;
        QDirIterator it(_directory.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QFileInfo(it.next()).fileName());
        return names;
    }

    void damageEveryFile() const
    {
        QDirIterator it(_directory.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a cache file");
        }
    }

    QTemporaryDir _directory;
    TestHttpServer server;
    QNetworkAccessManager manager;
    IconFileCache cache{_directory.path(), &manager, {.maxFileBytes = 1024}};
    QStringList logged;
    QString url;
};

TEST_F(IconFileCacheTest, MissingCopyIsDownloadedAndAFreshOneServedAlone)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("png-1"); });
    const QDateTime before = QDateTime::currentDateTimeUtc();

    const QList<CachedFile> first = streamed(url);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].content, "png-1");
    EXPECT_EQ(first[0].url, url);
    EXPECT_GE(first[0].validTill, before.addDays(7));
    EXPECT_EQ(server.requests().size(), 1);

    const QList<CachedFile> second = streamed(url);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].content, "png-1");
    EXPECT_EQ(server.requests().size(), 1) << "a fresh copy is not fetched again";
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(IconFileCacheTest, StaleCopyIsServedThenReplacedByTheDownload)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("old", "public, max-age=0"); });
    ASSERT_EQ(streamed(url).size(), 1);

    server.setHandler([](const ReceivedRequest &) { return iconReply("new", "max-age=3600"); });
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<CachedFile> records = streamed(url);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].content, "old");
    EXPECT_EQ(records[1].content, "new");
    EXPECT_GE(records[1].validTill, before.addSecs(3600));
    EXPECT_LT(records[1].validTill, before.addDays(1));

    const QList<CachedFile> after = streamed(url);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].content, "new");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(IconFileCacheTest, FailedDownloadLeavesTheStaleCopyAndIsLogged)
{
    const QString withToken = url + QStringLiteral("?token=hush");
    server.setHandler([](const ReceivedRequest &) { return iconReply("old", "max-age=0"); });
    ASSERT_EQ(streamed(withToken).size(), 1);

    server.setHandler([](const ReceivedRequest &) { return TestReply{500, {}, "down"}; });
    const QList<CachedFile> records = streamed(withToken);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].content, "old");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("/icons/flag.png"))) << logged[0].toStdString();
    EXPECT_FALSE(logged[0].contains(QStringLiteral("hush"))) << "queries are masked in logs";

    // The stale copy is kept for the next try.
    EXPECT_EQ(cache.getFileFromCache(withToken).value_or(CachedFile{}).content, "old");
}

TEST_F(IconFileCacheTest, UnfetchableIconsEndTheStreamWithoutRecords)
{
    server.setHandler([](const ReceivedRequest &request) {
        return request.target.startsWith("/big") ? iconReply(QByteArray(2048, 'x')) : TestReply{404, {}, {}};
    });
    const struct
    {
        const char *name;
        QString url;
        qsizetype requests; // that reach the server
    } cases[] = {
        {"not found", server.url(QStringLiteral("/missing.png")), 1},
        {"over the size cap", server.url(QStringLiteral("/big.png")), 1},
        {"a local file", QStringLiteral("file:///etc/hostname"), 0},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/icon.png"), 0},
        {"not a URL", QStringLiteral("::"), 0},
    };
    for (const auto &c : cases) {
        logged.clear();
        const qsizetype sent = server.requests().size();
        EXPECT_TRUE(streamed(c.url).isEmpty()) << c.name;
        EXPECT_EQ(server.requests().size() - sent, c.requests) << c.name;
        EXPECT_EQ(logged.size(), 1) << c.name;
        EXPECT_FALSE(cache.getFileFromCache(c.url)) << c.name << ": nothing is stored";
    }
    EXPECT_TRUE(fileNames().isEmpty()) << fileNames().join(u' ').toStdString();
}

TEST_F(IconFileCacheTest, FilesAreNamedByAHashOfTheUrl)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("png"); });
    ASSERT_EQ(streamed(server.url(QStringLiteral("/..%2F..%2Fevil/flag.png?name=x"))).size(), 1);
    const QStringList names = fileNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        EXPECT_FALSE(name.contains(QStringLiteral("flag")) || name.contains(QStringLiteral("evil")))
            << name.toStdString();
    }
}

TEST_F(IconFileCacheTest, DamagedCacheFileCountsAsNoCopy)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("png"); });
    ASSERT_EQ(streamed(url).size(), 1);
    damageEveryFile();

    EXPECT_FALSE(cache.getFileFromCache(url));
    const QList<CachedFile> records = streamed(url);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].content, "png");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(AppIconFileCacheTest, OneCacheInTheAppCacheFolder)
{
    TestHttpServer server([](const ReceivedRequest &) { return iconReply("png"); });
    ASSERT_TRUE(server.start());
    const QString url = server.url(QStringLiteral("/app-icon.png"));
    ASSERT_EQ(runTask(iconStreamRecords(awaitTask(appIconFileCache()).getFileStreamV2(url))).value->size(), 1);

    const QList<CachedFile> again = awaitTask(iconStreamRecords(awaitTask(appIconFileCache()).getFileStreamV2(url)));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].content, "png");
    EXPECT_EQ(server.requests().size(), 1) << "the second handle reads the first one's copy";
    const QString icons = awaitTask(appPath().cacheDirPath()) + QStringLiteral("/icons");
    EXPECT_TRUE(QDirIterator(icons, QDir::Files, QDirIterator::Subdirectories).hasNext());
}

} // namespace
