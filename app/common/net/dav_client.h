#pragma once

// The WebDAV client that keeps the backup archive on a server: it checks
// that the server answers, makes the application's folder there, uploads
// the archive into it and downloads it again.
//
//   DAVClient client(settings.davProps);
//   if (co_await client.ping())
//       co_await client.upload(archivePath);
//
// Requests go out with Basic authorization from the first one on; a 401
// with an MD5 Digest challenge switches the transport to Digest (qop
// "auth") for good. Redirects are followed here, not by the HTTP client,
// so credentials only ever go to the origin of the operation.

#include "app/common/net/http_client.h"
#include "app/common/net/network_errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

struct DAVProps;

// The failure of a WebDAV operation: the method, the path the operation
// asked for (before any redirect) and the status it ended with. Failures of
// the HTTP client itself (time-outs, no connection, TLS) are not turned
// into this; they pass through as they are.
class DAVException : public std::runtime_error, public WebDavStatusFailure
{
public:
    DAVException(QString method, QString path, std::optional<int> statusCode = std::nullopt,
                 std::optional<QString> statusMessage = std::nullopt);

    [[nodiscard]] const QString &method() const { return _method; }
    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] std::optional<int> statusCode() const { return _statusCode; }
    [[nodiscard]] const std::optional<QString> &statusMessage() const { return _statusMessage; }
    [[nodiscard]] std::optional<int> webDavStatusCode() const override { return _statusCode; }

    // "WebDAV MKCOL /Larkmoor failed: 409 Conflict", or "... failed: no
    // response" when neither status nor message is known.
    [[nodiscard]] QString toString() const;

private:
    QString _method;
    QString _path;
    std::optional<int> _statusCode;
    std::optional<QString> _statusMessage;
};

// An HTTP Digest challenge of a server (MD5, qop "auth" or none).
struct DigestChallenge
{
    QString realm;
    QString nonce;
    std::optional<QString> qop;
    std::optional<QString> opaque;
    // As the server wrote it.
    std::optional<QString> algorithm;

    // The first Digest challenge in a `www-authenticate` value (the network
    // layer joins repeated fields into one value) that has a nonce and an
    // algorithm of MD5 or none; nothing when there is none.
    [[nodiscard]] static std::optional<DigestChallenge> parse(const QString &value);

    // The `authorization` value answering this challenge for one request to
    // `address`; `count` is the request's number under the challenge. The
    // client nonce is fresh for every call.
    [[nodiscard]] QString authorize(const QByteArray &method, int count, const QString &password,
                                    const QUrl &address, const QString &user) const;
};

// The requests of a server at `base`. A handle: copies share the HTTP
// client, the adopted challenge and its nonce count, and each running
// operation keeps them alive, so an operation may outlive its handle.
class DAVTransport
{
public:
    // Its own HTTP client: 8 s to connect, 60 s without progress while
    // sending or while receiving. Makes no request.
    DAVTransport(QString user, QString password, QUrl base);

    // OPTIONS on the base itself.
    [[nodiscard]] QCoro::Task<> options() const;
    // MKCOL of the application's folder; one that exists already (405) is
    // success.
    [[nodiscard]] QCoro::Task<> mkcol() const;
    [[nodiscard]] QCoro::Task<> put(QString path, QByteArray bytes) const;
    [[nodiscard]] QCoro::Task<QByteArray> get(QString path) const;

    // The address of `path` below the base: the base's scheme, host and
    // port with the base's path segments and then those of `path`; a
    // collection ends in "/". User info, query and fragment are dropped.
    [[nodiscard]] QUrl resolve(const QString &path, bool collection) const;

    [[nodiscard]] const QUrl &base() const;

private:
    struct State;
    struct Operation;

    [[nodiscard]] static QCoro::Task<HttpResponse> _send(std::shared_ptr<State> state, Operation operation);
    [[nodiscard]] static QCoro::Task<HttpResponse> _request(std::shared_ptr<State> state,
                                                            const Operation &operation, QUrl address,
                                                            QUrl origin);
    [[nodiscard]] static std::optional<QByteArray> _authorization(State &state, const QByteArray &method,
                                                                  const QUrl &address, const QUrl &origin);
    [[nodiscard]] static bool _adoptChallenge(State &state, const HttpResponse &response);

    std::shared_ptr<State> _state;
};

// The most bytes a download takes: far above a real backup.
inline constexpr qint64 kMaxDavDownloadBytes = qint64(256) << 20;

class DAVClient
{
public:
    explicit DAVClient(const DAVProps &props);

    // True when OPTIONS on the base succeeds; any failure is logged at
    // warning ("dav ping error ...") and gives false.
    [[nodiscard]] QCoro::Task<bool> ping() const;
    // Makes the folder, then puts the whole local file as `backupFile`.
    [[nodiscard]] QCoro::Task<> upload(QString localPath) const;
    // Gets `backupFile` and writes it to `localPath` atomically (missing
    // folders are made); nothing is written when the request fails.
    [[nodiscard]] QCoro::Task<> download(QString localPath) const;

    // "/Larkmoor/" + the file name.
    [[nodiscard]] QString backupFile() const;
    [[nodiscard]] const QString &fileName() const { return _fileName; }
    [[nodiscard]] const DAVTransport &transport() const { return _transport; }

private:
    DAVTransport _transport;
    QString _fileName;
};
