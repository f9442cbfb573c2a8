#pragma once

// One proxy by name and type: an entry of a profile's proxy list, and a
// member of a group the core reports.

#include "app/foundation/records/record.h"

#include <QStringList>

struct Proxy : Record<Proxy>
{
    QString name;
    // As the configuration or the core spells it ("ss", "Selector", ...).
    QString type;
    // A member that is itself a group: its current selection.
    std::optional<QString> now;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Proxy::name, "name").require(),
            field(&Proxy::type, "type").require(),
            field(&Proxy::now, "now"),
        };
    }
    static constexpr std::string_view typeName = "Proxy";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Keys of a proxy entry other than the three fields are ignored.
    [[nodiscard]] static Proxy fromJson(const Json &json);

    // The name, then the type: what a search over proxies matches.
    [[nodiscard]] QStringList searchFields() const;
};
REC_EXTERN(Proxy);
