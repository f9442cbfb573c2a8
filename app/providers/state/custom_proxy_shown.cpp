/*
 * Works out which option rows a proxy form keeps open and which empty ones are stored with the
 * proxy. A form's rows start from `initialShown`; an edit goes through `updateOption`, which finds
 * the options the change unlocked and lets `syncShown` rebuild both the rows and the proxy's empty
 * options. `holdsValue` is the shared test of whether a field counts as filled.
 */
#include "app/providers/state/custom_proxy_shown.h"

#include "app/models/clash_config/proxy_field_schema.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

const QStringList &customProxyTypes()
{
    static const QStringList types{
        u"ss"_s,        u"ssr"_s,      u"socks5"_s,     u"http"_s,        u"vmess"_s,     u"vless"_s,
        u"snell"_s,     u"trojan"_s,   u"hysteria"_s,   u"hysteria2"_s,   u"wireguard"_s, u"tuic"_s,
        u"shadowquic"_s, u"gost-relay"_s, u"direct"_s,  u"dns"_s,         u"reject"_s,    u"rematch"_s,
        u"ssh"_s,       u"mieru"_s,    u"anytls"_s,     u"sudoku"_s,      u"masque"_s,    u"trusttunnel"_s,
        u"openvpn"_s,   u"tailscale"_s, u"zerotier"_s,  u"easytier"_s};
    return types;
}


bool holdsValue(const CustomProxy &proxy, ProxyField field)
{
    const Json value = proxy.valueOf(field);
    if (value.is_null())
        return false;
    if (value.is_string())
        return !value.get<std::string>().empty();
    if (value.is_array() || value.is_object())
        return !value.empty();
    // Numbers and booleans count whatever they are, so a toggle set to false or a port of 0 keeps
    // its row, while null, "", [] and {} do not.
    return true;
}

OrderedSet<ProxyField> shownIn(const CustomProxy &proxy)
{
    OrderedSet<ProxyField> out;
    for (ProxyField field : CustomProxyExt::options(proxy)) {
        if (holdsValue(proxy, field) || proxy.emptyOptions.contains(field))
            out.insert(field);
    }
    return out;
}

ShownOptions initialShown(const CustomProxy &proxy)
{
    ShownOptions out{.shown = shownIn(proxy)};
    for (ProxyField field : proxy.emptyOptions) {
        if (!holdsValue(proxy, field))
            out.untouched.insert(field);
    }
    return out;
}

CustomProxy withShown(const CustomProxy &proxy, const OrderedSet<ProxyField> &shown,
                      const OrderedSet<ProxyField> &untouched)
{
    CustomProxy out = proxy;
    // Rebuilt from nothing, so a shown field that was filled and then cleared is not stored as
    // empty unless it is still in `untouched`.
    out.emptyOptions = {};
    for (ProxyField field : shown) {
        if (!holdsValue(proxy, field) && untouched.contains(field))
            out.emptyOptions.insert(field);
    }
    return out;
}

ShownProxy syncShown(const CustomProxy &proxy, const ShownOptions &options, const QList<ProxyField> &unlocked)
{
    // The old untouched set is carried over whole, even fields that now hold a value;
    // `withoutTouched` is what drops those.
    ShownOptions next{.untouched = options.untouched};
    // Walking the options of the new proxy closes the rows of fields it no longer offers, even if
    // they were shown before.
    for (ProxyField field : CustomProxyExt::options(proxy)) {
        if (options.shown.contains(field) || unlocked.contains(field) || holdsValue(proxy, field))
            next.shown.insert(field);
    }
    for (ProxyField field : unlocked) {
        if (!holdsValue(proxy, field))
            next.untouched.insert(field);
    }
    return {.proxy = withShown(proxy, next.shown, next.untouched), .options = next};
}

ShownProxy updateOption(const CustomProxy &current, ProxyField field, const Json &value, const ShownOptions &options)
{
    const CustomProxy next = CustomProxyExt::withField(current, field, value);
    const QList<ProxyField> before = CustomProxyExt::options(current);
    QList<ProxyField> unlocked;
    // Only options missing before the change count as unlocked: if the old proxy offers A and B
    // and the new one B and C, just C is, and it opens as an untouched row when it has no value.
    for (ProxyField option : CustomProxyExt::options(next)) {
        if (!before.contains(option))
            unlocked.append(option);
    }
    return syncShown(next, options, unlocked);
}

Json addedOptionDefault(const CustomProxy &proxy, ProxyField field)
{
    if (kind(field) == ProxyFieldKind::toggle)
        return true;
    if (kind(field) == ProxyFieldKind::choice) {
        const QStringList choices = CustomProxyExt::choicesOf(proxy, field);
        // A choice field with no choices falls through to null, like the other kinds.
        if (!choices.isEmpty())
            return choices.first().toStdString();
    }
    return nullptr;
}


ShownOptions withoutTouched(const CustomProxy &proxy, const ShownOptions &options)
{
    ShownOptions out{.shown = options.shown};
    for (ProxyField field : options.untouched) {
        if (!holdsValue(proxy, field))
            out.untouched.insert(field);
    }
    return out;
}
