/*
 * Finds profile addresses in application links and in texts read from QR codes. Both paths share
 * `_installConfigUrl`, which takes the address out of a link and checks it. For live links,
 * `initAppLinksListen` connects the stream to `_handle`, which logs the link, extracts the address
 * and calls the stored callback. `destroy` undoes that connection and also runs before each new
 * subscription and at destruction.
 */
#include "app/common/system/link_manager.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/common/net/http_client.h"
#include "platform/applink/link_stream.h"

#include <QUrl>
#include <QUrlQuery>

std::optional<QString> LinkManager::_installConfigUrl(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isValid() || url.host() != QLatin1String("install-config"))
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("url")))
        return std::nullopt;
    // Full decoding has to come before the scheme check below: an escaped "%3A%2F%2F" only becomes
    // "://" here. An "&" inside the address must arrive escaped, since a bare one ends the
    // parameter.
    const QString value = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // Only a web address is ever fetched: another scheme (file, ftp, data)
    // would have the app read what the link's author chose.
    const QUrl address(value);
    const QString scheme = address.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> profileUrlFromQrCodes(const QList<std::optional<QString>> &codes)
{
    // These schemes limit QR codes only; `_handle` passes its links on without looking at their
    // scheme.
    static const QStringList linkSchemes{QStringLiteral("clash"), QStringLiteral("clashmeta"),
                                         QStringLiteral("brannock")};
    for (const std::optional<QString> &code : codes) {
        if (!code)
            continue;
        const QString text = code->trimmed();
        if (text.isEmpty())
            continue;
        if (StringExtension::webUri(text) || StringExtension::isShareLink(text))
            return text;
        const QUrl uri(text, QUrl::StrictMode);
        // An unusable text moves on to the next one, so a picture with several codes still gives
        // the first that works.
        if (!uri.isValid() || !linkSchemes.contains(uri.scheme()))
            continue;
        const std::optional<QString> address = LinkManager::_installConfigUrl(text);
        if (address && StringExtension::webUri(*address))
            return address;
    }
    return std::nullopt;
}

LinkManager::LinkManager(applink::LinkStream *source)
    : _source(source ? source : &applink::appLinkStream())
{
}

LinkManager::~LinkManager()
{
    destroy();
}

void LinkManager::initAppLinksListen(LinkCallback onInstallConfig)
{
    // Without this, a second call would leave the earlier connection in place and each link would
    // be handled twice.
    destroy();
    _callback = std::move(onInstallConfig);
    // The lambda holds a bare `this`, and the connection's context is the stream, not the manager.
    // Qt therefore drops the connection when the stream goes, but only `destroy` drops it when the
    // manager does.
    if (_source)
        _subscription = QObject::connect(_source.data(), &applink::LinkStream::linkReceived, _source.data(),
                                         [this](const QString &uri) { _handle(uri); });
}

void LinkManager::destroy()
{
    QObject::disconnect(_subscription);
    _subscription = {};
    _callback = nullptr;
}

void LinkManager::_handle(const QString &uri)
{
    commonPrint().log(QStringLiteral("onAppLink: ") + maskedUrl(QUrl(uri)), LogLevel::info);
    const std::optional<QString> address = LinkManager::_installConfigUrl(uri);
    if (!address || !_callback)
        return;
    // The callback may replace the subscription; it runs on a copy.
    const LinkCallback callback = _callback;
    // The callback runs inside a signal emission, and Qt does not support exceptions passing
    // through it, so they end here as a log entry.
    try {
        callback(*address);
    } catch (...) {
        commonPrint().log(QStringLiteral("onAppLink failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

LinkManager &linkManager()
{
    static LinkManager instance;
    return instance;
}
