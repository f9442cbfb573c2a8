/*
 * Turns a tray description into the menu maps for the host, a lookup from id to entry and a
 * signature text for comparing two descriptions. One recursive walk carries the id counter and the
 * lookup down through the submenus, while an entry's fields go into its wire map and its JSON by
 * the same call. The icon enters only the signature here, not the menu maps; its path at a given
 * scale is worked out by a separate function.
 */
#include "packages/tray/tray_codec.h"

#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace {

using ordered_json = nlohmann::ordered_json;

struct Walk
{
    qint64 next = 1024;
    QHash<qint64, TrayMenuItem> entries;
};

// The wire map and the signature's JSON of one entry, built side by side so
// that they cannot disagree.
struct Encoded
{
    QVariantMap wire;
    ordered_json json = ordered_json::object();

    // The JSON keeps the order of these calls, so reordering them changes the signature text even
    // though the wire map, which sorts its keys, stays the same.
    void add(const char *key, const QVariant &wireValue, ordered_json jsonValue)
    {
        wire.insert(QLatin1String(key), wireValue);
        json[key] = std::move(jsonValue);
    }
};

void addText(Encoded &encoded, const QString &label, const std::optional<QString> &detail, bool enabled)
{
    encoded.add("label", label, label.toStdString());
    // An absent and an empty detail are both left out, so the two give the same signature.
    if (detail && !detail->isEmpty())
        encoded.add("detail", *detail, detail->toStdString());
    encoded.add("enabled", enabled, enabled);
}

void encodeMenu(const std::vector<TrayMenuItem> &items, Walk &walk, QVariantList &wire, ordered_json &json);

Encoded encodeItem(const TrayMenuItem &item, Walk &walk)
{
    Encoded encoded;
    // Taken before descending: an action, a submenu with two actions and a separator get 1024,
    // 1025 (its entries 1026 and 1027) and 1028.
    const qint64 id = walk.next++;
    walk.entries.insert(id, item);
    encoded.add("id", id, id);
    if (const auto *action = std::get_if<TrayMenuAction>(&item.entry)) {
        encoded.add("type", QStringLiteral("action"), "action");
        addText(encoded, action->label, action->detail, action->enabled);
    } else if (const auto *checkbox = std::get_if<TrayMenuCheckbox>(&item.entry)) {
        encoded.add("type", QStringLiteral("checkbox"), "checkbox");
        addText(encoded, checkbox->label, checkbox->detail, checkbox->enabled);
        encoded.add("checked", checkbox->checked, checkbox->checked);
    } else if (const auto *submenu = std::get_if<TrayMenuSubmenu>(&item.entry)) {
        encoded.add("type", QStringLiteral("submenu"), "submenu");
        addText(encoded, submenu->label, submenu->detail, submenu->enabled);
        QVariantList wire;
        ordered_json json = ordered_json::array();
        // Has to finish before the lists are added below, since the map stores the list as it is
        // at that moment.
        encodeMenu(submenu->items, walk, wire, json);
        encoded.add("items", wire, std::move(json));
    } else {
        encoded.add("type", QStringLiteral("separator"), "separator");
    }
    return encoded;
}

void encodeMenu(const std::vector<TrayMenuItem> &items, Walk &walk, QVariantList &wire, ordered_json &json)
{
    for (const TrayMenuItem &item : items) {
        Encoded encoded = encodeItem(item, walk);
        wire.append(encoded.wire);
        json.push_back(std::move(encoded.json));
    }
}

} // namespace

EncodedTray TrayCodec::encode(const TraySpec &content)
{
    Walk walk;
    EncodedTray encoded;
    encoded.toolTip = content.toolTip;
    ordered_json menu = ordered_json::array();
    encodeMenu(content.menu, walk, encoded.menu, menu);
    encoded.entries = std::move(walk.entries);

    ordered_json signature = ordered_json::object();
    // The position is a fixed text because the enum has a single value; with a second one, a
    // change of position would not show in the signature until it is written here.
    signature["icon"] = ordered_json{{"asset", content.icon.asset.toStdString()},
                                     {"isTemplate", content.icon.isTemplate},
                                     {"size", content.icon.size},
                                     {"position", "leading"}};
    signature["toolTip"] = content.toolTip.toStdString();
    signature["menu"] = std::move(menu);
    encoded.signature = QString::fromStdString(signature.dump());
    return encoded;
}

QString trayAssetVariant(const QString &path, double scale)
{
    // Compared exactly, while the folder name is rounded to one decimal: 1.04 yields a "1.0x"
    // folder, not the plain path.
    if (scale == 1.0)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a slash the index is -1, so the folder part is skipped and `mid(0)` takes the whole
    // name: "tray.png" at 1.5 becomes "1.5x/tray.png".
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    QStringList parts;
    if (folder != QLatin1String("."))
        parts.append(folder);
    parts.append(QString::number(scale, 'f', 1) + u'x');
    parts.append(path.mid(slash + 1));
    return parts.join(u'/');
}
