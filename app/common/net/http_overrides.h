#pragma once

// The process-wide HTTP override: for every request of every HTTP client the
// application makes, the proxy to use (the core's local mixed port while the
// core runs and is not suspended), and a decision on each server certificate
// that fails verification (accepted only while certificate checks are off).
//
// Network access managers must be made by createNetworkAccessManager: the
// platform's application-wide proxy factory, which install() also sets, is
// not asked for local host names, and certificate decisions are per manager.

#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkProxy;
class QObject;
class QSslCertificate;
class QUrl;

// What the override and the download client read of the application state, at
// the moment of each request.
struct HttpState
{
    bool isStart = false;     // the proxy is started
    bool isSuspended = false; // suspended on an excluded Wi-Fi network
    int mixedPort = 7890;     // the core's local mixed (HTTP and SOCKS) port
    bool authenticationEnabled = false;
    QString authenticationUser;
    QString authenticationPassword;
    bool checkCertificate = true;
    std::optional<QString> globalUa; // the user's user agent for downloads
};

using HttpStateReader = std::function<HttpState()>;

// The proxy rule of one request, as text: "DIRECT" or "PROXY [credential@]host:port".
using HttpProxyRule = std::function<QString(const QUrl &url)>;

// Whether the settings' "no certificate checks" reaches a client. Only the
// downloads of profiles, providers and scripts may follow it; WebDAV, the
// update check, the account portal and everything else always verify.
enum class CertificatePolicy { alwaysVerify, followSettings };

class BrannockHttpOverrides
{
public:
    // Installs the override for the rest of the process (again: replaces the
    // reader). The reader is called on the event loop.
    static void install(HttpStateReader read);
    static void uninstall();
    [[nodiscard]] static bool isInstalled();

    // "DIRECT" for the host 127.0.0.1 and while the core is stopped or
    // suspended; otherwise "PROXY " + [user:password@] + "localhost:" + port.
    [[nodiscard]] static QString findProxyForReader(const HttpStateReader &read, const QUrl &url);

    // Logs the untrusted certificate and accepts it exactly when certificate
    // checks are off.
    [[nodiscard]] static bool allowBadCertificateForReader(const HttpStateReader &read,
                                                           const QSslCertificate &certificate, const QString &host,
                                                           int port);

    // The platform proxy for a rule text; anything but a well-formed PROXY
    // rule is a direct connection.
    [[nodiscard]] static QNetworkProxy proxyForRule(const QString &rule);

    // A network access manager that asks, for each request, `rule` (by
    // default the installed override's rule, DIRECT while none is installed)
    // for its proxy. A certificate that fails verification is logged and
    // rejected; with `followSettings` the installed override decides
    // (rejected while none is installed).
    [[nodiscard]] static QNetworkAccessManager *createNetworkAccessManager(
        QObject *parent, HttpProxyRule rule = {}, CertificatePolicy policy = CertificatePolicy::alwaysVerify);
};
