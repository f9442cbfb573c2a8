#pragma once

// A proxy the user defines in the application. Its definition is kept in the
// core's own proxy keys, so that it can be handed to the core unchanged as
// one item of a configuration's proxy list.

#include "app/enum/proxy_field.h"
#include "app/foundation/records/json_map.h"
#include "app/foundation/records/record.h"

#include <QStringList>

struct CustomProxy : Record<CustomProxy>
{
    qint64 id = 0;
    // "name", "type", "server", "port" and the keys of the proxy's type, in
    // any letter case; keys no schema field knows are kept as they are.
    JsonMap definition;
    // Fractional order key in the application-wide list.
    std::optional<QString> order;
    // Options the editor keeps open although the definition holds no value
    // for them yet.
    OrderedSet<ProxyField> emptyOptions;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&CustomProxy::id, "id").require(),
            field(&CustomProxy::definition, "definition").require(),
            field(&CustomProxy::order, "order"),
            field(&CustomProxy::emptyOptions, "emptyOptions"),
        };
    }
    static constexpr std::string_view typeName = "CustomProxy";

    // Writer only: stored rows are turned into records by the database.
    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;

    // "name", "type" and "server" read in exactly that spelling, as texts;
    // a missing name or type is the empty text.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString type() const;
    [[nodiscard]] std::optional<QString> server() const;
    // An integer, or a text holding a decimal integer; anything else is none.
    [[nodiscard]] std::optional<qint64> port() const;
    // The type's main fields among username, password and uuid: what tells
    // two stored definitions of one server apart.
    [[nodiscard]] QList<ProxyField> credentials() const;
    // The value at the field's key path, each key found in any letter case;
    // null when a step is no map or the value is missing.
    [[nodiscard]] Json valueOf(ProxyField field) const;
    // The texts under a top-level key: each item of a list, or a non-empty
    // text alone; otherwise none.
    [[nodiscard]] QStringList stringsOf(const QString &key) const;
    // The name, the type and, when present, the server.
    [[nodiscard]] QStringList searchFields() const;

    // The key of `map` that stands for `key`: the exact spelling, else the
    // first key equal to it without regard to letter case.
    [[nodiscard]] static std::optional<QString> keyIn(const Json &map, const QString &key);
    // The built-in policies and "GLOBAL": names no custom proxy may take.
    [[nodiscard]] static bool isReservedName(const QString &name);
};
REC_EXTERN(CustomProxy);
