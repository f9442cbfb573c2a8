/*
 * Cleans, cuts, recognises and decodes short texts such as labels, addresses and embedded Base64
 * data, and makes random ones. The functions keep no state between calls beyond constant tables
 * and compiled patterns. Input that does not fit comes back as an empty optional, an empty text,
 * false or the unchanged text, depending on the function. uniqueLabelFor builds on takeFirstValid
 * and take, and webUri retries a failed parse with the user info escaped.
 */
#include "app/foundation/text/text_helpers.h"

#include "app/foundation/text/common_print.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace text_helpers_detail {

constexpr qsizetype maxLabelLength = 64;

const QString &alphanumerics()
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    return letters;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

std::optional<QUrl> parsedUrl(const QString &text)
{
    QUrl url(text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Escapes every "@" of the authority but its last, so that a password with
// "@" in it parses.
std::optional<QUrl> parseWithBareAtInUserInfo(const QString &text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return std::nullopt;
    const qsizetype start = schemeEnd + 3;
    qsizetype end = text.size();
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#') {
            end = i;
            break;
        }
    }
    // Searching backwards from the end of the authority leaves out any "@" in the path, query or
    // fragment.
    const qsizetype lastAt = text.lastIndexOf(u'@', end - 1);
    // Also rejects an "@" that lies before the authority and a user info that is empty.
    if (lastAt <= start)
        return std::nullopt;
    QString userInfo = text.mid(start, lastAt - start);
    userInfo.replace(u'@', QLatin1String("%40"));
    return parsedUrl(text.left(start) + userInfo + text.mid(lastAt));
}

QString base64StatusText(QByteArray::Base64DecodingStatus status)
{
    switch (status) {
    case QByteArray::Base64DecodingStatus::IllegalCharacter:
        return QStringLiteral("(illegal character)");
    case QByteArray::Base64DecodingStatus::IllegalPadding:
        return QStringLiteral("(illegal padding)");
    case QByteArray::Base64DecodingStatus::IllegalInputLength:
        return QStringLiteral("(illegal input length)");
    case QByteArray::Base64DecodingStatus::Ok:
        break;
    }
    return {};
}

} // namespace text_helpers_detail

using namespace text_helpers_detail;

QString StringNullExt::takeFirstValid(const QString &text, const QStringList &others)
{
    if (!isBlank(text))
        return text.trimmed();
    for (const QString &other : others) {
        if (!isBlank(other))
            return other.trimmed();
    }
    return QString();
}

