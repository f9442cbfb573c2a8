/*
 * Runs a fixed set of system tools and reads their text output to find, read and set the DNS
 * servers of a network service. `runTool` maps the name to a path and raises on failure; `_run`
 * wraps it and turns failures and non-zero exits into a log entry and an empty result. The DNS
 * methods go through `_run` and hand its output to the static parsers, which need no process and
 * can be used on plain text.
 */
#include "app/common/system/macos.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"

#include <QHash>
#include <QRegularExpression>

std::optional<QString> MacOS::linuxToolPath(const QString &tool)
{
    static const QHash<QString, QString> system{
        {QStringLiteral("stat"), QStringLiteral("/usr/bin/stat")},
        {QStringLiteral("id"), QStringLiteral("/usr/bin/id")},
        {QStringLiteral("getcap"), QStringLiteral("/usr/sbin/getcap")},
        {QStringLiteral("pkexec"), QStringLiteral("/usr/bin/pkexec")},
    };
    if (tool == QLatin1String("networksetup") || tool == QLatin1String("route"))
        return AppPath::executableDirPath() + QStringLiteral("/larkmoor-") + tool;
    if (const auto found = system.constFind(tool); found != system.cend())
        return *found;
    return std::nullopt;
}

MacOS::MacOS(std::shared_ptr<process::ProcessRunner> runner, ToolLocator locate)
    : _runner(std::move(runner))
    , _locate(std::move(locate))
{
}

QCoro::Task<process::ProcessOutcome> MacOS::runTool(QString tool, QStringList arguments)
{
    // A name the locator does not know raises the same error type as a failed start, so callers
    // need one handler for both. As this is a coroutine, the error surfaces where the task is
    // awaited.
    const std::optional<QString> path = _locate(tool);
    if (!path)
        throw process::ProcessStartError("no path for the tool " + tool.toStdString());
    co_return co_await _runner->run(*path, std::move(arguments));
}

QCoro::Task<std::optional<process::ProcessOutcome>> MacOS::_run(QString tool, QStringList arguments,
                                                                 LogLevel logLevel)
{
    // Built before `arguments` is moved away below. Only the first argument is kept, so setting
    // servers is logged as "networksetup -setdnsservers", without the service or the addresses.
    const QString label = arguments.isEmpty() ? tool : tool + u' ' + arguments.first();
    try {
        process::ProcessOutcome outcome = co_await runTool(tool, std::move(arguments));
        if (outcome.exitCode == 0)
            co_return outcome;
        commonPrint().log(label + QStringLiteral(" exited with ") + QString::number(outcome.exitCode)
                              + QStringLiteral(": ") + outcome.errorOutput.trimmed(),
                          logLevel);
    } catch (const std::exception &error) {
        commonPrint().log(label + QStringLiteral(" failed: ") + compactError(error), logLevel);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MacOS::resolveDefaultService()
{
    const QStringList routeArguments{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    // Two lookups chained: the route gives an interface such as "eth0", and the service list then
    // gives the service on that device. A miss at either step ends with none.
    const auto route = co_await _run(QStringLiteral("route"), routeArguments);
    if (!route)
        co_return std::nullopt;
    const std::optional<QString> interface = parseDefaultInterface(route->output);
    if (!interface)
        co_return std::nullopt;
    const QStringList orderArguments{QStringLiteral("-listnetworkserviceorder")};
    const auto order = co_await _run(QStringLiteral("networksetup"), orderArguments);
    if (!order)
        co_return std::nullopt;
    co_return parseServiceName(order->output, *interface);
}

QCoro::Task<std::optional<QStringList>> MacOS::readDnsServers(QString service)
{
    const QStringList arguments{QStringLiteral("-getdnsservers"), service};
    const auto result = co_await _run(QStringLiteral("networksetup"), arguments);
    if (!result)
        co_return std::nullopt;
    co_return parseDnsServers(result->output);
}

QCoro::Task<bool> MacOS::writeDnsServers(QString service, QStringList servers)
{
    QStringList arguments{QStringLiteral("-setdnsservers"), service};
    // `readDnsServers` gives an empty list when no servers are set, so a list read earlier can be
    // passed back here as it is and becomes the word "Empty".
    arguments += servers.isEmpty() ? QStringList{QStringLiteral("Empty")} : servers;
    const auto result = co_await _run(QStringLiteral("networksetup"), arguments, LogLevel::error);
    co_return result.has_value();
}

std::optional<QString> MacOS::parseDefaultInterface(const QString &output)
{
    const QStringList lines = output.split(u'\n');
    QString line;
    for (const QString &candidate : lines) {
        if (candidate.contains(QLatin1String("interface:"))) {
            line = candidate;
            break;
        }
    }
    // "  interface: eth0" trims and splits into "interface:" and "eth0", giving "eth0". With no
    // matching line, the empty text splits into one piece and gives none; two blanks after the
    // colon make three pieces and also give none.
    const QStringList pieces = line.trimmed().split(u' ');
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces[1];
}

std::optional<QString> MacOS::parseServiceName(const QString &output, const QString &interface)
{
    // Two patterns, because finding the numbered line and reading its name fail differently. In a
    // block with "(2) Office LAN" and "(Hardware Port: Ethernet, Device: eth0)", the second line
    // has no digits after its bracket and is skipped, and the first gives "Office LAN". A bare
    // "(2)" counts as the numbered line but has no name, so the search ends with none.
    static const QRegularExpression numbered(QStringLiteral("^\\(\\d+\\).*"));
    static const QRegularExpression named(QStringLiteral("^\\(\\d+\\)\\s+(.+)$"));
    const QString device = QStringLiteral("Device: ") + interface;
    for (const QString &block : output.split(QStringLiteral("\n\n"))) {
        if (!block.contains(device))
            continue;
        for (const QString &line : block.split(u'\n')) {
            if (!numbered.match(line).hasMatch())
                continue;
            const QRegularExpressionMatch match = named.match(line.trimmed());
            if (!match.hasMatch())
                return std::nullopt;
            const QString name = match.captured(1).trimmed();
            if (name.isEmpty())
                return std::nullopt;
            return name;
        }
        // The first block that names the device decides; later blocks are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList MacOS::parseDnsServers(const QString &output)
{
    const QString trimmed = output.trimmed();
    // This answer is a sentence, not a list, and would otherwise be returned as if it were a
    // server.
    if (trimmed.startsWith(QLatin1String("There aren't any DNS Servers set on")))
        return {};
    return trimmed.split(u'\n');
}

MacOS &macOS()
{
    static MacOS instance;
    return instance;
}
