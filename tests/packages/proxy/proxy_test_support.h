#pragma once

#include "packages/proxy/proxy_command_runner.h"

#include <QFile>
#include <QStringList>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <set>

namespace proxytest {

inline const QString tool = QStringLiteral("/opt/larkmoor/bin/larkmoor-networksetup");

// One command line as the tests write it: the arguments joined by " | ", so
// that a service name with spaces stays visibly one argument.
inline QString line(const QStringList &arguments)
{
    return arguments.join(QStringLiteral(" | "));
}

// Records every process it is asked to run instead of running it. The
// listing answers `listing`; the commands whose number (from 1, the listing
// included) is in `failing` exit with 1. Each process yields to the event
// loop first, as a real child does, so overlapping runs would show.
class RecordingRunner : public ProxyCommandRunner
{
public:
    QString listing;
    int listingExitCode = 0;
    std::set<int> failing;
    QStringList executables;
    QStringList lines;

    QCoro::Task<ProxyProcessResult> process(QString executable, QStringList arguments) override
    {
        executables.append(executable);
        lines.append(line(arguments));
        const int number = int(lines.size());
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        ProxyProcessResult result;
        result.started = true;
        result.exitCode = failing.count(number) ? 1 : 0;
        if (arguments == QStringList{QStringLiteral("-listallnetworkservices")}) {
            result.output = listing;
            if (listingExitCode != 0)
                result.exitCode = listingExitCode;
        }
        co_return result;
    }
};

// The header line and the services, as the tool lists them.
inline QString listingOf(const QStringList &services)
{
    return QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n") + services.join(u'\n')
        + u'\n';
}

// The seven start commands of one service for port 7890.
inline QStringList startLines(const QString &service, const QString &bypass)
{
    return {
        line({"-setwebproxy", service, "127.0.0.1", "7890"}),
        line({"-setsecurewebproxy", service, "127.0.0.1", "7890"}),
        line({"-setsocksfirewallproxy", service, "127.0.0.1", "7890"}),
        QStringLiteral("-setproxybypassdomains | ") + service + QStringLiteral(" | ") + bypass,
        line({"-setwebproxystate", service, "on"}),
        line({"-setsecurewebproxystate", service, "on"}),
        line({"-setsocksfirewallproxystate", service, "on"}),
    };
}

inline QStringList stopLines(const QString &service)
{
    return {
        line({"-setautoproxystate", service, "off"}),
        line({"-setwebproxystate", service, "off"}),
        line({"-setsecurewebproxystate", service, "off"}),
        line({"-setsocksfirewallproxystate", service, "off"}),
        line({"-setproxybypassdomains", service, "Empty"}),
    };
}

inline const QString listLine = QStringLiteral("-listallnetworkservices");

// The command lines the recording tool wrote to `logPath`, each in the form
// of `line`.
inline QStringList recordedLines(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n'))
        if (!raw.isEmpty())
            lines.append(QString::fromUtf8(raw).split(u'\t').join(QStringLiteral(" | ")));
    return lines;
}

// Sets an environment variable for its lifetime, restoring the old value.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : _name(name)
        , _had(qEnvironmentVariableIsSet(name))
        , _old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *_name;
    bool _had;
    QByteArray _old;
};

} // namespace proxytest
