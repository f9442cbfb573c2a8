/*
 * Cuts a JSON document out of release notes and returns the first version listed in it. Each step
 * that cannot go on returns nothing, so a caller needs no error handling for bad notes. Only a
 * failed decode and a foreign schema leave a log line.
 */
#include "app/common/net/release_changelog.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/text/common_print.h"

#include <nlohmann/json.hpp>

namespace release_changelog_detail {

constexpr QLatin1String changelogMarker("<!-- brannock:changelog:json");
constexpr QLatin1String commentEnd("-->");
constexpr qint64 supportedSchema = 2;

} // namespace release_changelog_detail

std::optional<ChangelogVersion> parseReleaseChangelog(const std::optional<QString> &notes)
{
    using namespace release_changelog_detail;
    if (!notes)
        return std::nullopt;
    const qsizetype marker = notes->indexOf(changelogMarker);
    if (marker < 0)
        return std::nullopt;
    const qsizetype start = marker + changelogMarker.size();
    // Searching from behind the marker skips the ends of earlier comments. The first "-->" closes
    // the block, even one inside a JSON string.
    const qsizetype end = notes->indexOf(commentEnd, start);
    if (end < 0)
        return std::nullopt;

    Changelog changelog;
    try {
        changelog = Changelog::fromJson(parseBoundedJson(QStringView(*notes).mid(start, end - start).toUtf8()));
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("changelog decode failed ") + compactError(e), LogLevel::warning);
        return std::nullopt;
    }
    if (changelog.schemaVersion != supportedSchema) {
        commonPrint().log(QStringLiteral("changelog schema %1 is not supported").arg(changelog.schemaVersion),
                          LogLevel::warning);
        return std::nullopt;
    }
    // `first()` needs a list that is not empty.
    if (changelog.versions.isEmpty())
        return std::nullopt;
    return changelog.versions.first();
}
