/*
 * Translates between one-line proxy links and the JSON proxy objects of the configuration.
 * decode() turns plain or Base64 text into lines, decodeOne() picks a reader by scheme, and the
 * reader returns a proxy object or a null value, which decode() drops; what is left must also pass
 * checkProxy(). encode() goes the other way, from one object to one link, and convertContent()
 * tries a whole file as YAML before it falls back to decode(). No state is shared, so a key added
 * to a reader needs its counterpart in encode() or transportToQuery().
 */
#include "external/brannock-core/share_links.h"

#include "external/brannock-core/args.h"
#include "external/brannock-core/config_model.h"
#include "external/brannock-core/yaml_json.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace brannock::sharelinks {

namespace {

// Gives a scalar as text whatever its JSON type, so a port written as 443 or as "443" reads the
// same. A missing key, null, an object or an array gives the empty text, which callers treat as
// not set.
QString textOf(const Json &o, const char *key)
{
    const auto f = o.find(key);
    if (f == o.end() || f->is_null())
        return {};
    if (f->is_string())
        return toText(*f);
    if (f->is_number() || f->is_boolean())
        return QString::fromStdString(f->dump());
    return {};
}

bool flag(const Json &o, const char *key)
{
    const auto f = o.find(key);
    return f != o.end() && f->is_boolean() && f->get<bool>();
}

// Tries the standard alphabet, then the URL-safe one, each with the text as it stands and then
// padded. Strict decoding makes the trials work: a character foreign to the alphabet fails the
// attempt instead of being skipped. Empty text gives empty bytes, not nullopt.
std::optional<QByteArray> fromBase64(QString text)
{
    text = text.trimmed().remove(QRegularExpression(QStringLiteral("\\s")));
    for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(), options | QByteArray::AbortOnBase64DecodingErrors);
        if (result)
            return *result;
        // Links often drop the padding.
        QString padded = text;
        // Six characters such as "YTpiYw" gain two signs, and "YTpiYw==" decodes to "a:bc".
        while (padded.size() % 4 != 0)
            padded += u'=';
        result = QByteArray::fromBase64Encoding(padded.toLatin1(), options | QByteArray::AbortOnBase64DecodingErrors);
        if (result)
            return *result;
    }
    return std::nullopt;
}

QString b64(const QByteArray &bytes, bool url = false)
{
    return QString::fromLatin1(url ? bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                   : bytes.toBase64());
}

// A colon in the host is taken to mean an IPv6 address, whose colons must be kept apart from the
// port's: "::1" becomes "[::1]". Pass the bare address, since brackets already there would be
// doubled.
QString hostForUrl(const QString &host)
{
    return host.contains(u':') ? u'[' + host + u']' : host;
}

