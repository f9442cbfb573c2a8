/*
 * Talks JSON to the account portal: sign-in in one or two steps, sign-out, subscriptions and
 * links. Requests go through send(), which makes the HTTP client on first use, unwraps the reply's
 * "data", and turns network failures and error statuses into LmApiException with a message for the
 * user. Where a result is wanted, the payload then goes to a fromPortal builder. Signed-in calls
 * get their token as an argument.
 */
#include "app/common/net/lm_api.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/common/net/http_overrides.h"

#include <nlohmann/json.hpp>

#include <QUrl>

using namespace std::chrono_literals;

// what() holds only the fixed class name; the text for the user is kept in _message. Code and
// status stay empty unless the server answered with an error status.
LmApiException::LmApiException(QString message, std::optional<QString> code, std::optional<int> status)
    : std::runtime_error("LmApiException")
    , _message(std::move(message))
    , _code(std::move(code))
    , _status(status)
{
}

// Leaves the message out: status 401 with code ERR_INVALID_2FA gives "LmApiException(status 401,
// code ERR_INVALID_2FA)", and with neither it is "LmApiException()".
QString LmApiException::compactText() const
{
    QStringList parts;
    if (_status)
        parts << QStringLiteral("status %1").arg(*_status);
    if (_code)
        parts << QStringLiteral("code %1").arg(*_code);
    return QStringLiteral("LmApiException(%1)").arg(parts.join(QStringLiteral(", ")));
}

namespace lmapi {

QString networkMessage(const std::exception &error)
{
    const auto *http = dynamic_cast<const HttpException *>(&error);
    if (!http)
        return QStringLiteral("网络异常，请稍后重试");
    switch (http->kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("网络连接超时，请检查网络后重试");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("安全连接校验失败，请检查系统时间或网络环境");
    default:
        return QStringLiteral("无法连接服务器，请检查网络后重试");
    }
}

// The most specific source wins: a known code, then the server's own message, then the status. A
// 401 with ERR_INVALID_CREDENTIALS thus reads as a wrong password, not as an expired session.
QString errorMessage(int status, const Json &body)
{
    static const std::pair<const char *, const char *> codes[] = {
        {"ERR_INVALID_CREDENTIALS", "邮箱或密码不正确"},
        {"ERR_ACCOUNT_SUSPENDED", "账号已被暂停，请联系客服"},
        {"ERR_ACCOUNT_PENDING_DELETION", "账号正在注销流程中，请联系客服"},
        {"ERR_RATE_LIMITED", "尝试过于频繁，请稍后再试"},
        {"ERR_CHALLENGE_EXPIRED", "验证已超时，请重新登录"},
        {"ERR_INVALID_2FA", "两步验证码不正确"},
    };
    // value() throws on JSON that is not an object, hence the check.
    if (body.is_object()) {
        if (const auto code = asNullableString(body.value("code", Json()))) {
            for (const auto &[known, text] : codes)
                if (*code == QLatin1String(known))
                    return QString::fromUtf8(text);
        }
        if (const auto message = asNullableString(body.value("message", Json())))
            return *message;
    }
    if (status == 401)
        return QStringLiteral("登录状态已过期，请重新登录");
    if (status == 429)
        return QStringLiteral("请求过于频繁，请稍后再试");
    return QStringLiteral("请求失败（%1）").arg(status);
}

} // namespace lmapi

HttpPhaseLimits LmApi::defaultLimits()
{
    return HttpPhaseLimits{.connect = 15s, .send = 15s, .receive = 25s};
}

LmApi::LmApi(std::optional<QString> base, QString version, HttpPhaseLimits limits)
    : _base(std::move(base))
    , _version(std::move(version))
    , _limits(limits)
{
}

LmApi::~LmApi() = default;

