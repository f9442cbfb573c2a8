/*
 * Runs the icon cache against a local server and a temporary folder, checking what its stream
 * yields, when it goes to the network and what stays on disk and in the log. A stream is gathered
 * into a list whose length tells the case: none when there is neither a copy nor a download, one
 * for a single source, two for a stale copy followed by its replacement. The server's list of
 * requests tells whether the network was used. Later tests damage the files, end the cache or its
 * manager in the middle of a download, and read through the cache shared by the app.
 */
#include "app/common/files/app_path.h"
#include "app/common/net/icon_file_cache.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/heap_watch.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The generator is taken by value so that it lives in this coroutine while it is suspended. Both
// begin() and ++ are awaited, as each may have to wait for the next record; an exception from the
// stream ends up as the error of this task.
QCoro::Task<QList<CachedFile>> iconStreamRecords(QCoro::AsyncGenerator<CachedFile> stream)
{
    QList<CachedFile> records;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it)
        records.append(*it);
    co_return records;
}

// Without a cacheControl argument the header is left out, which makes the cache fall back on its
// own lifetime.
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
        // Runs the stream to its end before returning, so the caller sees the server, the log and
        // the folder after a refresh and not in the middle of one.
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

    // Overwrites the contents but keeps the names, so the cache still finds its files and has to
    // notice that it cannot read them.
    void damageEveryFile() const
    {
        QDirIterator it(_directory.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a cache file");
        }
    }

    // The folder, the server and the manager come before the cache because the cache is built from
    // the folder's path and the manager's pointer, and must be gone before either of them.
    QTemporaryDir _directory;
    TestHttpServer server;
    QNetworkAccessManager manager;
    // The cap of 1024 bytes is low on purpose here: a body of 2048 bytes is enough to exceed it.
    IconFileCache cache{_directory.path(), &manager, {.maxFileBytes = 1024}};
    QStringList logged;
    QString url;
};

TEST_F(IconFileCacheTest, MissingCopyIsDownloadedAndAFreshOneServedAlone)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("png-1"); });
    // Taken before the download, so it can serve as a lower bound: an answer without Cache-Control
    // must stay valid for at least 7 days from here.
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
    // With max-age=0 the copy is stale as soon as it is stored, so the test does not have to wait
    // for it to expire.
    server.setHandler([](const ReceivedRequest &) { return iconReply("old", "public, max-age=0"); });
    ASSERT_EQ(streamed(url).size(), 1);

    server.setHandler([](const ReceivedRequest &) { return iconReply("new", "max-age=3600"); });
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<CachedFile> records = streamed(url);
    // The old copy comes first, so a listener has something to show while the download runs; the
    // new one follows in the same stream.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].content, "old");
    EXPECT_EQ(records[1].content, "new");
    EXPECT_GE(records[1].validTill, before.addSecs(3600));
    // The upper bound shows that the 3600 seconds of the header were used and not the default of 7
    // days.
    EXPECT_LT(records[1].validTill, before.addDays(1));

    const QList<CachedFile> after = streamed(url);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].content, "new");
    // One request for the first download and one for the refresh. The third stream finds the new
    // copy fresh and sends none.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(IconFileCacheTest, FailedDownloadLeavesTheStaleCopyAndIsLogged)
{
    const QString withToken = url + QStringLiteral("?token=hush");
    server.setHandler([](const ReceivedRequest &) { return iconReply("old", "max-age=0"); });
    ASSERT_EQ(streamed(withToken).size(), 1);

    server.setHandler([](const ReceivedRequest &) { return TestReply{500, {}, "down"}; });
    const QList<CachedFile> records = streamed(withToken);
    // The failed refresh shows up neither as an error nor as a second record; only the log tells
    // of it.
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
        // The 2048 bytes are twice the cap set in the fixture. Every other target gets a 404.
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
    // The log is cleared and the request count is taken anew for each case, so every case has to
    // account for exactly one log line, including those refused before anything is sent.
    for (const auto &c : cases) {
        logged.clear();
        const qsizetype sent = server.requests().size();
        EXPECT_TRUE(streamed(c.url).isEmpty()) << c.name;
        EXPECT_EQ(server.requests().size() - sent, c.requests) << c.name;
        EXPECT_EQ(logged.size(), 1) << c.name;
        EXPECT_FALSE(cache.getFileFromCache(c.url)) << c.name << ": nothing is stored";
    }
    // Looks at the folder itself, so a partly written file left by the oversized download would be
    // found too.
    EXPECT_TRUE(fileNames().isEmpty()) << fileNames().join(u' ').toStdString();
}

