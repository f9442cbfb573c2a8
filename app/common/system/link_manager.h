#pragma once

// App links: the URLs the application is opened with. The install-config
// links among them carry the address of a profile to add.

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace applink {
class LinkStream;
}

// The first profile address among texts read from QR codes: a web address
// or a proxy share link as it stands, or the address of a "clash",
// "clashmeta" or "brannock" install-config link. Absent and blank texts are
// passed over.
[[nodiscard]] std::optional<QString> profileUrlFromQrCodes(const QList<std::optional<QString>> &codes);

class LinkManager
{
public:
    using LinkCallback = std::function<void(const QString &url)>;

    // Links come from `source`, by default the process's link stream.
    explicit LinkManager(applink::LinkStream *source = nullptr);
    ~LinkManager();
    LinkManager(const LinkManager &) = delete;
    LinkManager &operator=(const LinkManager &) = delete;

    // Replaces any earlier subscription with one that logs each link (its
    // query and user info masked) and passes the address of each
    // install-config link to `onInstallConfig`.
    void initAppLinksListen(LinkCallback onInstallConfig);
    // Ends the subscription, if any.
    void destroy();

    // The trimmed "url" parameter of a link whose host is "install-config",
    // when it is an http or https address; none otherwise. Any scheme.
    [[nodiscard]] static std::optional<QString> _installConfigUrl(const QString &uri);

private:
    void _handle(const QString &uri);

    QPointer<applink::LinkStream> _source;
    QMetaObject::Connection _subscription;
    LinkCallback _callback;
};

LinkManager &linkManager();