namespace StringExtension {

QString take(const QString &text, qsizetype n)
{
    // The order of the two tests matters: this one guarantees that at(n) exists below, and the
    // next that at(n - 1) does.
    if (n >= text.size())
        return text;
    if (n <= 0)
        return QString();
    // Dropping one more unit leaves the whole pair out, so the result can be one shorter than
    // asked: a letter and an emoji (three units) cut at 2 give just the letter.
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

std::optional<QUrl> webUri(const QString &text)
{
    auto url = parsedUrl(text);
    if (!url)
        url = parseWithBareAtInUserInfo(text);
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return std::nullopt;
    if (url->host().isEmpty())
        return std::nullopt;
    return url;
}

bool isUrl(const QString &text)
{
    return webUri(text).has_value();
}

bool isShareLink(const QString &text)
{
    // Entries must be lower case, since the scheme is lower-cased before it is looked up here.
    static const QStringList schemes{
        QStringLiteral("hysteria"),  QStringLiteral("hysteria2"),
        QStringLiteral("hy2"),       QStringLiteral("hysteria2+realm"),
        QStringLiteral("hy2+realm"), QStringLiteral("tuic"),
        QStringLiteral("trojan"),    QStringLiteral("vless"),
        QStringLiteral("vmess"),     QStringLiteral("ss"),
        QStringLiteral("ssr"),       QStringLiteral("socks"),
        QStringLiteral("socks5"),    QStringLiteral("socks5h"),
        QStringLiteral("anytls"),    QStringLiteral("mierus"),
    };
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    if (separator <= 0 || separator + 3 >= text.size())
        return false;
    if (text.contains(u'\n') || text.contains(u'\r'))
        return false;
    return schemes.contains(text.left(separator).toLower());
}

QString urlFileName(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid())
        return QString();
    // Only the path is split, so a query never ends up in the name, and skipping empty parts makes
    // "/a/b/" give "b".
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

QString fileStem(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot <= 0 ? text : text.left(dot);
}

bool isSvg(const QString &text)
{
    // A data address is judged by its media type alone, as its content could end in anything.
    if (text.startsWith(QLatin1String("data:")))
        return text.startsWith(QLatin1String("data:image/svg+xml"));
    const QUrl url(text);
    // Taking the path drops query and fragment, so "x.svg?v=2" still counts. A text that does not
    // parse is tested as it stands.
    const QString path = url.isValid() ? url.path() : text;
    return path.toLower().endsWith(QLatin1String(".svg"));
}

std::optional<QByteArray> getBase64(const QString &text)
{
    const QLatin1String marker("base64,");
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + marker.size();
    qsizetype end = text.indexOf(u'\n', from);
    if (end < 0)
        end = text.size();
    // Trimming also removes the carriage return that a "\r\n" line end leaves behind.
    const QString data = text.mid(from, end - from).trimmed();
    if (data.isEmpty())
        return std::nullopt;
    // Without the abort option Qt skips illegal characters and returns whatever bytes remain, so
    // damaged data would pass as a result.
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        commonPrint().log(QStringLiteral("invalid base64 data ") + base64StatusText(decoded.decodingStatus),
                          LogLevel::debug);
        return std::nullopt;
    }
    return decoded.decoded;
}

QStringList splitByMultipleSeparators(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[, ;]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    // A single part is not returned stripped: "a," comes back as "a," with its comma, while "a,
    // b;c" gives three parts.
    return parts.size() > 1 ? parts : QStringList{text};
}

QString toMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString countryFlagEmoji(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.size() != 2)
        return text;
    QString flag;
    for (const QChar c : upper) {
        if (c < u'A' || c > u'Z')
            return text;
        // Shifts "A" to "Z" onto the regional indicator symbols: "A" is 65, and 65 + 127397 =
        // 127462, which is U+1F1E6. Two of these in a row are displayed as a flag.
        const char32_t indicator = char32_t(c.unicode()) + 127397;
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace StringExtension

QString uniqueLabelFor(const QString &label, const QString &fallback,
                       const std::function<bool(const QString &)> &exists)
{
    using namespace StringExtension;
    // Trimmed again after the cut, because the cut may fall right behind a space. When label and
    // fallback are both blank the base is empty and is still offered to `exists`.
    QString base = take(StringNullExt::takeFirstValid(label, {fallback}), maxLabelLength).trimmed();
    if (!exists(base))
        return base;
    // Nine digits at most keep the number and its increment well inside qint64. A longer number
    // counts as part of the name and gets a counter of its own behind it.
    static const QRegularExpression counter(QStringLiteral("\\((\\d{1,9})\\)$"));
    qint64 number = 1;
    const auto match = counter.match(base);
    if (match.hasMatch()) {
        // A taken "Node(2)" goes on as base "Node" with number 3, so "Node(3)" is tried first.
        number = match.captured(1).toLongLong() + 1;
        base.truncate(match.capturedStart());
    }
    // Ends only when `exists` returns false, so the callback must turn down some candidate
    // eventually.
    for (;; ++number) {
        const QString suffix = u'(' + QString::number(number) + u')';
        // The base gives way to the suffix: with "(1)" it keeps 61 characters, so the total stays
        // within 64 and the counter is never cut off.
        const QString candidate = take(base, maxLabelLength - suffix.size()) + suffix;
        if (!exists(candidate))
            return candidate;
    }
}

QString generateRandomSecret(int n)
{
    // Draws from the operating system's generator, unlike generateRandomString, whose global() is
    // a seeded pseudo-random engine.
    auto *random = QRandomGenerator::system();
    QString out;
    out.reserve(qMax(n, 0));
    for (int i = 0; i < n; ++i)
        out += alphanumerics().at(random->bounded(int(alphanumerics().size())));
    return out;
}

QString generateRandomString()
{
    auto *random = QRandomGenerator::global();
    // The upper bound is exclusive, hence 201 for 200. Each character picked below is a single
    // UTF-16 unit, so the size of the result equals this length.
    const int length = random->bounded(20, 201);
    QString out;
    for (int i = 0; i < length; ++i) {
        if (random->bounded(2) == 0)
            out += alphanumerics().at(random->bounded(int(alphanumerics().size())));
        else
            out += QChar(char16_t(random->bounded(0x4E00, 0x9FA6)));
    }
    return out;
}