// Escapes all but unreserved characters, so that a separator inside a value cannot cut the link:
// "a b#c" becomes "a%20b%23c".
QString encoded(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

// The callers have already refused an empty host and a port of zero or less, so the fallback name
// is a full one such as "host:443".
Json base(const QString &name, const char *type, const QUrl &url)
{
    Json p = Json::object();
    p["name"] = (name.isEmpty() ? url.host() + u':' + QString::number(url.port()) : name).toStdString();
    p["type"] = type;
    p["server"] = url.host().toStdString();
    p["port"] = url.port();
    return p;
}

// tcp is the default transport and leaves no keys behind. A network other than ws and grpc keeps
// its name but gets no options object.
void transportFromQuery(Json &p, const QUrlQuery &q)
{
    const QString network = q.queryItemValue(QStringLiteral("type"));
    if (network.isEmpty() || network == u"tcp")
        return;
    p["network"] = network.toStdString();
    if (network == u"ws") {
        Json ws = Json::object();
        const QString path = q.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        if (!path.isEmpty())
            ws["path"] = path.toStdString();
        const QString host = q.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        if (!host.isEmpty())
            ws["headers"] = {{"Host", host.toStdString()}};
        p["ws-opts"] = ws;
    } else if (network == u"grpc") {
        p["grpc-opts"] = {{"grpc-service-name", q.queryItemValue(QStringLiteral("serviceName"), QUrl::FullyDecoded).toStdString()}};
    }
}

void transportToQuery(const Json &p, QUrlQuery &q)
{
    const QString network = textOf(p, "network");
    if (network.isEmpty() || network == u"tcp")
        return;
    q.addQueryItem(QStringLiteral("type"), network);
    if (network == u"ws" && p.contains("ws-opts") && p["ws-opts"].is_object()) {
        const Json &ws = p["ws-opts"];
        // QUrlQuery reads percent signs in a value as escapes, so the value is escaped first; a
        // path holding a literal "%20" would otherwise come back with a space.
        if (!textOf(ws, "path").isEmpty())
            q.addQueryItem(QStringLiteral("path"), encoded(textOf(ws, "path")));
        if (ws.contains("headers") && ws["headers"].is_object() && !textOf(ws["headers"], "Host").isEmpty())
            q.addQueryItem(QStringLiteral("host"), encoded(textOf(ws["headers"], "Host")));
    } else if (network == u"grpc" && p.contains("grpc-opts") && p["grpc-opts"].is_object()) {
        q.addQueryItem(QStringLiteral("serviceName"), encoded(textOf(p["grpc-opts"], "grpc-service-name")));
    }
}

Json decodeSs(const QString &link)
{
    QString body = link.mid(5);
    QString name;
    // The name comes off first: an '@' inside it would make an older-form link look like the newer
    // one, and the name is no part of the Base64 text.
    const qsizetype hash = body.indexOf(u'#');
    if (hash >= 0) {
        name = QUrl::fromPercentEncoding(body.mid(hash + 1).toUtf8());
        body = body.left(hash);
    }
    if (!body.contains(u'@')) {
        // The older form: the whole "method:password@host:port" in Base64.
        const auto decoded = fromBase64(body.section(u'?', 0, 0));
        if (!decoded)
            return nullptr;
        body = QString::fromUtf8(*decoded);
    }
    // Both forms meet here as user part, host and port, so one parser serves them. A link without
    // an explicit port is refused, because port() then gives -1.
    const QUrl url(QStringLiteral("ss://") + body);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return nullptr;
    QString method;
    QString password;
    // A password seen by the parser means that method and password stood in plain text, as they do
    // once the older form is unpacked. Otherwise the user part is the Base64 of "method:password".
    if (!url.password().isEmpty()) {
        method = url.userName(QUrl::FullyDecoded);
        password = url.password(QUrl::FullyDecoded);
    } else {
        const auto userInfo = fromBase64(url.userName(QUrl::FullyDecoded));
        if (!userInfo || !userInfo->contains(':'))
            return nullptr;
        // The cut is at the first colon, so a password may contain more of them: "aes-128-gcm:a:b"
        // gives the cipher "aes-128-gcm" and the password "a:b".
        method = QString::fromUtf8(userInfo->left(userInfo->indexOf(':')));
        password = QString::fromUtf8(userInfo->mid(userInfo->indexOf(':') + 1));
    }
    Json p = base(name, "ss", url);
    p["cipher"] = method.toStdString();
    p["password"] = password.toStdString();
    p["udp"] = true;
    return p;
}

Json decodeVmess(const QString &link)
{
    const auto decoded = fromBase64(link.mid(8));
    if (!decoded)
        return nullptr;
    Json v;
    try {
        v = Json::parse(decoded->constData(), decoded->constData() + decoded->size());
    } catch (const Json::exception &) {
        return nullptr;
    }
    if (!v.is_object() || textOf(v, "add").isEmpty() || textOf(v, "id").isEmpty())
        return nullptr;
    Json p = Json::object();
    p["name"] = (textOf(v, "ps").isEmpty() ? textOf(v, "add") : textOf(v, "ps")).toStdString();
    p["type"] = "vmess";
    p["server"] = textOf(v, "add").toStdString();
    // toInt gives 0 for a missing or unreadable port. The object is still returned, and the
    // checkProxy call in decode() decides about it.
    p["port"] = textOf(v, "port").toInt();
    p["uuid"] = textOf(v, "id").toStdString();
    p["alterId"] = textOf(v, "aid").toInt();
    p["cipher"] = (textOf(v, "scy").isEmpty() ? QStringLiteral("auto") : textOf(v, "scy")).toStdString();
    p["udp"] = true;
    if (textOf(v, "tls") == u"tls") {
        p["tls"] = true;
        if (!textOf(v, "sni").isEmpty())
            p["servername"] = textOf(v, "sni").toStdString();
    }
    const QString network = textOf(v, "net");
    if (!network.isEmpty() && network != u"tcp") {
        p["network"] = network.toStdString();
        if (network == u"ws") {
            Json ws = Json::object();
            if (!textOf(v, "path").isEmpty())
                ws["path"] = textOf(v, "path").toStdString();
            if (!textOf(v, "host").isEmpty())
                ws["headers"] = {{"Host", textOf(v, "host").toStdString()}};
            p["ws-opts"] = ws;
        } else if (network == u"grpc") {
            // For grpc the "path" field carries the service name; encode() puts it back in the
            // same field.
            p["grpc-opts"] = {{"grpc-service-name", textOf(v, "path").toStdString()}};
        }
    }
    return p;
}

// Handles the schemes whose links are ordinary URLs. The port must be written out, because port()
// does not fill in a scheme's default: an https link without one gives null, while one with ":443"
// becomes an http proxy with tls.
Json decodeUrlLink(const QString &link, const QString &scheme)
{
    const QUrl url(link);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return nullptr;
    const QString name = url.fragment(QUrl::FullyDecoded);
    const QUrlQuery q(url);
    if (scheme == u"socks5" || scheme == u"socks") {
        Json p = base(name, "socks5", url);
        QString user = url.userName(QUrl::FullyDecoded);
        QString pass = url.password(QUrl::FullyDecoded);
        // Just the "socks" scheme is tried as Base64: the user part "dTpw" becomes user "u" and
        // password "p". A user part that does not decode to bytes with a colon is kept as a plain
        // user name.
        if (scheme == u"socks" && pass.isEmpty() && !user.isEmpty()) {
            // "socks://" links carry "user:password" in Base64.
            if (const auto decoded = fromBase64(user); decoded && decoded->contains(':')) {
                user = QString::fromUtf8(decoded->left(decoded->indexOf(':')));
                pass = QString::fromUtf8(decoded->mid(decoded->indexOf(':') + 1));
            }
        }
        if (!user.isEmpty())
            p["username"] = user.toStdString();
        if (!pass.isEmpty())
            p["password"] = pass.toStdString();
        p["udp"] = true;
        return p;
    }
    if (scheme == u"http" || scheme == u"https") {
        Json p = base(name, "http", url);
        if (!url.userName().isEmpty())
            p["username"] = url.userName(QUrl::FullyDecoded).toStdString();
        if (!url.password().isEmpty())
            p["password"] = url.password(QUrl::FullyDecoded).toStdString();
        if (scheme == u"https")
            p["tls"] = true;
        return p;
    }
    if (scheme == u"trojan") {
        Json p = base(name, "trojan", url);
        p["password"] = url.userName(QUrl::FullyDecoded).toStdString();
        p["udp"] = true;
        const QString sni = q.queryItemValue(QStringLiteral("sni"), QUrl::FullyDecoded);
        if (!sni.isEmpty())
            p["sni"] = sni.toStdString();
        if (q.queryItemValue(QStringLiteral("allowInsecure")) == u"1")
            p["skip-cert-verify"] = true;
        transportFromQuery(p, q);
        return p;
    }
    if (scheme == u"vless") {
        Json p = base(name, "vless", url);
        p["uuid"] = url.userName(QUrl::FullyDecoded).toStdString();
        p["udp"] = true;
        // reality sets tls as well, and its key and short id follow below in reality-opts. Other
        // values write no tls key.
        const QString security = q.queryItemValue(QStringLiteral("security"));
        if (security == u"tls" || security == u"reality")
            p["tls"] = true;
        const QString sni = q.queryItemValue(QStringLiteral("sni"), QUrl::FullyDecoded);
        if (!sni.isEmpty())
            p["servername"] = sni.toStdString();
        const QString flow = q.queryItemValue(QStringLiteral("flow"));
        if (!flow.isEmpty())
            p["flow"] = flow.toStdString();
        const QString fp = q.queryItemValue(QStringLiteral("fp"));
        if (!fp.isEmpty())
            p["client-fingerprint"] = fp.toStdString();
        if (security == u"reality") {
            Json reality = {{"public-key", q.queryItemValue(QStringLiteral("pbk")).toStdString()}};
            if (!q.queryItemValue(QStringLiteral("sid")).isEmpty())
                reality["short-id"] = q.queryItemValue(QStringLiteral("sid")).toStdString();
            p["reality-opts"] = reality;
        }
        transportFromQuery(p, q);
        return p;
    }
    return nullptr;
}

// Schemes are compared in lower case. decodeSs and decodeVmess rely on the match made here when
// they cut off a prefix of fixed length, 5 and 8 characters.
Json decodeOne(const QString &link)
{
    const QString scheme = link.section(QStringLiteral("://"), 0, 0).toLower();
    if (scheme == u"ss")
        return decodeSs(link);
    if (scheme == u"vmess")
        return decodeVmess(link);
    return decodeUrlLink(link, scheme);
}

} // namespace

