#pragma once

#include <QString>
#include <QVariant>

class LoginItem;
class MethodChannel;

// Answers the "launch_at_startup" channel from a login item while it
// lives: "launchAtStartupIsEnabled" gives the item's state,
// "launchAtStartupSetEnabled" {"setEnabledValue": bool} changes it. A
// change that fails is answered with the error "login_item_failed"; a call
// without an argument map changes nothing and answers null.
class LaunchAtStartupChannel
{
public:
    static constexpr char channelName[] = "launch_at_startup";

    LaunchAtStartupChannel(MethodChannel &channel, LoginItem &item);
    ~LaunchAtStartupChannel();
    LaunchAtStartupChannel(const LaunchAtStartupChannel &) = delete;
    LaunchAtStartupChannel &operator=(const LaunchAtStartupChannel &) = delete;

    // Throws `ChannelError`.
    [[nodiscard]] QVariant handle(const QString &method, const QVariant &argument);

private:
    MethodChannel &_channel;
    LoginItem &_item;
};
