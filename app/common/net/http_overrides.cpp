/*
 * Decides the proxy for HTTP requests and whether a certificate that failed verification is
 * accepted, both from one process-wide state reader. The reader sits in a mutex-guarded slot that
 * install() fills and uninstall() empties. A proxy query runs from RuleProxyFactory to a rule
 * function, whose text proxyForRule turns into a QNetworkProxy. Factories hold the rule function,
 * not the reader, so managers made before install() still pick up a later reader. Certificate
 * errors go from a manager's sslErrors signal to decideOnCertificate.
 */
#include "app/common/net/http_overrides.h"

#include "app/foundation/text/common_print.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>

#include <memory>
#include <mutex>

namespace http_overrides_detail {

const QString kDirect = QStringLiteral("DIRECT");
const QString kProxyPrefix = QStringLiteral("PROXY ");

// Built on first use, so the lock exists even for a caller that runs during static initialization.
// Touch readerSlot only while holding it.
std::mutex &readerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const HttpStateReader> &readerSlot()
{
    static std::shared_ptr<const HttpStateReader> slot;
    return slot;
}

// Copies the reader out under the lock, so that it is called after the release. The mutex is not
// recursive: a reader that itself reached isInstalled() would otherwise deadlock. Empty when
// nothing is installed.
HttpStateReader installedReader()
{
    std::lock_guard lock(readerMutex());
    return readerSlot() ? *readerSlot() : HttpStateReader{};
}

QString installedRule(const QUrl &url)
{
    const HttpStateReader read = installedReader();
    return read ? BrannockHttpOverrides::findProxyForReader(read, url) : kDirect;
}

// Answers the platform's proxy queries from a rule. Only URL requests are
// HTTP traffic; sockets and servers keep a direct connection.
class RuleProxyFactory final : public QNetworkProxyFactory
{
public:
    // The rule must not be empty, since queryProxy calls it unchecked.
    explicit RuleProxyFactory(HttpProxyRule rule)
        : _rule(std::move(rule))
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.queryType() != QNetworkProxyQuery::UrlRequest)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {BrannockHttpOverrides::proxyForRule(_rule(query.url()))};
    }

private:
    HttpProxyRule _rule;
};

HttpState verifyingState()
{
    HttpState state;
    state.checkCertificate = true;
    return state;
}

void decideOnCertificate(QNetworkReply *reply, const QList<QSslError> &errors, CertificatePolicy policy)
{
    // Under alwaysVerify a fixed state with checks on replaces the reader, so the failure is still
    // logged but never accepted. With followSettings and no reader, the early return leaves the
    // errors standing and Qt fails the request.
    const HttpStateReader read =
        policy == CertificatePolicy::followSettings ? installedReader() : HttpStateReader(&verifyingState);
    if (!read || errors.isEmpty())
        return;
    // An SSL error need not name a certificate; the peer's is then used for the log.
    QSslCertificate certificate = errors.first().certificate();
    if (certificate.isNull())
        certificate = reply->sslConfiguration().peerCertificate();
    const QUrl url = reply->url();
    if (BrannockHttpOverrides::allowBadCertificateForReader(read, certificate, url.host(), url.port(443)))
        reply->ignoreSslErrors(errors);
}

} // namespace http_overrides_detail

void BrannockHttpOverrides::install(HttpStateReader read)
{
    {
        std::lock_guard lock(http_overrides_detail::readerMutex());
        http_overrides_detail::readerSlot() = std::make_shared<const HttpStateReader>(std::move(read));
    }
    // Managers made elsewhere still follow the rule for every host but the
    // local ones, which the platform never asks this factory about.
    QNetworkProxyFactory::setApplicationProxyFactory(
        new http_overrides_detail::RuleProxyFactory(&http_overrides_detail::installedRule));
}

void BrannockHttpOverrides::uninstall()
{
    // Managers made here keep their own factory; once the slot is empty, their default rule
    // answers DIRECT.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    std::lock_guard lock(http_overrides_detail::readerMutex());
    http_overrides_detail::readerSlot().reset();
}

