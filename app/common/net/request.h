#pragma once

// The request service: the release-check client (fixed browser user agent)
// and the download client of user-initiated downloads (credentials from the
// URL, the application's user agent, a limit on the whole exchange, a cap on
// the body, the proxy rule read from the application state at each request).

#include "app/common/net/http_client.h"
#include "app/common/net/http_overrides.h"
#include "app/foundation/records/json_map.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

inline constexpr std::chrono::milliseconds kDownloadLimit{20'000};

// The address a download goes to and the headers it carries: the user info
// of the URL is removed from it and sent as Basic authorization (each piece
// between colons percent-decoded when it is valid percent-encoding).
struct DownloadTarget
{
    HttpHeaderList headers; // empty, or the single "authorization" field
    QUrl url;
};

[[nodiscard]] DownloadTarget downloadTarget(const QString &url);

// The file name of a `content-disposition` value: `filename*` (charset''name,
// percent-encoded) before `filename`; nothing when neither gives one.
[[nodiscard]] std::optional<QString> getFileNameForDisposition(const std::optional<QString> &value);

// The application's own user agent for a package version.
[[nodiscard]] QString packageUserAgent(const QString &version);
// The user agent of downloads: the user's own, trimmed, when it is not blank,
// else the application's. A trimmed choice that still holds a line break or a
// NUL would add lines to the request's header: it is not used (the
// application's instead) and a warning without the text is logged.
[[nodiscard]] QString downloadUserAgent(const std::optional<QString> &globalUa, const QString &version);
// Whether `text` can stand as one header value: no CR, LF or NUL.
[[nodiscard]] bool isHeaderSafe(const QString &text);
// Logs, once for each refused text in a row, that a chosen user agent with a
// line break is not used; the text itself is not logged.
void warnUnsafeUserAgent(const QString &text);
[[nodiscard]] QString releaseCheckUserAgent();

struct RequestOptions
{
    std::chrono::milliseconds downloadLimit = kDownloadLimit;
    // The cap on a download's body, also for what it inflates to.
    qint64 maxBodyBytes = kMaxBodyBytes;
};

class Request
{
public:
    // The clients' network access managers are children of `managerParent`
    // when one is given, else owned by the service. The requests still
    // running when they end fail with the kind `cancel`.
    explicit Request(RequestOptions options = {}, QObject *managerParent = nullptr);
    ~Request();
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    // Failures are logged at warning with their short text and passed on.
    [[nodiscard]] QCoro::Task<HttpResponse> getFileResponseForUrl(const QString &url) const;
    [[nodiscard]] QCoro::Task<HttpTextResponse> getTextResponseForUrl(const QString &url) const;

    // The release manifest of `releaseHost`, and the update check against
    // `runningVersion`, through the release-check client (see
    // release_check.h).
    [[nodiscard]] QCoro::Task<JsonMap> latestRelease(QString releaseHost) const;
    [[nodiscard]] QCoro::Task<std::optional<JsonMap>> checkForUpdate(QString releaseHost,
                                                                     QString runningVersion) const;

    [[nodiscard]] const RequestOptions &options() const { return _options; }
    [[nodiscard]] const HttpClient &releaseCheckClient() const { return _releaseCheck; }
    [[nodiscard]] const HttpClient &downloadClient() const { return _download; }

    // Set once at start-up, after the override is installed; until then
    // downloads go direct and carry the application's user agent.
    void setStateReader(HttpStateReader read);

private:
    [[nodiscard]] QCoro::Task<HttpResponse> download(const QString &url) const;

    RequestOptions _options;
    std::shared_ptr<HttpStateReader> _reader;
    QPointer<QNetworkAccessManager> _releaseCheckManager;
    QPointer<QNetworkAccessManager> _downloadManager;
    HttpClient _releaseCheck;
    HttpClient _download;
};

// The process-wide request service, made on first use.
[[nodiscard]] Request &request();
