/*
 * Connects a method channel to a login item: the constructor installs a handler that forwards to
 * handle, which checks the arguments before it touches the item.
 */
#include "host/launch_at_startup.h"

#include "host/channel_answers.h"

#include "packages/channel/method_channel.h"
#include "platform/autostart/login_item.h"

LaunchAtStartupChannel::LaunchAtStartupChannel(MethodChannel &channel, LoginItem &item)
    : _channel(channel)
    , _item(item)
{
    _channel.setHandler(
        answerAtOnce([this](const QString &method, const QVariant &argument) { return handle(method, argument); }));
}

LaunchAtStartupChannel::~LaunchAtStartupChannel()
{
    // The handler captures this, so it must be gone before the object is.
    _channel.setHandler({});
}

QVariant LaunchAtStartupChannel::handle(const QString &method, const QVariant &argument)
{
    if (method == QLatin1String("launchAtStartupIsEnabled"))
        return _item.isEnabled();
    if (method != QLatin1String("launchAtStartupSetEnabled"))
        throw notImplemented(method + QStringLiteral(" is not a launch-at-startup method"));
    if (argument.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant wanted = argument.toMap().value(QStringLiteral("setEnabledValue"));
    // A missing key gives an invalid QVariant, which is refused here too; nothing is converted to
    // bool.
    if (wanted.typeId() != QMetaType::Bool)
        throw ChannelError(QStringLiteral("bad_args"), method + QStringLiteral(": setEnabledValue"));
    try {
        _item.setEnabled(wanted.toBool());
    } catch (const LoginItemError &error) {
        // Translated because the channel's handlers report failure by throwing ChannelError.
        throw ChannelError(QStringLiteral("login_item_failed"), error.message());
    }
    return {};
}