bool BrannockHttpOverrides::isInstalled()
{
    std::lock_guard lock(http_overrides_detail::readerMutex());
    return bool(http_overrides_detail::readerSlot());
}

QString BrannockHttpOverrides::findProxyForReader(const HttpStateReader &read, const QUrl &url)
{
    // Only this literal host: "localhost" and "::1" go through the core.
    if (url.host() == QLatin1String("127.0.0.1") || !read)
        return http_overrides_detail::kDirect;
    // Read once, so that the whole rule comes from a single snapshot of the state.
    const HttpState state = read();
    if (!state.isStart || state.isSuspended)
        return http_overrides_detail::kDirect;
    QString rule = http_overrides_detail::kProxyPrefix;
    if (state.authenticationEnabled && !state.authenticationUser.isEmpty())
        rule += state.authenticationUser + u':' + state.authenticationPassword + u'@';
    return rule + QStringLiteral("localhost:%1").arg(state.mixedPort);
}

bool BrannockHttpOverrides::allowBadCertificateForReader(const HttpStateReader &read,
                                                         const QSslCertificate &certificate, const QString &host,
                                                         int port)
{
    const bool check = read ? read().checkCertificate : true;
    commonPrint().log(QStringLiteral("untrusted certificate for %1:%2 issued by %3, check: %4")
                          .arg(host, QString::number(port), certificate.issuerDisplayName(),
                               check ? QStringLiteral("true") : QStringLiteral("false")),
                      LogLevel::warning);
    return !check;
}

QNetworkProxy BrannockHttpOverrides::proxyForRule(const QString &rule)
{
    const QNetworkProxy direct(QNetworkProxy::NoProxy);
    if (!rule.startsWith(http_overrides_detail::kProxyPrefix))
        return direct;
    QString address = rule.mid(http_overrides_detail::kProxyPrefix.size());
    QString user;
    QString password;
    // The password may hold "@"; the host never does.
    const qsizetype at = address.lastIndexOf(u'@');
    // "u:p@1@localhost:7890" splits at the last "@" into "u:p@1" and "localhost:7890"; the first
    // colon then gives user "u" and password "p@1", so a password may hold colons too.
    if (at >= 0) {
        const QString credential = address.left(at);
        address = address.mid(at + 1);
        const qsizetype colon = credential.indexOf(u':');
        user = colon < 0 ? credential : credential.left(colon);
        password = colon < 0 ? QString() : credential.mid(colon + 1);
    }
    const qsizetype colon = address.lastIndexOf(u':');
    bool ok = false;
    const int port = colon < 0 ? 0 : address.mid(colon + 1).toInt(&ok);
    // A missing colon leaves ok false, and colon == 0 means an empty host. The range check must
    // precede the cast to quint16, which would wrap 65537 to 1.
    if (!ok || port <= 0 || port > 65535 || colon == 0)
        return direct;
    return QNetworkProxy(QNetworkProxy::HttpProxy, address.left(colon), quint16(port), user, password);
}

QNetworkAccessManager *BrannockHttpOverrides::createNetworkAccessManager(QObject *parent, HttpProxyRule rule,
                                                                        CertificatePolicy policy)
{
    auto *manager = new QNetworkAccessManager(parent);
    // The manager takes ownership of the factory. An empty rule falls back to installedRule, which
    // looks the reader up at each query.
    manager->setProxyFactory(
        new http_overrides_detail::RuleProxyFactory(rule ? std::move(rule) : &http_overrides_detail::installedRule));
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
                     [policy](QNetworkReply *reply, const QList<QSslError> &errors) {
                         // Must run inside the signal: ignoreSslErrors comes too late once the
                         // handler has returned, so this call cannot be deferred.
                         http_overrides_detail::decideOnCertificate(reply, errors, policy);
                     });
    return manager;
}
