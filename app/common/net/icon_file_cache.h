#pragma once

// The disk cache of icon files. A cached file is kept with the time it stays
// valid; the icon widgets read it through a stream that serves the cached
// copy at once and a fresh download when the copy is missing or stale.
//
// Files are stored by a platform HTTP disk cache under names made from a
// hash of the URL. Only http and https addresses are fetched, with a cap on
// the body, so an icon text cannot reach local files or fill the disk.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace icon_file_cache_detail {
struct CacheState;
}

// One cached file: the URL it is stored under, its content, and until when
// it is fresh.
struct CachedFile
{
    QString url;
    QByteArray content;
    QDateTime validTill;

    friend bool operator==(const CachedFile &, const CachedFile &) = default;
};

struct IconFileCacheOptions
{
    // How long a download stays fresh when its response sets no max-age.
    std::chrono::seconds validity = std::chrono::hours(24 * 7);
    // Bodies beyond this fail the download; icons are far smaller.
    qint64 maxFileBytes = qint64(4) * 1024 * 1024;
    // The disk cache drops its oldest files beyond this.
    qint64 maxCacheBytes = qint64(64) * 1024 * 1024;
    std::chrono::milliseconds downloadLimit{20'000};
};

// A handle on one cache; copies share it. The cache ends with its last
// handle: the downloads still running fail then with the kind `cancel`
// (nothing is stored), and its streams end.
class IconFileCache
{
public:
    using Logger = std::function<void(const QString &message)>;

    // Keeps its files in `directory`; downloads through `manager`, which is
    // not owned. A manager that ends first fails the downloads running then.
    IconFileCache(const QString &directory, QNetworkAccessManager *manager, IconFileCacheOptions options = {});

    // The stored file of `url`, none when nothing is stored. Raises
    // MessageException when the stored content cannot be read.
    [[nodiscard]] std::optional<CachedFile> getFileFromCache(const QString &url) const;

    // Fetches `url` (http or https only), stores it and gives the new record.
    // Raises the HTTP client's failure, or MessageException when the cache
    // refuses the file.
    [[nodiscard]] QCoro::Task<CachedFile> downloadFile(QString url) const;

    // The cached file first when there is one; then, when there was none or
    // it is no longer valid, the downloaded file. Failures of either step go
    // to the logger, never into the stream: a listener sees zero, one or two
    // records and then the end.
    [[nodiscard]] QCoro::AsyncGenerator<CachedFile> getFileStreamV2(QString url) const;

    // The cache's own logger; by default the app log at debug level.
    void setLogger(Logger logger);

private:
    std::shared_ptr<icon_file_cache_detail::CacheState> _state;
};

// The process-wide icon cache in the app's cache folder ("icons"), made on
// first use; its downloads follow the app's proxy override. Raises when the
// cache folder cannot be found.
[[nodiscard]] QCoro::Task<IconFileCache> appIconFileCache();
