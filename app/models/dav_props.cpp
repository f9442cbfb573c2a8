/*
 * Reads the WebDAV settings, whose stored password may be clear text or the older "v1." form, and
 * can also produce that form. Reading goes from fromJson through passwordFromJson to
 * decodeDavPassword; it and scrambleDavPasswordV1 share mix.
 */
#include "app/models/dav_props.h"

#include "app/foundation/records/record_json.h"

#include <QStringDecoder>

#include <stdexcept>

REC_INSTANTIATE(DAVProps);

namespace dav_props_detail {

constexpr int saltLength = 16;

// The fixed table of the older scrambled form.
constexpr quint8 scrambleTable[16] = {0x5a, 0x3c, 0x91, 0x0e, 0xd7, 0x62, 0xb8, 0x14,
                                      0xa3, 0x7f, 0x29, 0xc6, 0x4d, 0xe0, 0x85, 0x3b};

constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors;

QByteArray mix(QByteArray bytes, const QByteArray &salt)
{
    // XOR undoes itself, so the same call scrambles and restores. Salt and table repeat every 16
    // bytes: index 17 uses entry 1 again. Both callers check the salt's length first, as a shorter
    // one would be read past its end.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(quint8(bytes[i]) ^ quint8(salt[i % saltLength]) ^ scrambleTable[i % saltLength]);
    return bytes;
}

} // namespace dav_props_detail

QString decodeDavPassword(const std::optional<QString> &stored)
{
    using namespace dav_props_detail;
    if (!stored || stored->isEmpty())
        return {};
    const QStringList parts = stored->split(u'.');
    // Anything but three parts led by "v1" is taken as clear text, so "a.b.c" comes back
    // unchanged.
    if (parts.size() != 3 || parts[0] != QLatin1String("v1"))
        return *stored;
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), base64Options);
    const auto scrambled = QByteArray::fromBase64Encoding(parts[2].toLatin1(), base64Options);
    if (!salt || !scrambled || salt.decoded.size() != saltLength)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is converted to QString, so this must happen before
    // hasError is asked.
    const QString password = utf8.decode(mix(scrambled.decoded, salt.decoded));
    return utf8.hasError() ? QString() : password;
}

QString scrambleDavPasswordV1(const QString &password, const QByteArray &salt)
{
    using namespace dav_props_detail;
    if (salt.size() != saltLength)
        throw std::invalid_argument("the salt of a scrambled password has 16 bytes");
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    };
    return QStringLiteral("v1.") + encode(salt) + u'.' + encode(mix(password.toUtf8(), salt));
}

QString DAVProps::passwordFromJson(const Json &object)
{
    const auto it = object.find("password");
    if (it == object.end())
        return {};
    return decodeDavPassword(rec::readValue<std::optional<QString>>(*it));
}

REC_JSON_WRITERS(DAVProps)

DAVProps DAVProps::fromJson(const Json &json)
{
    return rec::readJson<DAVProps>(json);
}
