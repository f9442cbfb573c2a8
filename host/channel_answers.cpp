#include "host/channel_answers.h"

MethodChannel::Handler answerAtOnce(std::function<QVariant(const QString &, const QVariant &)> answer)
{
    // The channel keeps the handler, and so this capture, alive for the
    // whole call.
    return [answer = std::move(answer)](QString method, QVariant argument) -> QCoro::Task<QVariant> {
        co_return answer(method, argument);
    };
}

void sendWithoutAnswer(MethodChannel &channel, const QString &method, const QVariant &argument)
{
    // A task dropped before its end finishes on its own; its failure is
    // kept by nobody.
    static_cast<void>(channel.invokeMethod(method, argument));
}
