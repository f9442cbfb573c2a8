/*
 * Lets a host test play both ends of the method channels. TestRegistrar makes a connected pair per
 * channel name: the code under test takes the host end through methodChannel(), the test takes the
 * other through appEnd(). RecordingApp sits on the application's ends of "window" and "lifecycle",
 * notes what the host sends and calls the host back. It keeps references into the registrar, which
 * must therefore outlive it.
 */
#pragma once

#include "host/plugin_registrar.h"

#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <stdexcept>

// Channels of their own for one test, and the view it chooses.
class TestRegistrar : public PluginRegistrar
{
public:
    explicit TestRegistrar(QWidget *view)
        : _view(view)
    {
    }

    [[nodiscard]] MethodChannel &methodChannel(const QString &name) override { return *pair(name).host; }
    [[nodiscard]] QWidget *view() const override { return _view; }
    [[nodiscard]] MethodChannel &appEnd(const QString &name) { return *pair(name).app; }

private:
    MethodChannel::Pair &pair(const QString &name)
    {
        auto found = _pairs.find(name);
        // A pair is made on the first request from either side, so it does not matter whether the
        // host or the test asks for a name first.
        if (found == _pairs.end())
            found = _pairs.emplace(name, MethodChannel::makePair(name)).first;
        return found->second;
    }

    QWidget *_view;
    std::map<QString, MethodChannel::Pair> _pairs;
};

// The error of a call on `caller` that must fail.
inline ChannelError failureOf(MethodChannel &caller, const QString &method, const QVariant &argument = {})
{
    try {
        awaitTask(caller.invokeMethod(method, argument));
    } catch (const ChannelError &error) {
        return error;
    }
    // Reached when the call succeeded: the throw makes an unexpected success fail the test instead
    // of returning an empty error.
    throw std::runtime_error(method.toStdString() + " did not fail");
}

// The application's side of the window and lifecycle channels: records the
// window events by name and the lifecycle texts, and calls the host.
class RecordingApp
{
public:
    explicit RecordingApp(TestRegistrar &registrar)
        : _window(registrar.appEnd("window"))
        , _lifecycle(registrar.appEnd("lifecycle"))
    {
        _window.setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
            if (method == QLatin1String("onEvent"))
                events.append(argument.toMap().value("name").toString());
            co_return QVariant();
        });
        _lifecycle.setHandler([this](QString, QVariant argument) -> QCoro::Task<QVariant> {
            lifecycle.append(argument.toString());
            co_return QVariant();
        });
    }
    ~RecordingApp()
    {
        // Both handlers capture `this`, and the channels live on in the registrar, so they are
        // cleared before the lists go.
        _window.setHandler({});
        _lifecycle.setHandler({});
    }
    RecordingApp(const RecordingApp &) = delete;
    RecordingApp &operator=(const RecordingApp &) = delete;

    QVariant call(const QString &method, const QVariant &argument = {})
    {
        return awaitTask(_window.invokeMethod(method, argument));
    }

    ChannelError failure(const QString &method, const QVariant &argument = {})
    {
        return failureOf(_window, method, argument);
    }

    [[nodiscard]] qsizetype count(const QString &event) const { return events.count(event); }

    QStringList events;
    QStringList lifecycle;

private:
    MethodChannel &_window;
    MethodChannel &_lifecycle;
};
