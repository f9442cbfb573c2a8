/*
 * Parses text as a URL and accepts it only with a host and one of three schemes. The escaping pass
 * runs only after a first parse has failed, so text that already parses keeps its spelling.
 */
#include "app/common/web_uri.h"

namespace web_uri_detail {

std::optional<QUrl> parsed(const QString &text)
{
    QUrl url(text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The text with every "@" of its authority before the last one escaped, or
// nothing when there is no such "@" to escape.
std::optional<QString> withEscapedUserInfo(const QString &text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return std::nullopt;
    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    const qsizetype lastAt = end > start ? text.lastIndexOf(u'@', end - 1) : -1;
    if (lastAt <= start)
        return std::nullopt;
    QString userInfo = text.mid(start, lastAt - start);
    userInfo.replace(u'@', QLatin1String("%40"));
    return text.left(start) + userInfo + text.mid(lastAt);
}

} // namespace web_uri_detail

std::optional<QUrl> webUri(const QString &text)
{
    using namespace web_uri_detail;
    std::optional<QUrl> url = parsed(text);
    if (!url) {
        if (const auto escaped = withEscapedUserInfo(text))
            url = parsed(*escaped);
    }
    if (!url || url->host().isEmpty())
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return std::nullopt;
    return url;
}
