#pragma once

// A script that rewrites a profile's configuration before it is used. Its
// text lives in the file `scripts/<id>.js` (see "app/common/files/script_files.h").

#include "app/foundation/records/record.h"

#include <QList>

#include <optional>

struct Script : Record<Script>
{
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;
    // Where the text was downloaded from; none for a script written or
    // imported locally.
    std::optional<QString> url;
    // Position in the user's ordering, 0 first.
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Script::id, "id").require(),
            field(&Script::label, "label").require(),
            field(&Script::lastUpdateTime, "lastUpdateTime").require(),
            field(&Script::url, "url"),
            field(&Script::order, "order"),
        };
    }
    static constexpr std::string_view typeName = "Script";

    // A new script with a fresh id, written now.
    [[nodiscard]] static Script create(const QString &label, std::optional<QString> url = std::nullopt);

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;

    // The key under which a running download of this script is marked.
    [[nodiscard]] QString updatingKey() const;
};
REC_EXTERN(Script);

namespace ScriptsExt {

// Whether a script of `scripts` other than `except` (compared by id) has
// exactly `label`; case-sensitive, untrimmed.
[[nodiscard]] bool hasLabel(const QList<Script> &scripts, const QString &label,
                            const std::optional<Script> &except = std::nullopt);

// `label` made unique among all of `scripts` (see `uniqueLabelFor`).
[[nodiscard]] QString uniqueLabel(const QList<Script> &scripts, const QString &label, const QString &fallback);

} // namespace ScriptsExt
