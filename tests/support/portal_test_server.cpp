/*
 * Answers HTTP requests as an account service would, from accounts and tokens kept in memory. Each
 * request enters through handle, which shortens its path, picks a forced reply or lets answer work
 * one out, and then either returns it or parks it until release. Signing in fills the token table
 * that the later requests are checked against, with a challenge in between for accounts that have
 * a second step. Accounts have to be added before a sign-in can succeed, and the server started
 * before URLs or tokens are made, since both carry its port.
 */
#include "tests/support/portal_test_server.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// No leading slash, because the base path in front of it ends with one. The subscription prefix is
// absolute and lies outside the base path.
const QString apiRoot = QStringLiteral("api/client/v1/");
const QString subscriptionPrefix = QStringLiteral("/portal-sub/");

Json parsedBody(const ReceivedRequest &request)
{
    // The last argument turns parse exceptions off, so malformed input comes back as a discarded
    // value. That and non-object JSON become an empty object, and callers simply find no fields.
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    return body.is_discarded() || !body.is_object() ? Json::object() : body;
}

QString textIn(const Json &body, const char *key)
{
    // A missing field and one that is not a string both give a null QString.
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

PortalTestServer::PortalTestServer(QString basePath)
    : _basePath(std::move(basePath))
    , _http([this](const ReceivedRequest &request) { return handle(request); })
{
}

bool PortalTestServer::start()
{
    return _http.start();
}

bool PortalTestServer::startTls(const QString &dir, QString &why)
{
    // Looked up first so that a missing tool gets its own reason in `why`, apart from a failed
    // run.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        why = QStringLiteral("the openssl command is not installed");
        return false;
    }
    const QString keyPath = dir + QStringLiteral("/portal-key.pem");
    const QString certificatePath = dir + QStringLiteral("/portal-certificate.pem");
    QProcess process;
    // Writes an unencrypted key (-nodes) and a self-signed certificate valid for 2 days. The
    // subjectAltName entry carries the IP address that clients connect to, which is what host
    // checks compare.
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished is also false when the process could not start or runs past 120 seconds.
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) {
        why = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("openssl wrote no certificate");
        return false;
    }
    // The key type has to agree with the `ec` key requested above, or QSslKey can't read it.
    return _http.startTls(QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec));
}

QString PortalTestServer::apiBase() const
{
    return _http.url(_basePath);
}

QString PortalTestServer::subscriptionUrl(const QString &id) const
{
    return _http.url(subscriptionPrefix + id);
}

Json PortalTestServer::subscription(const QString &id, const QString &planName, const QString &expiresAt,
                                    const QString &status) const
{
    // The three byte counts agree with each other: 1 GiB quota, none used, 1 GiB remaining. An
    // empty `expiresAt` is sent as a JSON null, so the field is present either way.
    return Json{{"id", id.toStdString()},
                {"status", status.toStdString()},
                {"plan_name", planName.toStdString()},
                {"quota_bytes", 1073741824},
                {"used_bytes", 0},
                {"remaining_bytes", 1073741824},
                {"serves_config", true},
                {"expires_at", expiresAt.isEmpty() ? Json() : Json(expiresAt.toStdString())},
                {"clash_url", subscriptionUrl(id).toStdString()}};
}

QByteArray PortalTestServer::configFor(const QString &id)
{
    // The proxy name is written twice, in the proxy and in the group that refers to it, and both
    // must stay equal: id "A" gives plan-A in each. The id goes in unquoted, so it must be plain
    // text to YAML.
    return "mixed-port: 7890\n"
           "proxies:\n"
           "  - {name: plan-" + id.toUtf8() + ", type: socks5, server: 127.0.0.1, port: 1080}\n"
           "proxy-groups:\n"
           "  - {name: Choice, type: select, proxies: [plan-" + id.toUtf8() + ", DIRECT]}\n"
           "rules:\n"
           "  - MATCH,Choice\n";
}

void PortalTestServer::addAccount(Account account)
{
    _accounts.append(std::move(account));
}

void PortalTestServer::setSubscriptions(const QString &email, QList<Json> subscriptions)
{
    // Replaces the list on accounts already added; an unknown e-mail changes nothing.
    for (Account &account : _accounts) {
        if (account.email == email)
            account.subscriptions = subscriptions;
    }
}

