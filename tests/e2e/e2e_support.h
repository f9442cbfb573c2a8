#pragma once

// What the end-to-end tests share: one way of waiting (the event loop runs
// until `done` holds or the deadline passes, waking on a short tick to look
// again; every wait ends on its condition, the deadline only stops a broken
// run) and the installed test build.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>

namespace e2e {

constexpr int stepDeadlineMs = 60000;

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = stepDeadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Installs the test build into `prefix` (each test program has its own, as
// they run at the same time) and gives the installed program, or an empty
// text when the install fails.
inline QString installTestBuild(const QString &prefix)
{
    QProcess install;
    install.start(QStringLiteral(LARKMOOR_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(LARKMOOR_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    if (!install.waitForFinished(120000) || install.exitCode() != 0)
        return QString();
    return prefix + QStringLiteral("/bin/larkmoor");
}

} // namespace e2e
