#pragma once

// The client of the maker's account portal: sign-in with an optional two-step
// code, sign-out, the account's subscriptions and the service's web links.
// Every failure reaches the caller as `LmApiException`, whose message is a
// text ready to show. Requests always verify the server's certificate and
// never follow a redirect, so a password or token goes only where it was
// sent. Nothing here logs a body, a header or a token.

#include "app/foundation/text/common_print.h"
#include "app/common/net/http_client.h"
#include "app/models/account_portal.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

class LmApiException : public std::runtime_error, public CompactDescribable
{
public:
    explicit LmApiException(QString message, std::optional<QString> code = std::nullopt,
                            std::optional<int> status = std::nullopt);

    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const std::optional<QString> &code() const { return _code; }
    [[nodiscard]] const std::optional<int> &status() const { return _status; }

    // "LmApiException(status 401, code ERR_INVALID_CREDENTIALS)": never the
    // body, a token or an e-mail.
    [[nodiscard]] QString compactText() const override;

private:
    QString _message;
    std::optional<QString> _code;
    std::optional<int> _status;
};

namespace lmapi {

// The user text of a transport failure, by its kind.
[[nodiscard]] QString networkMessage(const std::exception &error);
// The user text of a refused request: the known code, else the body's
// message, else by status.
[[nodiscard]] QString errorMessage(int status, const Json &body);

} // namespace lmapi

class LmApi
{
public:
    // Default phase limits: 15 s to connect, 15 s to send, 25 s to receive.
    static HttpPhaseLimits defaultLimits();

    // `base` is the API root (with "api/client/v1/"), none while the portal is
    // not set up; then every operation fails with "账号服务未设置" and sends
    // nothing.
    LmApi(std::optional<QString> base, QString version, HttpPhaseLimits limits = defaultLimits());
    ~LmApi();
    LmApi(const LmApi &) = delete;
    LmApi &operator=(const LmApi &) = delete;

    [[nodiscard]] bool isSetUp() const { return _base.has_value(); }
    // The API root requests go to; none while not set up.
    [[nodiscard]] const std::optional<QString> &base() const { return _base; }

    [[nodiscard]] QCoro::Task<LmLoginResult> login(QString email, QString password);
    [[nodiscard]] QCoro::Task<LmLoginResult> loginTwoFactor(QString challengeToken, QString code);
    [[nodiscard]] QCoro::Task<> logout(QString token);
    [[nodiscard]] QCoro::Task<QList<LmSubscription>> subscriptions(QString token);
    // The service's links over `fallback` (the built-in defaults).
    [[nodiscard]] QCoro::Task<LmLinks> links(LmLinks fallback);

private:
    // The payload of a 2xx answer ("data" when present), or raises.
    QCoro::Task<Json> send(QByteArray method, QString path, std::optional<Json> body,
                           std::optional<QString> token);

    std::optional<QString> _base;
    QString _version;
    HttpPhaseLimits _limits;
    std::unique_ptr<QObject> _owner;
    std::unique_ptr<HttpClient> _client;
};