void PortalTestServer::force(const QString &path, int status, QByteArray body)
{
    // A second call for the same path replaces the first reply.
    _forced.insert(path, TestReply{.status = status, .body = std::move(body)});
}

int PortalTestServer::release(const QString &path)
{
    // Holding ends before the parked replies go out, so later requests are answered at once. take
    // empties the parked list too, and a second release returns 0.
    _holding.remove(path);
    int answered = 0;
    for (const auto &[index, reply] : _held.take(path)) {
        // Counts just the requests the HTTP server reports as answered.
        if (_http.answerHeld(index, reply))
            ++answered;
    }
    return answered;
}

QList<ReceivedRequest> PortalTestServer::requestsTo(const QString &path) const
{
    QList<ReceivedRequest> out;
    for (const ReceivedRequest &request : _http.requests()) {
        if (pathOf(request) == path)
            out.append(request);
    }
    return out;
}

QStringList PortalTestServer::receivedTokens() const
{
    QStringList tokens;
    for (const ReceivedRequest &request : _http.requests()) {
        // 7 is the length of "Bearer ". Tokens are listed whether or not they are still valid.
        const QByteArray header = request.header("Authorization");
        if (header.startsWith("Bearer "))
            tokens.append(QString::fromUtf8(header.mid(7)));
    }
    return tokens;
}

QStringList PortalTestServer::foreignTokens() const
{
    // The closing dash keeps ports apart that share leading digits: "portal-token-808-" is no
    // prefix of "portal-token-8080-1".
    const QString own = QStringLiteral("portal-token-%1-").arg(QString::number(_http.serverPort()));
    QStringList foreign;
    for (const QString &token : receivedTokens()) {
        if (!token.startsWith(own))
            foreign.append(token);
    }
    return foreign;
}

QString PortalTestServer::pathOf(const ReceivedRequest &request) const
{
    // Parsing as a URL drops the query. With the base "/portal/",
    // "/portal/api/client/v1/auth/login?x=1" becomes "auth/login", while "/portal-sub/A" is
    // returned as it is. The keys of force, hold and requestsTo are compared with this form.
    const QString path = QUrl(QString::fromUtf8(request.target)).path();
    const QString api = _basePath + apiRoot;
    return path.startsWith(api) ? path.mid(api.size()) : path;
}

TestReply PortalTestServer::handle(const ReceivedRequest &request)
{
    const QString path = pathOf(request);
    // A forced reply bypasses answer entirely, so a forced login issues no token and a forced
    // logout removes none.
    TestReply reply = _forced.contains(path) ? _forced.value(path) : answer(path, request);
    if (_holding.value(path)) {
        // The reply is worked out before it is parked, so its side effects have already happened:
        // a held login has its token in the table. The index takes the current request to be the
        // last one recorded, and release uses it to find the request again.
        _held[path].append({_http.requests().size() - 1, reply});
        return TestReply{.hold = true};
    }
    return reply;
}

TestReply PortalTestServer::payload(Json data) const
{
    // With the envelope on, {"token": "x"} is sent as {"data": {"token": "x"}}.
    const Json body = _envelope ? Json{{"data", std::move(data)}} : std::move(data);
    return TestReply{.status = 200,
                     .headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))},
                     .body = QByteArray::fromStdString(body.dump())};
}

TestReply PortalTestServer::refusal(int status, const QString &code, const QString &message)
{
    // Empty texts are left out, so a refusal with neither code nor message has the body {}.
    // Refusals are not wrapped in the envelope.
    Json body = Json::object();
    if (!code.isEmpty())
        body["code"] = code.toStdString();
    if (!message.isEmpty())
        body["message"] = message.toStdString();
    return TestReply{.status = status,
                     .headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))},
                     .body = QByteArray::fromStdString(body.dump())};
}

QString PortalTestServer::issueToken(const QString &email)
{
    // The counter is shared with the challenges and only goes up, so numbers are not reused even
    // after a revocation. On port 5000 the first token is "portal-token-5000-1"; if a challenge
    // took number 1, it ends in 2.
    const QString token = QStringLiteral("portal-token-%1-%2").arg(QString::number(_http.serverPort()),
                                                                   QString::number(++_issued));
    _tokens.insert(token, email);
    return token;
}