QString encode(const Json &p)
{
    if (!p.is_object())
        return {};
    const QString type = textOf(p, "type").toLower();
    const QString name = encoded(textOf(p, "name"));
    const QString server = hostForUrl(textOf(p, "server"));
    const QString port = textOf(p, "port");
    if (server.isEmpty() || port.isEmpty())
        return {};
    const QString hostPort = server + u':' + port;
    const QString user = textOf(p, "username");
    const QString pass = textOf(p, "password");
    const QString credentials = user.isEmpty() && pass.isEmpty() ? QString() : encoded(user) + u':' + encoded(pass) + u'@';
    if (type == u"ss") {
        const QString userInfo = b64((textOf(p, "cipher") + u':' + pass).toUtf8(), true);
        // All pieces go into one arg() call. Chained calls would scan text already inserted, and a
        // "%20" from the encoded name would be taken for a place marker.
        return QStringLiteral("ss://%1@%2#%3").arg(userInfo, hostPort, name);
    }
    if (type == u"socks5")
        return QStringLiteral("socks5://%1%2#%3").arg(credentials, hostPort, name);
    if (type == u"http")
        return QStringLiteral("%1://%2%3#%4").arg(flag(p, "tls") ? QStringLiteral("https") : QStringLiteral("http"),
                                                  credentials, hostPort, name);
    if (type == u"trojan") {
        QUrlQuery q;
        if (!textOf(p, "sni").isEmpty())
            q.addQueryItem(QStringLiteral("sni"), encoded(textOf(p, "sni")));
        if (flag(p, "skip-cert-verify"))
            q.addQueryItem(QStringLiteral("allowInsecure"), QStringLiteral("1"));
        transportToQuery(p, q);
        // The question mark goes with the query, so a trojan link without parameters has none. The
        // vless branch always sets encryption and can keep the mark in its template.
        const QString query = q.isEmpty() ? QString() : u'?' + q.toString(QUrl::FullyEncoded);
        return QStringLiteral("trojan://%1@%2%3#%4").arg(encoded(pass), hostPort, query, name);
    }
    if (type == u"vless") {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("encryption"), QStringLiteral("none"));
        // Tested before the tls flag, because a reality proxy read by decodeUrlLink has tls set
        // too and would otherwise be written as plain tls.
        const bool reality = p.contains("reality-opts") && p["reality-opts"].is_object();
        if (reality)
            q.addQueryItem(QStringLiteral("security"), QStringLiteral("reality"));
        else if (flag(p, "tls"))
            q.addQueryItem(QStringLiteral("security"), QStringLiteral("tls"));
        if (!textOf(p, "servername").isEmpty())
            q.addQueryItem(QStringLiteral("sni"), encoded(textOf(p, "servername")));
        if (!textOf(p, "flow").isEmpty())
            q.addQueryItem(QStringLiteral("flow"), textOf(p, "flow"));
        if (!textOf(p, "client-fingerprint").isEmpty())
            q.addQueryItem(QStringLiteral("fp"), textOf(p, "client-fingerprint"));
        if (reality) {
            q.addQueryItem(QStringLiteral("pbk"), textOf(p["reality-opts"], "public-key"));
            if (!textOf(p["reality-opts"], "short-id").isEmpty())
                q.addQueryItem(QStringLiteral("sid"), textOf(p["reality-opts"], "short-id"));
        }
        transportToQuery(p, q);
        return QStringLiteral("vless://%1@%2?%3#%4").arg(encoded(textOf(p, "uuid")), hostPort, q.toString(QUrl::FullyEncoded), name);
    }
    if (type == u"vmess") {
        // The body is JSON rather than a URL, so name and server go in raw, without
        // percent-encoding or IPv6 brackets. Numbers are written as text, and decodeVmess reads
        // either kind.
        Json v = Json::object();
        v["v"] = "2";
        v["ps"] = textOf(p, "name").toStdString();
        v["add"] = textOf(p, "server").toStdString();
        v["port"] = port.toStdString();
        v["id"] = textOf(p, "uuid").toStdString();
        v["aid"] = (textOf(p, "alterId").isEmpty() ? QStringLiteral("0") : textOf(p, "alterId")).toStdString();
        v["scy"] = (textOf(p, "cipher").isEmpty() ? QStringLiteral("auto") : textOf(p, "cipher")).toStdString();
        const QString network = textOf(p, "network");
        v["net"] = (network.isEmpty() ? QStringLiteral("tcp") : network).toStdString();
        v["type"] = "none";
        v["host"] = "";
        v["path"] = "";
        if (network == u"ws" && p.contains("ws-opts") && p["ws-opts"].is_object()) {
            v["path"] = textOf(p["ws-opts"], "path").toStdString();
            if (p["ws-opts"].contains("headers") && p["ws-opts"]["headers"].is_object())
                v["host"] = textOf(p["ws-opts"]["headers"], "Host").toStdString();
        } else if (network == u"grpc" && p.contains("grpc-opts") && p["grpc-opts"].is_object()) {
            v["path"] = textOf(p["grpc-opts"], "grpc-service-name").toStdString();
        }
        v["tls"] = flag(p, "tls") ? "tls" : "";
        v["sni"] = textOf(p, "servername").toStdString();
        return QStringLiteral("vmess://") + b64(QByteArray::fromStdString(v.dump()));
    }
    return {};
}

