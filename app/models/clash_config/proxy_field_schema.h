#pragma once

// The editor's schema of custom proxies: for the proxy's type (compared with
// the type keywords exactly, letter case included) the main fields it always
// shows, the options it offers, the choices of choice fields and the keys the
// type needs; and the edits that keep a definition consistent when a field
// or the type changes. All functions are pure; edits return new records that
// keep `id`, `order` and `emptyOptions`.

#include "app/models/clash_config/custom_proxy.h"

namespace CustomProxyExt {

// The fields the editor always shows for the proxy's type, in order.
[[nodiscard]] QList<ProxyField> fields(const CustomProxy &proxy);
// Every other field, in catalogue order, that the type and the current
// values offer.
[[nodiscard]] QList<ProxyField> options(const CustomProxy &proxy);
[[nodiscard]] bool offers(const CustomProxy &proxy, ProxyField field);
// Whether the current "plugin" takes the part ("mode" or "host") of its
// "plugin-opts".
[[nodiscard]] bool pluginReads(const CustomProxy &proxy, QStringView part);
// The proxy's "network" is `network`, and the type offers that network.
[[nodiscard]] bool usesNetwork(const CustomProxy &proxy, QStringView network);
// The allowed values of a choice field for the proxy's type; none for every
// other field.
[[nodiscard]] QStringList choicesOf(const CustomProxy &proxy, ProxyField field);
// The top-level keys the type needs, in order.
[[nodiscard]] QStringList requiredKeys(const CustomProxy &proxy);

// The definition with a top-level key set to `value`; null, the empty text
// and an empty map remove the key.
[[nodiscard]] CustomProxy withValue(const CustomProxy &proxy, const QString &key, const Json &value);
// The definition with the field's key path set (or removed), and every
// option that stopped being offered removed.
[[nodiscard]] CustomProxy withField(const CustomProxy &proxy, ProxyField field, const Json &value);
// The proxy turned into another type: fields the type neither shows nor
// offers are dropped, and so are choice values the new type does not allow;
// then the type's defaults fill what is empty. The same record when the type
// does not change.
[[nodiscard]] CustomProxy withType(const CustomProxy &proxy, const QString &type);
// `map` with the value at `path` set: each key is found in any letter case
// and keeps its spelling and place, a new key goes last; a value that is
// null, the empty text or an empty map removes the key, and a nested map
// left empty disappears from its parent. A step that holds no map is
// replaced by one. Raises std::logic_error for an empty path.
[[nodiscard]] Json withPath(const Json &map, const QStringList &path, const Json &value);

} // namespace CustomProxyExt
