#pragma once

#include "packages/channel/method_channel.h"

#include <QString>
#include <QVariant>

#include <functional>

// A channel handler over a function that answers at once, with a value or
// by throwing `ChannelError`.
[[nodiscard]] MethodChannel::Handler answerAtOnce(std::function<QVariant(const QString &, const QVariant &)> answer);

// Calls a method on the other end without waiting for its answer; a
// failure, such as an end without a handler, is dropped.
void sendWithoutAnswer(MethodChannel &channel, const QString &method, const QVariant &argument);
