/*
 * Keeps the proxy settings of services between runs in a key file with one group per service. The
 * caller loads a ServiceState, lets applyCommand change the part its command names, and saves the
 * whole state back. load and save share readInto and the names built by key(), so one finds what
 * the other wrote. A file that exists but cannot be parsed stops either of them before anything is
 * written.
 */
#include "platform/networksetup/service_state.h"

#include "platform/networksetup/tool_error.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>

namespace networksetup {
namespace {

// The position is the ProxyKind value, so the order must follow that enum; a reordering would make
// existing files read under another proxy.
constexpr std::array<const char *, 3> keyPrefixes{"web", "secure-web", "socks"};
constexpr const char *bypassKey = "bypass-domains";

// A kind of value 1 with "port" gives "secure-web-port".
std::string key(ProxyKind kind, const char *field)
{
    return std::string(keyPrefixes[size_t(kind)]) + '-' + field;
}

[[noreturn]] void fail(const std::string &what, const GError *error)
{
    throw ToolError(what + ": " + escaped(error ? error->message : "unknown error"));
}

// Fills `keyFile` from `path`; an absent file leaves it empty.
void readInto(GKeyFile *keyFile, const std::string &path)
{
    g_autoptr(GError) error = nullptr;
    // Comments are kept because save writes the loaded data back over the file.
    if (g_key_file_load_from_file(keyFile, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error))
        return;
    if (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT))
        return;
    fail("cannot read the state file " + quoted(path), error);
}

} // namespace

// A proxy with a stored host and port but switched off does not count.
bool ServiceState::anyOn() const
{
    return std::any_of(proxies.begin(), proxies.end(), [](const ProxyValues &p) { return p.on; });
}

void applyCommand(ServiceState &state, const Command &command)
{
    switch (command.action) {
    // Leaves `on` alone, and setProxyState leaves host and port alone, so a proxy turned off and
    // on again has its old address.
    case Command::Action::setProxy:
        state.proxy(command.kind).host = command.host;
        state.proxy(command.kind).port = command.port;
        break;
    case Command::Action::setProxyState:
        state.proxy(command.kind).on = command.on;
        break;
    case Command::Action::setBypass:
        state.bypassDomains = command.domains;
        break;
    // These change no stored value. Naming them without a default lets the compiler warn when a
    // new action is added.
    case Command::Action::listServices:
    case Command::Action::setAutoProxyState:
    case Command::Action::listServiceOrder:
    case Command::Action::getDnsServers:
    case Command::Action::setDnsServers:
        break;
    }
}

StateFile::StateFile()
    : StateFile(std::string(g_get_user_state_dir()) + "/larkmoor/networksetup.ini")
{
}

StateFile::StateFile(std::string path)
    : _path(std::move(path))
{
}

ServiceState StateFile::load(const std::string &service) const
{
    g_autoptr(GKeyFile) keyFile = g_key_file_new();
    readInto(keyFile, _path);
    ServiceState state;
    const char *group = service.c_str();
    if (!g_key_file_has_group(keyFile, group))
        return state;

    // An absent key keeps its default from ProxyValues, so a group with some keys missing still
    // loads.
    const auto has = [&](const std::string &name) { return g_key_file_has_key(keyFile, group, name.c_str(), nullptr); };
    // Throws through fail; the host assignment and the reuse of `error` below rely on it not
    // returning.
    const auto wrongForm = [&](const std::string &name, const GError *error) {
        fail("the state file " + quoted(_path) + " holds a bad value for " + quoted(service) + " " + name, error);
    };
    for (size_t i = 0; i < state.proxies.size(); ++i) {
        const auto kind = ProxyKind(i);
        ProxyValues &values = state.proxy(kind);
        g_autoptr(GError) error = nullptr;
        if (const std::string name = key(kind, "host"); has(name)) {
            g_autofree char *host = g_key_file_get_string(keyFile, group, name.c_str(), &error);
            if (!host)
                wrongForm(name, error);
            values.host = host;
        }
        if (const std::string name = key(kind, "port"); has(name)) {
            values.port = g_key_file_get_integer(keyFile, group, name.c_str(), &error);
            // 0 must pass, since save writes it for a proxy never set. 70000 parses as an integer
            // without a GError, so the range needs its own test.
            if (error || values.port < 0 || values.port > 65535)
                wrongForm(name, error);
        }
        if (const std::string name = key(kind, "on"); has(name)) {
            values.on = g_key_file_get_boolean(keyFile, group, name.c_str(), &error);
            if (error)
                wrongForm(name, error);
        }
    }
    if (has(bypassKey)) {
        g_autoptr(GError) error = nullptr;
        gsize count = 0;
        g_auto(GStrv) domains = g_key_file_get_string_list(keyFile, group, bypassKey, &count, &error);
        if (error)
            wrongForm(bypassKey, error);
        for (gsize i = 0; i < count; ++i)
            state.bypassDomains.emplace_back(domains[i]);
    }
    return state;
}

void StateFile::save(const std::string &service, const ServiceState &state) const
{
    g_autoptr(GKeyFile) keyFile = g_key_file_new();
    // Reads the file anew so that the groups of other services survive the full rewrite.
    readInto(keyFile, _path);
    const char *group = service.c_str();
    // Drops old keys that are not written below; a group that does not exist yet is no error here.
    g_key_file_remove_group(keyFile, group, nullptr);
    for (size_t i = 0; i < state.proxies.size(); ++i) {
        const auto kind = ProxyKind(i);
        const ProxyValues &values = state.proxy(kind);
        g_key_file_set_string(keyFile, group, key(kind, "host").c_str(), values.host.c_str());
        g_key_file_set_integer(keyFile, group, key(kind, "port").c_str(), values.port);
        g_key_file_set_boolean(keyFile, group, key(kind, "on").c_str(), values.on);
    }
    std::vector<const char *> domains;
    for (const std::string &domain : state.bypassDomains)
        domains.push_back(domain.c_str());
    g_key_file_set_string_list(keyFile, group, bypassKey, domains.data(), domains.size());

    gsize length = 0;
    g_autofree char *text = g_key_file_to_data(keyFile, &length, nullptr);
    g_autofree char *folder = g_path_get_dirname(_path.c_str());
    // An existing folder counts as success. This comes before the write because the temporary file
    // is made in the same folder.
    if (g_mkdir_with_parents(folder, 0700) != 0)
        throw ToolError("cannot create the folder of the state file " + quoted(_path) + ": " + g_strerror(errno));
    g_autoptr(GError) error = nullptr;
    if (!g_file_set_contents_full(_path.c_str(), text, gssize(length), G_FILE_SET_CONTENTS_CONSISTENT, 0600,
                                  &error))
        fail("cannot write the state file " + quoted(_path), error);
}

} // namespace networksetup
