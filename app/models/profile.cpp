/*
 * Makes new profiles, reads them from JSON and derives their labels and keys. Both factories give
 * a fresh id and the type, which copyWith later preserves. The id then identifies a profile in
 * lookups and label checks, which return copies and leave the given list unchanged.
 */
#include "app/models/profile.h"

#include "app/foundation/base/snowflake.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Profile);
REC_INSTANTIATE(DisabledRule);

Profile Profile::normal(const std::optional<QString> &label, const QString &url)
{
    // lastUpdateDate stays absent here, and autoUpdate keeps its default of true, even for a file.
    // The 86400 seconds convert to 86,400,000,000 microseconds in the field.
    return Profile{
        .id = Snowflake::buildId(),
        .type = url.isEmpty() ? ProfileType::file : ProfileType::url,
        .label = label.value_or(QString()),
        .url = url,
        .autoUpdateDuration = defaultAutoUpdateDuration,
    };
}

Profile Profile::custom(const QString &label)
{
    return Profile{
        .id = Snowflake::buildId(),
        .type = ProfileType::custom,
        .label = label,
        .lastUpdateDate = QDateTime::currentDateTime(),
        .autoUpdateDuration = defaultAutoUpdateDuration,
        .autoUpdate = false,
    };
}

REC_JSON_WRITERS(Profile)

Profile Profile::fromJson(const Json &json)
{
    return rec::readJson<Profile>(json);
}

QString Profile::realLabel() const
{
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() ? defaultLabel().trimmed() : trimmed;
}

QString Profile::defaultLabel() const
{
    if (const auto address = StringExtension::webUri(url))
        return address->host();
    return QString::number(id);
}

QString Profile::updatingKey() const
{
    // The prefix keeps equal ids of different kinds apart: profile 7 gives "profile_7", script 7
    // "script_7".
    return QStringLiteral("profile_") + QString::number(id);
}

std::optional<Profile> getProfile(const QList<Profile> &profiles, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const Profile &profile : profiles) {
        if (profile.id == *id)
            return profile;
    }
    return std::nullopt;
}

Profile optimizeLabel(const QList<Profile> &profiles, const Profile &profile)
{
    const QString label = uniqueLabelFor(profile.label, profile.defaultLabel(), [&](const QString &candidate) {
        for (const Profile &other : profiles) {
            // Skipping the profile's own id lets it keep its present label instead of clashing
            // with itself.
            if (other.id != profile.id && other.label == candidate)
                return true;
        }
        return false;
    });
    return profile.copyWith([&](Profile &p) { p.label = label; });
}
