#pragma once

// A stand-in for the maker's account portal on 127.0.0.1: the client API
// under a base path (sign-in with an optional two-step code, sign-out,
// subscriptions, bootstrap links), tokens it issues and revokes, and the
// subscriptions' configurations at its own "/portal-sub/<id>", which serve a
// real Clash configuration. Tests can force or hold the answer of a path and
// read every request it saw. Optionally over TLS with a certificate that no
// authority signed.

#include "app/foundation/records/json.h"
#include "tests/common/net/test_http_server.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

class PortalTestServer
{
public:
    struct Account
    {
        QString email;
        QString password;
        // Asked for after the password when set.
        std::optional<QString> twoFactorCode;
        // A refusal of every sign-in with this code and status (for example
        // "ERR_ACCOUNT_SUSPENDED", 403).
        std::optional<QString> refusalCode;
        int refusalStatus = 403;
        // Whether the sign-in answers carry the "user" object.
        bool sendUser = true;
        // As the service sends them; see `subscription`.
        QList<Json> subscriptions;
    };

    // `basePath` begins and ends with "/"; the API lies under
    // `basePath` + "api/client/v1/".
    explicit PortalTestServer(QString basePath = QStringLiteral("/portal/"));

    [[nodiscard]] bool start();
    // Over TLS with a certificate for 127.0.0.1 made with openssl in `dir`;
    // false with `why` when none can be made.
    [[nodiscard]] bool startTls(const QString &dir, QString &why);

    // The address for the portal's `apiBase` setting.
    [[nodiscard]] QString apiBase() const;
    // The URL of a subscription's configuration on this server.
    [[nodiscard]] QString subscriptionUrl(const QString &id) const;
    // A subscription record whose `clash_url` is this server's; `expiresAt`
    // empty: none.
    [[nodiscard]] Json subscription(const QString &id, const QString &planName, const QString &expiresAt = {},
                                    const QString &status = QStringLiteral("active")) const;
    // The configuration served for a subscription: valid for the core, with
    // one proxy named after the subscription.
    [[nodiscard]] static QByteArray configFor(const QString &id);

    void addAccount(Account account);
    void setSubscriptions(const QString &email, QList<Json> subscriptions);
    // The "urls" object of the bootstrap answer.
    void setBootstrapUrls(Json urls) { _bootstrapUrls = std::move(urls); }
    // Wraps every 2xx payload in {"data": …} (on by default).
    void setEnvelope(bool on) { _envelope = on; }
    // Every challenge issued so far expires.
    void expireChallenges() { _challenges.clear(); }
    void revokeAllTokens() { _tokens.clear(); }
    [[nodiscard]] bool tokenValid(const QString &token) const { return _tokens.contains(token); }
    // A valid token for the account, as a sign-in would issue it.
    [[nodiscard]] QString issueToken(const QString &email);

    // `path` is relative to the API root ("auth/login", "subscriptions") or,
    // for anything else, the absolute path ("/portal-sub/A").
    void force(const QString &path, int status, QByteArray body);
    void unforce(const QString &path) { _forced.remove(path); }
    // Answers of `path` are held until `release`; what they answer is
    // decided when they arrive.
    void hold(const QString &path) { _holding.insert(path, true); }
    // Answers the held requests of `path` and stops holding it; how many
    // were answered.
    int release(const QString &path);

    [[nodiscard]] const QList<ReceivedRequest> &requests() const { return _http.requests(); }
    // The bearer tokens of every request, in order (a request without one
    // is left out). Tokens name the server's port, so two servers never
    // issue the same one.
    [[nodiscard]] QStringList receivedTokens() const;
    // The received tokens that another server issued.
    [[nodiscard]] QStringList foreignTokens() const;
    // The requests of one path (as for `force`).
    [[nodiscard]] QList<ReceivedRequest> requestsTo(const QString &path) const;
    [[nodiscard]] TestHttpServer &http() { return _http; }

private:
    [[nodiscard]] QString pathOf(const ReceivedRequest &request) const;
    [[nodiscard]] TestReply handle(const ReceivedRequest &request);
    [[nodiscard]] TestReply answer(const QString &path, const ReceivedRequest &request);
    [[nodiscard]] TestReply payload(Json data) const;
    [[nodiscard]] static TestReply refusal(int status, const QString &code, const QString &message = {});
    [[nodiscard]] TestReply signIn(const Account &account);
    [[nodiscard]] std::optional<QString> bearerAccount(const ReceivedRequest &request) const;

    QString _basePath;
    TestHttpServer _http;
    QList<Account> _accounts;
    // Token → e-mail; challenge → e-mail.
    QHash<QString, QString> _tokens;
    QHash<QString, QString> _challenges;
    Json _bootstrapUrls = Json::object();
    bool _envelope = true;
    int _issued = 0;
    QHash<QString, TestReply> _forced;
    QHash<QString, bool> _holding;
    // Held request index → its answer, by path.
    QHash<QString, QList<std::pair<qsizetype, TestReply>>> _held;
};
