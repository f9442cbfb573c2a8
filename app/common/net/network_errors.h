#pragma once

// The user-facing sentence of a network failure: failures of the HTTP client,
// of the WebDAV transport and of fetches the proxy core made are sorted into
// a few kinds and worded from the current locale's messages. Other failures
// get no answer, so the general error wording can take over.

#include <QString>

#include <exception>
#include <optional>

// The messages of the current locale that network failures are worded with.
// The defaults are the English texts; a locale's message set overrides them.
class NetworkMessages
{
public:
    virtual ~NetworkMessages() = default;

    [[nodiscard]] virtual QString networkTimeoutError() const;
    [[nodiscard]] virtual QString networkHostLookupError() const;
    [[nodiscard]] virtual QString networkConnectionError() const;
    [[nodiscard]] virtual QString networkTlsError() const;
    [[nodiscard]] virtual QString networkCancelledError() const;
    [[nodiscard]] virtual QString networkRequestFailed(const QString &detail) const;
    [[nodiscard]] virtual QString unknownNetworkError() const;
    [[nodiscard]] virtual QString networkAccessDeniedError(int code) const;
    [[nodiscard]] virtual QString networkNotFoundError(int code) const;
    [[nodiscard]] virtual QString networkRateLimitedError() const;
    [[nodiscard]] virtual QString networkServerError(int code) const;
    [[nodiscard]] virtual QString networkBadResponseError(int code) const;
};

[[nodiscard]] const NetworkMessages &englishNetworkMessages();
// The texts of the current locale, read from the message catalogue by key
// (the method's name) each time one is asked for.
[[nodiscard]] const NetworkMessages &catalogueNetworkMessages();

// A WebDAV failure: the status it ended with, or nothing when no response came.
class WebDavStatusFailure
{
public:
    virtual ~WebDavStatusFailure() = default;
    [[nodiscard]] virtual std::optional<int> webDavStatusCode() const = 0;
};

// A failure the proxy core reported for a fetch it made for the application.
class CoreRequestFailure
{
public:
    struct Facts
    {
        QString code;                     // "request_bad_response", "request_error", ...
        QString message;                  // for bad responses it starts with the status
        std::optional<QString> reason;    // details["reason"] when the details are a map
        std::optional<qint64> statusCode; // details["statusCode"] when that is an integer
    };

    virtual ~CoreRequestFailure() = default;
    [[nodiscard]] virtual Facts coreRequestFacts() const = 0;
};

[[nodiscard]] std::optional<QString> networkErrorMessage(const std::exception &error,
                                                         const NetworkMessages &messages = englishNetworkMessages());
[[nodiscard]] std::optional<QString> networkErrorMessage(const std::exception_ptr &error,
                                                         const NetworkMessages &messages = englishNetworkMessages());
