/*
 * Puts a port check and a queue in front of the macOS proxy commands and fills in the default tool
 * path and runner. A request takes its turn, waits until that is ready and only then calls the
 * macOS part. A tool path changed in the meantime therefore applies to requests still waiting.
 */
#include "packages/proxy/proxy.h"

#include "packages/proxy/proxy_command_runner.h"

#include <QCoreApplication>

namespace {

QString resolvedToolPath(QString path)
{
    // The default is looked up at this moment. Before the application object exists it is empty,
    // and the runner later refuses an empty path as not absolute.
    return path.isEmpty() ? defaultNetworkSetupPath() : path;
}

std::shared_ptr<ProxyCommandRunner> runnerOrDefault(std::shared_ptr<ProxyCommandRunner> runner)
{
    return runner ? std::move(runner) : std::make_shared<ProxyCommandRunner>();
}

} // namespace

QString defaultNetworkSetupPath()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(networkSetupToolName);
}

SystemProxy::SystemProxy(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner)
    : _macos(runnerOrDefault(std::move(runner)), MacosProxyCommands(resolvedToolPath(std::move(toolPath))))
{
}

void SystemProxy::setToolPath(QString path)
{
    _macos.setCommands(MacosProxyCommands(resolvedToolPath(std::move(path))));
}

QCoro::Task<bool> SystemProxy::startProxy(int port, QStringList bypassDomains)
{
    // Checked before a turn is taken, so a refused port such as 0 or 65536 never waits behind
    // other requests.
    if (port < 1 || port > 65535)
        co_return false;
    const auto turn = _turns.take();
    co_await turn->ready();
    co_return co_await _macos.start(port, std::move(bypassDomains));
}

QCoro::Task<bool> SystemProxy::stopProxy()
{
    // The task starts running at the call, so turns are taken in call order. The turn stays in the
    // coroutine frame until the stop has finished.
    const auto turn = _turns.take();
    co_await turn->ready();
    co_return co_await _macos.stop();
}

SystemProxy &proxy()
{
    static SystemProxy instance;
    return instance;
}
