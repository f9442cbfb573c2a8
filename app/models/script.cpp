/*
 * Creates scripts with a fresh id and the current time, and keeps labels distinct within a list by
 * exact, case-sensitive comparison.
 */
#include "app/models/script.h"

#include "app/foundation/base/snowflake.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Script);

Script Script::create(const QString &label, std::optional<QString> url)
{
    return Script{
        .id = Snowflake::shared().id(),
        .label = label,
        .lastUpdateTime = QDateTime::currentDateTime(),
        .url = std::move(url),
    };
}

REC_JSON_WRITERS(Script)

QString Script::updatingKey() const
{
    return QStringLiteral("script_") + QString::number(id);
}

bool ScriptsExt::hasLabel(const QList<Script> &scripts, const QString &label, const std::optional<Script> &except)
{
    for (const Script &script : scripts) {
        // Matching by id, not label, lets an edited script keep its own label.
        if (except && script.id == except->id)
            continue;
        if (script.label == label)
            return true;
    }
    return false;
}

QString ScriptsExt::uniqueLabel(const QList<Script> &scripts, const QString &label, const QString &fallback)
{
    // No script is excepted here, so a label held by any listed script counts as taken.
    return uniqueLabelFor(label, fallback, [&](const QString &candidate) { return hasLabel(scripts, candidate); });
}