TestReply PortalTestServer::signIn(const Account &account)
{
    // The token is registered while the reply is built, so it is valid by the time the client
    // reads it.
    Json answer{{"token", issueToken(account.email).toStdString()}};
    if (account.sendUser)
        answer["user"] = {{"email", account.email.toStdString()}};
    return payload(std::move(answer));
}

std::optional<QString> PortalTestServer::bearerAccount(const ReceivedRequest &request) const
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(header.mid(7));
    // Logging out or revoking removes the entry, which makes a token fail here just like one that
    // was never issued.
    if (!_tokens.contains(token))
        return std::nullopt;
    return _tokens.value(token);
}

TestReply PortalTestServer::answer(const QString &path, const ReceivedRequest &request)
{
    // Tested before the API paths and without a token or a method check; any id gets a
    // configuration, known to an account or not.
    if (path.startsWith(subscriptionPrefix)) {
        const QString id = path.mid(subscriptionPrefix.size());
        return TestReply{.status = 200,
                         .headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/yaml"))},
                         .body = configFor(id)};
    }
    const Json body = parsedBody(request);
    if (path == u"auth/login" && request.method == "POST") {
        const QString email = textIn(body, "email");
        for (const Account &account : std::as_const(_accounts)) {
            // A wrong password moves on to the next account, so it ends in the same 401 as an
            // unknown e-mail.
            if (account.email != email || account.password != textIn(body, "password"))
                continue;
            // Checked after the password and before the second step, so a refused account gets its
            // own code only with correct credentials and is given no challenge.
            if (account.refusalCode)
                return refusal(account.refusalStatus, *account.refusalCode);
            if (account.twoFactorCode) {
                // No token yet: the challenge just remembers which e-mail passed the password
                // step.
                const QString challenge = QStringLiteral("portal-challenge-%1").arg(++_issued);
                _challenges.insert(challenge, account.email);
                return payload(Json{{"challenge_token", challenge.toStdString()}});
            }
            return signIn(account);
        }
        return refusal(401, QStringLiteral("ERR_INVALID_CREDENTIALS"));
    }
    if (path == u"auth/login/2fa" && request.method == "POST") {
        const QString challenge = textIn(body, "challenge_token");
        // Covers a challenge that is absent, made up, already used or cleared by expireChallenges.
        if (!_challenges.contains(challenge))
            return refusal(400, QStringLiteral("ERR_CHALLENGE_EXPIRED"));
        for (const Account &account : std::as_const(_accounts)) {
            if (account.email != _challenges.value(challenge))
                continue;
            // A wrong code leaves the challenge in place, so the client can try again with the
            // same one.
            if (account.twoFactorCode != textIn(body, "code"))
                return refusal(400, QStringLiteral("ERR_INVALID_2FA"));
            // Removed before signing in, so a challenge yields one token at most.
            _challenges.remove(challenge);
            return signIn(account);
        }
        return refusal(400, QStringLiteral("ERR_CHALLENGE_EXPIRED"));
    }
    if (path == u"auth/logout" && request.method == "POST") {
        if (!bearerAccount(request))
            return refusal(401, {});
        // bearerAccount has confirmed the "Bearer " prefix, so cutting 7 characters is sound.
        // Other tokens of the same account stay valid.
        _tokens.remove(QString::fromUtf8(request.header("Authorization").mid(7)));
        return payload(Json::object());
    }
    if (path == u"subscriptions" && request.method == "GET") {
        const std::optional<QString> email = bearerAccount(request);
        if (!email)
            return refusal(401, {});
        // Starts as an array so that an account without subscriptions gets [] and not null.
        // Accounts sharing the e-mail have their lists joined.
        Json list = Json::array();
        for (const Account &account : std::as_const(_accounts)) {
            if (account.email == *email) {
                for (const Json &s : account.subscriptions)
                    list.push_back(s);
            }
        }
        return payload(list);
    }
    // Needs no token, so a client can ask before signing in.
    if (path == u"bootstrap" && request.method == "GET")
        return payload(Json{{"urls", _bootstrapUrls}});
    // Also reached by a known path with another method, such as GET on auth/login.
    return refusal(404, {}, QStringLiteral("not found"));
}
