#include "app/common/net/icon_file_cache.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/net/http_client.h"
#include "app/common/net/http_overrides.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QRegularExpression>

namespace icon_file_cache_detail {

struct CacheState
{
    CacheState(const QString &directory, QNetworkAccessManager *manager, IconFileCacheOptions options)
        : client(manager)
        , options(options)
    {
        disk.setCacheDirectory(directory);
        disk.setMaximumCacheSize(options.maxCacheBytes);
    }

    void log(const QString &message) const
    {
        if (logger)
            logger(message);
        else
            commonPrint().log(message, LogLevel::debug);
    }

    QNetworkDiskCache disk;
    HttpClient client;
    IconFileCacheOptions options;
    IconFileCache::Logger logger;
    // Given to every download. Last, so that it ends first: the downloads
    // still running end with the cache.
    CancelToken downloads;
};

// The freshness a response asks for with "max-age", else the default.
QDateTime validTillFor(const HttpResponse &response, std::chrono::seconds fallback)
{
    static const QRegularExpression maxAge(QStringLiteral(R"((?:^|[,\s])max-age\s*=\s*"?(\d+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    qint64 seconds = fallback.count();
    if (const auto control = response.headers.value("cache-control")) {
        bool ok = false;
        const qint64 asked = maxAge.match(*control).captured(1).toLongLong(&ok);
        if (ok)
            seconds = asked;
    }
    return QDateTime::currentDateTimeUtc().addSecs(seconds);
}

std::optional<CachedFile> readCached(CacheState &state, const QString &url)
{
    const QUrl key(url);
    // Only downloads are stored, so other addresses have no copy to look for.
    const QString scheme = key.scheme();
    if (!key.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QNetworkDiskCache &disk = state.disk;
    const QNetworkCacheMetaData meta = disk.metaData(key);
    if (!meta.isValid())
        return std::nullopt;
    const std::unique_ptr<QIODevice> data(disk.data(key));
    if (!data)
        throw MessageException(QStringLiteral("the stored content is missing"));
    QByteArray content = data->readAll();
    if (content.size() > state.options.maxFileBytes)
        throw MessageException(QStringLiteral("the stored content is larger than the cap"));
    return CachedFile{url, std::move(content), meta.expirationDate()};
}

[[noreturn]] void throwClosed(const QString &url)
{
    throw HttpException(HttpFailureKind::cancel, QUrl(url), QStringLiteral("The icon cache was closed"));
}

// Sends the request of a download. A plain function, so that the download's
// own frame does not hold the cache while the request runs.
QCoro::Task<HttpResponse> sendDownload(const std::weak_ptr<CacheState> &cache, const QString &url)
{
    const std::shared_ptr<CacheState> state = cache.lock();
    if (!state)
        throwClosed(url);
    HttpRequest request;
    request.url = QUrl(url);
    request.limit = state->options.downloadLimit;
    request.maxBodyBytes = state->options.maxFileBytes;
    request.cancelToken = &state->downloads;
    return state->client.send(std::move(request));
}

QCoro::Task<CachedFile> download(std::weak_ptr<CacheState> cache, QString url)
{
    const HttpResponse response = co_await sendDownload(cache, url);
    // The cache's end cancels the request; checked again all the same.
    const std::shared_ptr<CacheState> state = cache.lock();
    if (!state)
        throwClosed(url);

    CachedFile file{url, response.body, validTillFor(response, state->options.validity)};
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(url));
    meta.setSaveToDisk(true);
    meta.setExpirationDate(file.validTill);
    QIODevice *device = state->disk.prepare(meta);
    if (!device)
        throw MessageException(QStringLiteral("the icon cache refused the file"));
    if (device->write(file.content) != file.content.size()) {
        state->disk.remove(meta.url());
        throw MessageException(QStringLiteral("the icon cache could not write the file"));
    }
    state->disk.insert(device);
    co_return file;
}

// Nothing once the cache has ended.
std::optional<CachedFile> cachedOrLogged(const std::weak_ptr<CacheState> &cache, const QString &url)
{
    const std::shared_ptr<CacheState> state = cache.lock();
    if (!state)
        return std::nullopt;
    try {
        return readCached(*state, url);
    } catch (const std::exception &e) {
        state->log(QStringLiteral("icon cache: reading ") + maskedUrl(QUrl(url)) + QStringLiteral(" failed: ") +
                   compactError(e));
        return std::nullopt;
    }
}

QCoro::Task<std::optional<CachedFile>> downloadOrLogged(std::weak_ptr<CacheState> cache, QString url)
{
    std::exception_ptr failure;
    try {
        co_return co_await download(cache, url);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cache that ended has nobody to tell.
    if (const std::shared_ptr<CacheState> state = cache.lock()) {
        state->log(QStringLiteral("icon cache: downloading ") + maskedUrl(QUrl(url)) + QStringLiteral(" failed: ") +
                   compactError(failure));
    }
    co_return std::nullopt;
}

// Holds the cache only while it reads: a listener that keeps no handle
// sees the stream end with the cache.
QCoro::AsyncGenerator<CachedFile> stream(std::weak_ptr<CacheState> cache, QString url)
{
    std::optional<CachedFile> cached = cachedOrLogged(cache, url);
    if (cached)
        co_yield *cached;
    if (cached && cached->validTill > QDateTime::currentDateTimeUtc())
        co_return;
    std::optional<CachedFile> fresh = co_await downloadOrLogged(cache, url);
    if (fresh)
        co_yield *fresh;
}

} // namespace icon_file_cache_detail

IconFileCache::IconFileCache(const QString &directory, QNetworkAccessManager *manager, IconFileCacheOptions options)
    : _state(std::make_shared<icon_file_cache_detail::CacheState>(directory, manager, options))
{
}

std::optional<CachedFile> IconFileCache::getFileFromCache(const QString &url) const
{
    return icon_file_cache_detail::readCached(*_state, url);
}

QCoro::Task<CachedFile> IconFileCache::downloadFile(QString url) const
{
    return icon_file_cache_detail::download(_state, std::move(url));
}

QCoro::AsyncGenerator<CachedFile> IconFileCache::getFileStreamV2(QString url) const
{
    return icon_file_cache_detail::stream(_state, std::move(url));
}

void IconFileCache::setLogger(Logger logger)
{
    _state->logger = std::move(logger);
}

QCoro::Task<IconFileCache> appIconFileCache()
{
    // The cache lives as long as the process; its manager ends with the
    // application object, and with it the downloads still running then.
    // Const, because co_return moves from a non-const lvalue.
    static const IconFileCache *cache = nullptr;
    if (!cache) {
        const QString directory = QDir(co_await appPath().cacheDirPath()).filePath(QStringLiteral("icons"));
        if (!cache) {
            cache = new IconFileCache(directory,
                                      BrannockHttpOverrides::createNetworkAccessManager(QCoreApplication::instance()));
        }
    }
    co_return *cache;
}
