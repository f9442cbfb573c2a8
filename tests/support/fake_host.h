#pragma once

#include "packages/channel/method_channel.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The host end of a channel for tests: records every call and answers as
// told, by method: a value, an error, or an answer held back until
// `release` (to see what the application sends while a call waits).
class FakeHost
{
public:
    struct Call
    {
        QString method;
        QVariant argument;
    };

    explicit FakeHost(const QString &name)
        : _pair(MethodChannel::makePair(name))
    {
        _pair.host->setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
            calls.append({method, argument});
            for (const auto &[failing, error] : errors)
                if (failing == method)
                    throw error;
            if (held.contains(method)) {
                auto promise = std::make_shared<QPromise<QVariant>>();
                promise->start();
                _waiting.append({method, promise});
                co_return co_await promise->future();
            }
            co_return answers.value(method);
        });
    }

    [[nodiscard]] MethodChannel &app() { return *_pair.app; }
    [[nodiscard]] MethodChannel &host() { return *_pair.host; }

    // Answers the oldest held call of `method` with `value`.
    void release(const QString &method, const QVariant &value)
    {
        for (qsizetype i = 0; i < _waiting.size(); ++i) {
            if (_waiting[i].first == method) {
                const auto promise = _waiting.takeAt(i).second;
                promise->addResult(value);
                promise->finish();
                return;
            }
        }
    }

    [[nodiscard]] QList<Call> callsOf(const QString &method) const
    {
        QList<Call> found;
        for (const Call &call : calls)
            if (call.method == method)
                found.append(call);
        return found;
    }

    [[nodiscard]] QStringList methods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.method);
        return names;
    }

    QList<Call> calls;
    QHash<QString, QVariant> answers;
    std::vector<std::pair<QString, ChannelError>> errors;
    QSet<QString> held;

private:
    MethodChannel::Pair _pair;
    QList<std::pair<QString, std::shared_ptr<QPromise<QVariant>>>> _waiting;
};