TEST_F(IconFileCacheTest, FilesAreNamedByAHashOfTheUrl)
{
    server.setHandler([](const ReceivedRequest &) { return iconReply("png"); });
    // The path holds an encoded climb out of the folder and a readable file name. Neither may show
    // up in the name of a stored file.
    ASSERT_EQ(streamed(server.url(QStringLiteral("/..%2F..%2Fevil/flag.png?name=x"))).size(), 1);
    const QStringList names = fileNames();
    // Without this check the loop below would pass on an empty folder and prove nothing.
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
    // One request before the damage and one after it: the unreadable file leads to a new download,
    // and the stream yields only its result, with no stale record first.
    EXPECT_EQ(server.requests().size(), 2);
}

// A download and a stream whose cache (its last handle) or whose manager
// ends while they run, at once after they started or once the server holds
// them: the download fails as cancelled, the stream ends without records,
// nothing is stored, the connections close, a late answer reaches nobody
// and nothing of them is left.
TEST_F(IconFileCacheTest, DownloadsEndWithTheirCacheOrManager)
{
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    int round = 0;
    // Four rounds: each of the two owners ends once right after the start and once when the server
    // already holds both requests.
    for (const bool cacheEnds : {true, false}) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(cacheEnds ? "the cache ends" : "the manager ends") +
                         (held ? ", once held" : ", at once"));
            // Paths of their own, so that a request of an earlier round still
            // on its way is not taken for one of this round.
            const QString prefix = QStringLiteral("/round-%1/").arg(++round);
            // Gives the positions of this round's requests in the server's full list. The same
            // positions serve later to try a late answer.
            const auto arrived = [&] {
                QList<qsizetype> found;
                for (qsizetype i = 0; i < server.requests().size(); ++i) {
                    if (server.requests().at(i).target.startsWith(prefix.toLatin1()))
                        found.append(i);
                }
                return found;
            };
            auto ownManager = std::make_unique<QNetworkAccessManager>();
            // The only handle to this cache, kept in an optional so that reset() can end it while
            // its downloads still run.
            std::optional<IconFileCache> own(std::in_place, _directory.path(), ownManager.get());
            QStringList ownLog;
            own->setLogger([&ownLog](const QString &message) { ownLog.append(message); });

            std::optional<Outcome<CachedFile>> download;
            std::optional<Outcome<QList<CachedFile>>> stream;
            QCoro::Task<> downloading = capture(own->downloadFile(server.url(prefix + QStringLiteral("a.png"))), download);
            QCoro::Task<> streaming =
                capture(iconStreamRecords(own->getFileStreamV2(server.url(prefix + QStringLiteral("b.png")))), stream);
            // In the other rounds the event loop is not run between the start and the end, so the
            // requests may never have reached the server.
            if (held)
                ASSERT_TRUE(spinUntil([&] { return arrived().size() == 2; }));
            if (cacheEnds)
                own.reset();
            else
                ownManager.reset();

            // The server answers nothing by itself, so both can finish only because their cache or
            // manager ended.
            ASSERT_TRUE(spinUntil([&] { return download && stream; }));
            // The direct download reports the cancel to its caller, while the stream hides it and
            // just ends empty.
            EXPECT_EQ(download->httpFailure().kind(), HttpFailureKind::cancel);
            ASSERT_TRUE(stream->value) << "the stream carried an error";
            EXPECT_TRUE(stream->value->isEmpty());
            // A cache that ended has nobody to tell of its stream's download.
            EXPECT_EQ(ownLog.size(), cacheEnds ? 0 : 1) << ownLog.join(u'\n').toStdString();
            // Ends whichever of the two is left, and does nothing for the one already gone. The
            // cache goes first because it was given the manager's pointer.
            own.reset();
            ownManager.reset();
            EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; }));
            // answerHeld() returning false means there is no longer a connection to answer on.
            for (const qsizetype index : arrived())
                EXPECT_FALSE(server.answerHeld(index, iconReply("late"))) << "a request still listens";
            EXPECT_TRUE(fileNames().isEmpty()) << fileNames().join(u' ').toStdString();
        }
    }
    // Checked after all four rounds, when the caches, managers and tasks made inside the loop are
    // gone.
    EXPECT_FALSE(heapwatch::leaksFound());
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
    // Shows that the shared cache keeps its files in the icons folder below the app's cache
    // folder.
    const QString icons = awaitTask(appPath().cacheDirPath()) + QStringLiteral("/icons");
    EXPECT_TRUE(QDirIterator(icons, QDir::Files, QDirIterator::Subdirectories).hasNext());
}

} // namespace
