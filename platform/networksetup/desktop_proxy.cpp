/*
 * Copies the outcome of a command from the service state into the GNOME proxy settings.
 * applyToDesktop first refuses a backend that would not keep the values, then opens the root
 * schema with its three children, writes just the keys the command concerns and syncs. GSettings
 * aborts the process when a schema is missing, so desktopSchemaInstalled must have returned true
 * before applyToDesktop is called. The define has to stand before the GIO headers, since the
 * backend header refuses to compile without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include "platform/networksetup/desktop_proxy.h"

#include "platform/networksetup/tool_error.h"

#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace networksetup {
namespace {

constexpr const char *rootSchema = "org.gnome.system.proxy";
// In the order of ProxyKind (web, secureWeb, socks), whose value indexes both this array and
// _children.
constexpr std::array<const char *, 3> childNames{"http", "https", "socks"};

class Desktop
{
public:
    Desktop()
        : _root(g_settings_new(rootSchema))
    {
        // Each call hands over a reference, which the destructor gives back.
        for (size_t i = 0; i < childNames.size(); ++i)
            _children[i] = g_settings_get_child(_root, childNames[i]);
    }
    ~Desktop()
    {
        for (GSettings *child : _children)
            g_object_unref(child);
        g_object_unref(_root);
    }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    void writeProxy(ProxyKind kind, const ProxyValues &values)
    {
        GSettings *child = _children[size_t(kind)];
        // The mode is shared by all three proxies, so a single one is switched off by an empty
        // host and port 0: with web on and socks off the mode can stay manual.
        const std::string host = values.on ? values.host : std::string();
        const int port = values.on ? values.port : 0;
        check(g_settings_set_string(child, "host", host.c_str()), childNames[size_t(kind)], "host");
        check(g_settings_set_int(child, "port", port), childNames[size_t(kind)], "port");
    }

    void writeMode(const ServiceState &state)
    {
        // One key serves the whole desktop, so it is derived from the full state and not from the
        // proxy just changed.
        check(g_settings_set_string(_root, "mode", state.anyOn() ? "manual" : "none"), nullptr, "mode");
    }

    void writeIgnoreHosts(const std::vector<std::string> &domains)
    {
        // The pointers borrow from domains, which must stay unchanged until the call returns. The
        // closing null marks the end of the array, and with no domains it is the only entry, which
        // clears the list.
        std::vector<const char *> list;
        for (const std::string &domain : domains)
            list.push_back(domain.c_str());
        list.push_back(nullptr);
        check(g_settings_set_strv(_root, "ignore-hosts", list.data()), nullptr, "ignore-hosts");
    }

    // Waits until the backend has stored every write.
    static void sync() { g_settings_sync(); }

private:
    // The setters return false for a key that is locked. The child is null for root keys, so the
    // message names "http host" in one case and plain "mode" in the other.
    static void check(gboolean written, const char *child, const char *key)
    {
        if (!written)
            throw ToolError(std::string("the desktop proxy setting ") + (child ? child : "") + (child ? " " : "")
                            + key + " is not writable");
    }

    GSettings *_root;
    std::array<GSettings *, 3> _children{};
};

// GIO falls back to a backend that keeps nothing when no real one is present;
// writes to it would seem to work and change nothing.
void requireStoringBackend()
{
    GSettingsBackend *backend = g_settings_backend_get_default();
    const char *type = G_OBJECT_TYPE_NAME(backend);
    const bool keeps = std::strcmp(type, "GMemorySettingsBackend") != 0 && std::strcmp(type, "GNullSettingsBackend") != 0;
    g_object_unref(backend);
    if (!keeps)
        throw ToolError("the desktop settings are not stored on this system (no GSettings backend)");
}

} // namespace

bool desktopSchemaInstalled()
{
    // Null when no compiled schemas are found at all. The source is borrowed and is not released
    // here, unlike the schemas looked up in it.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    const auto present = [&](const std::string &id) {
        // TRUE also searches the parent sources, so a schema installed system-wide is found behind
        // a user's own.
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, id.c_str(), TRUE);
        if (schema)
            g_settings_schema_unref(schema);
        return schema != nullptr;
    };
    if (!present(rootSchema))
        return false;
    // The Desktop constructor opens the children as well, so the root schema alone is not enough.
    for (const char *child : childNames)
        if (!present(std::string(rootSchema) + '.' + child))
            return false;
    return true;
}

void applyToDesktop(const ServiceState &state, const Command &command)
{
    requireStoringBackend();
    Desktop desktop;
    switch (command.action) {
    case Command::Action::setProxy:
        // A new address for a proxy that is off stays in the state only; setProxyState writes it
        // to the desktop once the proxy is switched on.
        if (state.proxy(command.kind).on)
            desktop.writeProxy(command.kind, state.proxy(command.kind));
        break;
    case Command::Action::setProxyState:
        desktop.writeProxy(command.kind, state.proxy(command.kind));
        // Follows the host and port, so the mode does not turn manual before the address is
        // written.
        desktop.writeMode(state);
        break;
    case Command::Action::setAutoProxyState:
        desktop.writeMode(state);
        break;
    case Command::Action::setBypass:
        desktop.writeIgnoreHosts(state.bypassDomains);
        break;
    case Command::Action::listServices:
    case Command::Action::listServiceOrder:
    case Command::Action::getDnsServers:
    case Command::Action::setDnsServers:
        break;
    }
    // GSettings passes writes on asynchronously, so a short-lived process that ended without this
    // could lose them. A ToolError thrown above skips it and does not undo earlier writes.
    Desktop::sync();
}

} // namespace networksetup
