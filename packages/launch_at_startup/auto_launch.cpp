/*
 * Sends the read and the write of the startup setting over one method channel and accepts only
 * boolean replies. A status update awaits the read, then leaves any write to a task of its own.
 * Read errors therefore reach the caller, while write errors end in the log.
 */
#include "packages/launch_at_startup/auto_launch.h"

#include "app/foundation/text/common_print.h"
#include "packages/channel/method_channel.h"

#include <QVariantMap>

namespace {

bool answeredBool(const QVariant &answer, const char *method)
{
    // toBool() would quietly turn a missing answer into false and the integer 1 into true, so any
    // other type throws instead.
    if (answer.typeId() != QMetaType::Bool)
        throw ChannelTypeError(std::string(method) + " answered no boolean");
    return answer.toBool();
}

} // namespace

AutoLaunch::AutoLaunch(MethodChannel &channel)
    : _channel(channel)
{
}

QCoro::Task<bool> AutoLaunch::isEnable()
{
    const QVariant answer = co_await _channel.invokeMethod(QStringLiteral("launchAtStartupIsEnabled"));
    co_return answeredBool(answer, "launchAtStartupIsEnabled");
}

QCoro::Task<bool> AutoLaunch::setEnabled(bool value)
{
    const QVariantMap argument{{QStringLiteral("setEnabledValue"), value}};
    const QVariant answer = co_await _channel.invokeMethod(QStringLiteral("launchAtStartupSetEnabled"), argument);
    co_return answeredBool(answer, "launchAtStartupSetEnabled");
}

QCoro::Task<bool> AutoLaunch::enable()
{
    co_return co_await setEnabled(true);
}

QCoro::Task<bool> AutoLaunch::disable()
{
    co_return co_await setEnabled(false);
}

QCoro::Task<> AutoLaunch::updateStatus(bool wanted)
{
    const bool enabled = co_await isEnable();
    if (enabled == wanted)
        co_return;
    // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
    // its task object. This object and its channel must outlive it.
    changeInBackground(wanted);
}

QCoro::Task<> AutoLaunch::changeInBackground(bool value)
{
    // Nobody waits for this task, so nothing may escape it.
    try {
        co_await setEnabled(value);
    } catch (...) {
        commonPrint().log(QStringLiteral("launch at startup update failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

AutoLaunch &autoLaunch()
{
    static AutoLaunch instance(MethodChannel::appEnd(QStringLiteral("launch_at_startup")));
    return instance;
}
