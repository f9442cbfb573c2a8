/*
 * Decides whether a newer release exists and extracts the bullet items from release notes.
 * `checkForUpdate` fetches the manifest through `latestRelease`, takes the version from its tag
 * and hands it to `compareVersions`. Malformed data is raised as `FormatException`, so an empty
 * result means that there is nothing newer. `parseReleaseBody` is a separate path that works on
 * the notes text alone.
 */
#include "app/common/net/release_check.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace releasecheck {

namespace {

const QString kBeginMarker = QStringLiteral("<!-- brannock:changelog:begin -->");
const QString kEndMarker = QStringLiteral("<!-- brannock:changelog:end -->");

// The digits are checked first because `toLongLong` alone would also accept a sign, as in "-5". An
// empty part, as in "1..2", and a number too large for 64 bits leave `ok` false and raise as well.
qint64 versionNumber(QStringView part, QStringView version)
{
    bool digits = !part.isEmpty();
    for (const QChar c : part)
        digits = digits && c >= u'0' && c <= u'9';
    bool ok = false;
    const qint64 value = digits ? part.toLongLong(&ok) : 0;
    if (!ok)
        throw FormatException(QStringLiteral("Invalid version \"%1\": \"%2\" is not a number").arg(version, part));
    return value;
}

// One side of a comparison: its dotted parts and its build number, each read
// when asked for.
class Version
{
public:
    // "1.2.3+45" becomes the parts 1, 2 and 3 and the build 45. Nothing is converted yet, so a bad
    // part does not raise here.
    explicit Version(const QString &text)
        : _text(text)
    {
        const qsizetype plus = _text.indexOf(u'+');
        const QStringView core = plus < 0 ? QStringView(_text) : QStringView(_text).left(plus);
        _parts = core.split(u'.');
        if (plus >= 0)
            _build = QStringView(_text).mid(plus + 1);
    }

    // The first part is always read; a missing later part is 0.
    [[nodiscard]] qint64 part(qsizetype index) const
    {
        return index < _parts.size() ? versionNumber(_parts[index], _text) : 0;
    }
    [[nodiscard]] qint64 build() const { return _build ? versionNumber(*_build, _text) : 0; }

private:
    // `_parts` and `_build` are views into this text, so it must not change while they are in use.
    QString _text;
    QList<QStringView> _parts;
    std::optional<QStringView> _build;
};

int compared(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const Version left(a);
    const Version right(b);
    // Parts compare as numbers: for "1.10.0" against "1.9.5" the second part decides with 10 over
    // 9, and the third is not read.
    for (qsizetype index = 0; index < 3; ++index) {
        if (const int c = compared(left.part(index), right.part(index)))
            return c;
    }
    // A missing build counts as 0, so "1.2.3+5" is newer than "1.2.3".
    return compared(left.build(), right.build());
}

QString scopeReleaseNotes(const QString &body)
{
    const qsizetype begin = body.indexOf(kBeginMarker);
    if (begin < 0)
        return body;
    const qsizetype start = begin + kBeginMarker.size();
    // Searched from behind the begin marker, so an end marker that stands earlier is ignored.
    const qsizetype end = body.indexOf(kEndMarker, start);
    return end < 0 ? body.mid(start) : body.mid(start, end - start);
}

QStringList parseReleaseBody(const std::optional<QString> &body)
{
    if (!body)
        return {};
    // The dash needs a space or tab after it, so a "---" rule is no item. Indented bullets match
    // too and end up in the same flat list.
    static const QRegularExpression bullet(QStringLiteral("^[ \\t]*-[ \\t]+(.*)$"),
                                           QRegularExpression::MultilineOption);
    QStringList items;
    const QString scoped = scopeReleaseNotes(*body);
    for (auto it = bullet.globalMatch(scoped); it.hasNext();) {
        const QString item = it.next().captured(1).trimmed();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QCoro::Task<JsonMap> latestRelease(HttpClient client, QString releaseHost)
{
    // The path begins with a slash, so `releaseHost` has to bring the scheme and host.
    const QUrl url(releaseHost + kManifestPath.toString());
    const HttpTextResponse response = toTextResponse(co_await client.get(url));
    if (response.body.isEmpty())
        throw FormatException(QStringLiteral("The release manifest is empty"));
    Json manifest = parseBoundedJson(response.body.toUtf8());
    if (!manifest.is_object())
        throw FormatException(QStringLiteral("The release manifest is not a JSON object"));
    co_return JsonMap(std::move(manifest));
}

QCoro::Task<std::optional<JsonMap>> checkForUpdate(HttpClient client, QString releaseHost,
                                                   QString runningVersion)
{
    const JsonMap manifest = co_await latestRelease(client, std::move(releaseHost));
    const auto tag = manifest.json().find("tag_name");
    if (tag == manifest.json().end() || !tag->is_string())
        throw FormatException(QStringLiteral("The release manifest has no text \"tag_name\""));
    const QString version = QString::fromStdString(tag->get<std::string>()).remove(u'v');
    // An equal or older version, 0 or -1, is no update.
    if (compareVersions(version, runningVersion) == 1)
        co_return manifest;
    co_return std::nullopt;
}

} // namespace releasecheck