// Parameters are taken by value because the coroutine's frame must own them across the suspension.
QCoro::Task<Json> LmApi::send(QByteArray method, QString path, std::optional<Json> body,
                              std::optional<QString> token)
{
    if (!_base)
        throw LmApiException(QStringLiteral("账号服务未设置"));
    // Later requests reuse this client. _owner is the manager's parent, so the manager ends with
    // it.
    if (!_client) {
        _owner = std::make_unique<QObject>();
        QNetworkAccessManager *manager = BrannockHttpOverrides::createNetworkAccessManager(
            _owner.get(), {}, CertificatePolicy::alwaysVerify);
        _client = std::make_unique<HttpClient>(
            manager, HttpHeaderList{qMakePair(QByteArray("Accept"), QByteArray("application/json")),
                                    qMakePair(QByteArray("X-Client-Platform"), QByteArray("macos")),
                                    qMakePair(QByteArray("X-Client-Version"), _version.toUtf8())});
    }
    // Base and path are joined as they are, and the paths used here have no leading slash, so the
    // base must end in one.
    HttpRequest request{.method = method, .url = QUrl(*_base + path)};
    // Error statuses must come back as responses, since their body supplies the code and message
    // used below.
    request.acceptAnyStatus = true;
    request.maxRedirects = 0;
    request.phaseLimits = _limits;
    if (token)
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QByteArray::fromStdString(body->dump());
    }

    HttpResponse response;
    try {
        response = co_await _client->send(std::move(request));
    } catch (const std::exception &error) {
        throw LmApiException(lmapi::networkMessage(error));
    }

    // Stays an object whatever the body was, so find() and value() below cannot throw over its
    // type. A 2xx reply with a bare top-level list therefore gives {}.
    Json object = Json::object();
    try {
        Json parsed = parseBoundedJson(response.body);
        if (parsed.is_object())
            object = std::move(parsed);
    } catch (const std::exception &) {
        // Not JSON: an empty object, as any other body that is not one.
    }
    const int status = response.statusCode;
    if (status >= 200 && status <= 299) {
        // {"data": [1]} gives [1]; without "data" the whole object is the payload. The parentheses
        // matter: Json{*it} could wrap the value in a list.
        if (const auto it = object.find("data"); it != object.end())
            co_return Json(*it);
        co_return object;
    }
    throw LmApiException(lmapi::errorMessage(status, object), lmapi::asNullableString(object.value("code", Json())),
                         status);
}

QCoro::Task<LmLoginResult> LmApi::login(QString email, QString password)
{
    Json body{{"email", email.toStdString()},
              {"password", password.toStdString()},
              {"device_name", std::string("Larkmoor macOS")}};
    const QString path = QStringLiteral("auth/login");
    const Json payload = co_await send(QByteArray("POST"), path, std::move(body), std::nullopt);
    // Reached only when "data" holds something other than an object, such as null; without "data",
    // send() returns an object.
    if (!payload.is_object())
        throw LmApiException(QStringLiteral("登录返回异常，请稍后重试"));
    co_return LmLoginResult::fromPortal(payload);
}

QCoro::Task<LmLoginResult> LmApi::loginTwoFactor(QString challengeToken, QString code)
{
    Json body{{"challenge_token", challengeToken.toStdString()}, {"code", code.toStdString()}};
    const QString path = QStringLiteral("auth/login/2fa");
    const Json payload = co_await send(QByteArray("POST"), path, std::move(body), std::nullopt);
    if (!payload.is_object())
        throw LmApiException(QStringLiteral("验证返回异常，请稍后重试"));
    co_return LmLoginResult::fromPortal(payload);
}

// The reply's payload is not used, but a failed request still raises LmApiException.
QCoro::Task<> LmApi::logout(QString token)
{
    const QString path = QStringLiteral("auth/logout");
    co_await send(QByteArray("POST"), path, std::nullopt, token);
}

QCoro::Task<QList<LmSubscription>> LmApi::subscriptions(QString token)
{
    const QString path = QStringLiteral("subscriptions");
    const Json payload = co_await send(QByteArray("GET"), path, std::nullopt, token);
    QList<LmSubscription> list;
    // A payload that is not a list gives an empty result, and entries that are not objects are
    // skipped; request failures still raise.
    if (payload.is_array()) {
        for (const Json &item : payload)
            if (item.is_object())
                list.append(LmSubscription::fromPortal(item));
    }
    co_return list;
}

// The fallback is used only by fromPortal; when the request itself fails, send()'s exception
// reaches the caller.
QCoro::Task<LmLinks> LmApi::links(LmLinks fallback)
{
    const QString path = QStringLiteral("bootstrap");
    const Json payload = co_await send(QByteArray("GET"), path, std::nullopt, std::nullopt);
    co_return LmLinks::fromPortal(payload, fallback);
}
