/*
 * Turns the tool's argument list into a Command, or throws ToolError at the first thing it cannot
 * accept. The verbs table maps the first argument to an action and a proxy kind, and the switch in
 * parseCommand then checks the argument count and passes the words to small helpers that validate
 * and convert them. The service name is stored and checked last, so a bad port or host is reported
 * before an empty service name. Nothing here reads or changes any settings.
 */
#include "platform/networksetup/command_line.h"

#include "platform/networksetup/tool_error.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <strings.h>

namespace networksetup {
namespace {

struct Verb
{
    const char *name;
    Command::Action action;
    ProxyKind kind;
};

// The kind matters for setProxy and setProxyState; the other rows carry web, which is also the
// default in Command.
constexpr std::array<Verb, 12> verbs{{
    {"-listallnetworkservices", Command::Action::listServices, ProxyKind::web},
    {"-setwebproxy", Command::Action::setProxy, ProxyKind::web},
    {"-setsecurewebproxy", Command::Action::setProxy, ProxyKind::secureWeb},
    {"-setsocksfirewallproxy", Command::Action::setProxy, ProxyKind::socks},
    {"-setwebproxystate", Command::Action::setProxyState, ProxyKind::web},
    {"-setsecurewebproxystate", Command::Action::setProxyState, ProxyKind::secureWeb},
    {"-setsocksfirewallproxystate", Command::Action::setProxyState, ProxyKind::socks},
    {"-setproxybypassdomains", Command::Action::setBypass, ProxyKind::web},
    {"-setautoproxystate", Command::Action::setAutoProxyState, ProxyKind::web},
    {"-listnetworkserviceorder", Command::Action::listServiceOrder, ProxyKind::web},
    {"-getdnsservers", Command::Action::getDnsServers, ProxyKind::web},
    {"-setdnsservers", Command::Action::setDnsServers, ProxyKind::web},
}};

// The count includes the command name, so a command with a service and a state needs 3. The list
// must not be empty, because the message reads its first entry.
void expectCount(const std::vector<std::string> &arguments, size_t count, const char *usage)
{
    if (arguments.size() != count)
        throw ToolError(arguments[0] + " takes " + usage);
}

// A host or bypass pattern: one word of printable characters.
void checkWord(const std::string &word, const char *what)
{
    const bool bad = word.empty() || std::any_of(word.begin(), word.end(), [](char c) {
                         // Bytes from 0x80 up pass, which lets UTF-8 text through. Without the
                         // cast they would be negative where char is signed, and be refused as
                         // control characters.
                         const auto byte = static_cast<unsigned char>(c);
                         return byte <= 0x20 || byte == 0x7f;
                     });
    if (bad)
        throw ToolError(std::string("not a valid ") + what + ": " + quoted(word));
}

int parsePort(const std::string &text)
{
    // Five digits at most keep std::stoi from overflowing: 99999 is parsed and then fails the
    // range check. Signs and spaces, which std::stoi would accept, are refused here and end up as
    // port 0, which fails the same check. Leading zeros are fine: 00080 is 80.
    const bool digits = !text.empty() && text.size() <= 5
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int port = digits ? std::stoi(text) : 0;
    if (port < 1 || port > 65535)
        throw ToolError("not a port from 1 to 65535: " + quoted(text));
    return port;
}

// The words after the service, or none for a lone "Empty".
std::vector<std::string> wordsOrEmpty(const std::vector<std::string> &arguments, const char *what)
{
    std::vector<std::string> words;
    // Only an exact, lone "Empty" clears the list; next to other words, or written "empty", it is
    // an ordinary word.
    if (arguments.size() == 3 && arguments[2] == "Empty")
        return words;
    // Index 0 is the command and index 1 the service.
    for (size_t i = 2; i < arguments.size(); ++i) {
        checkWord(arguments[i], what);
        words.push_back(arguments[i]);
    }
    return words;
}

bool parseState(const std::string &text)
{
    // The case is ignored, so "On" and "OFF" work too.
    if (strcasecmp(text.c_str(), "on") == 0)
        return true;
    if (strcasecmp(text.c_str(), "off") == 0)
        return false;
    throw ToolError("the state is on or off, not " + quoted(text));
}

} // namespace

Command parseCommand(const std::vector<std::string> &arguments)
{
    // Has to come first, since everything below reads arguments[0].
    if (arguments.empty())
        throw ToolError("no command given");
    // Whole names are compared, case included, so -setwebproxy never matches -setwebproxystate.
    const auto verb = std::find_if(verbs.begin(), verbs.end(),
                                   [&](const Verb &v) { return arguments[0] == v.name; });
    if (verb == verbs.end())
        throw ToolError("unknown command " + quoted(arguments[0]));

    Command command;
    command.action = verb->action;
    command.kind = verb->kind;
    switch (command.action) {
    case Command::Action::listServices:
    case Command::Action::listServiceOrder:
        expectCount(arguments, 1, "no arguments");
        // Returns here because a listing has no service, and arguments[1] below would not exist.
        return command;
    case Command::Action::getDnsServers:
        expectCount(arguments, 2, "<service>");
        break;
    case Command::Action::setDnsServers:
        // A service alone is an error and not a request to clear: an empty list has to be asked
        // for with the word Empty.
        if (arguments.size() < 3)
            throw ToolError(arguments[0] + " takes <service> followed by servers, or by Empty");
        command.servers = wordsOrEmpty(arguments, "DNS server");
        break;
    case Command::Action::setProxy:
        expectCount(arguments, 4, "<service> <host> <port>");
        checkWord(arguments[2], "host");
        command.host = arguments[2];
        command.port = parsePort(arguments[3]);
        break;
    case Command::Action::setProxyState:
        expectCount(arguments, 3, "<service> on|off");
        command.on = parseState(arguments[2]);
        break;
    case Command::Action::setAutoProxyState:
        expectCount(arguments, 3, "<service> on|off");
        // There is no command that sets a configuration URL, so nothing
        // could be switched on.
        if (parseState(arguments[2]))
            throw ToolError("switching the automatic proxy configuration on is not supported");
        // Only "off" gets this far, so command.on keeps its default of false.
        break;
    case Command::Action::setBypass:
        if (arguments.size() < 3)
            throw ToolError(arguments[0] + " takes <service> followed by domains, or by Empty");
        command.domains = wordsOrEmpty(arguments, "bypass domain");
        break;
    }
    // Each case that breaks out of the switch has made sure of at least two arguments, so this
    // index exists. A new action has to do the same.
    command.service = arguments[1];
    if (command.service.empty())
        throw ToolError("the network service name is empty");
    return command;
}

void parseRouteCommand(const std::vector<std::string> &arguments)
{
    // Comparing whole vectors fixes the number, order and spelling of the words at once.
    if (arguments != std::vector<std::string>{"-n", "get", "default"})
        throw ToolError("route takes -n get default");
}

} // namespace networksetup