Json decode(const QString &rawText)
{
    QString text = rawText.trimmed();
    // The Base64 alphabets have no colon, so "://" marks plain links; without it the whole text is
    // tried as one encoded list.
    if (!text.contains(QStringLiteral("://"))) {
        const auto decoded = fromBase64(text);
        if (!decoded)
            return Json::array();
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder does its work when the result is converted to a QString, so hasError() must
        // be asked after this assignment. One bad sequence rejects the whole text.
        text = utf8(*decoded);
        if (utf8.hasError())
            return Json::array();
    }
    Json out = Json::array();
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        Json proxy = decodeOne(line.trimmed());
        if (proxy.is_object() && checkProxy(proxy).isEmpty())
            out.push_back(std::move(proxy));
    }
    return out;
}

// A link or a Base64 text can be valid YAML too, read as one plain scalar. A successful parse is
// therefore not enough: only a mapping is treated as a configuration, and other results go on to
// the link reader.
Json convertContent(const QByteArray &content)
{
    try {
        const Json doc = parseYaml(content);
        if (doc.is_object()) {
            Json out = Json::array();
            const auto proxies = doc.find("proxies");
            // A mapping without a proxies list gives an empty array; its text is not tried as
            // links afterwards.
            if (proxies != doc.end() && proxies->is_array()) {
                for (const Json &p : *proxies) {
                    if (checkProxy(p).isEmpty())
                        out.push_back(p);
                }
            }
            return out;
        }
    } catch (const YamlError &) {
        // Not YAML: read it as links below.
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(content);
    if (utf8.hasError())
        return Json::array();
    return decode(text);
}

} // namespace brannock::sharelinks
