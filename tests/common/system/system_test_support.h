#pragma once

#include "app/common/system/macos.h"
#include "app/common/system/system_dns_coordinator.h"
#include "platform/process/process_runner.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A process runner for tests: records every run and answers from a
// function of the tool's file name and its arguments. No answer: the tool
// cannot be started.
class RecordingProcessRunner : public process::ProcessRunner
{
public:
    struct Run
    {
        QString executable;
        QStringList arguments;
        // The file name of `executable`, e.g. "larkmoor-networksetup".
        [[nodiscard]] QString tool() const { return QFileInfo(executable).fileName(); }
    };
    using Answer = std::function<std::optional<process::ProcessOutcome>(const QString &tool, const QStringList &)>;

    QCoro::Task<process::ProcessOutcome> run(QString executable, QStringList arguments) override
    {
        runs.append({executable, arguments});
        const std::optional<process::ProcessOutcome> outcome =
            answer ? answer(QFileInfo(executable).fileName(), arguments) : std::nullopt;
        if (!outcome)
            throw process::ProcessStartError("cannot start " + executable.toStdString());
        co_return *outcome;
    }

    [[nodiscard]] QList<Run> runsOf(const QString &tool) const
    {
        QList<Run> found;
        for (const Run &r : runs)
            if (r.tool() == tool)
                found.append(r);
        return found;
    }

    Answer answer;
    QList<Run> runs;
};

// A command runner whose tools all live in /fake: "networksetup" is
// /fake/larkmoor-networksetup, "route" /fake/larkmoor-route, any other tool
// /fake/<tool>.
inline std::unique_ptr<MacOS> fakeMacOS(std::shared_ptr<RecordingProcessRunner> runner)
{
    return std::make_unique<MacOS>(std::move(runner), [](const QString &tool) -> std::optional<QString> {
        const bool ours = tool == QLatin1String("networksetup") || tool == QLatin1String("route");
        return QStringLiteral("/fake/") + (ours ? QStringLiteral("larkmoor-") : QString()) + tool;
    });
}

inline process::ProcessOutcome exited(int code, const QString &output = {}, const QString &errorOutput = {})
{
    return process::ProcessOutcome{code, output, errorOutput};
}

// The saved DNS record in memory; reads fail while `failReads` is set.
class MemorySystemDnsStore : public SystemDnsStore
{
public:
    QCoro::Task<std::optional<SystemDnsRecord>> read() override
    {
        if (failReads)
            throw std::runtime_error("the store is locked");
        co_return std::optional<SystemDnsRecord>(record); // a copy: the task moves from what it is handed
    }
    QCoro::Task<> write(SystemDnsRecord value) override
    {
        record = std::move(value);
        co_return;
    }
    QCoro::Task<> clear() override
    {
        record.reset();
        co_return;
    }

    std::optional<SystemDnsRecord> record;
    bool failReads = false;
};
