#pragma once

// The update check: the release manifest of the product's web site, the
// comparison of version texts, and the bullet items of release notes.

#include "app/common/net/http_client.h"
#include "app/foundation/records/json_map.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace releasecheck {

// The path of the manifest on the release host.
inline constexpr QStringView kManifestPath = u"/app-latest.json";

// The manifest, a JSON object with "tag_name" (the version, possibly with a
// leading "v") and "body" (the release notes). Raises the client's failure,
// or FormatException for a body that is empty, not JSON or not an object.
[[nodiscard]] QCoro::Task<JsonMap> latestRelease(HttpClient client, QString releaseHost);
// The manifest when its version is newer than `runningVersion`, else
// nothing. Every "v" is dropped from the tag first. Raises what
// `latestRelease` raises, and FormatException for a manifest without a text
// "tag_name" or with a version part that is no number.
[[nodiscard]] QCoro::Task<std::optional<JsonMap>> checkForUpdate(HttpClient client, QString releaseHost,
                                                                 QString runningVersion);

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`. A version
// is "major.minor.patch" with an optional "+build"; missing parts count as
// 0 and parts after the third are ignored. Parts are read only as far as
// the comparison needs them, so a part that is no decimal number raises
// FormatException only when it is reached.
[[nodiscard]] int compareVersions(const QString &a, const QString &b);

// The part of the notes between the changelog markers: everything after the
// begin marker when there is no end marker, the whole text without a begin
// marker.
[[nodiscard]] QString scopeReleaseNotes(const QString &body);
// The items of the "- item" lines of the scoped notes, trimmed, empty ones
// dropped, in order.
[[nodiscard]] QStringList parseReleaseBody(const std::optional<QString> &body);

} // namespace releasecheck
