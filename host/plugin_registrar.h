#pragma once

#include <QString>

class MethodChannel;
class QWidget;

// What a plug-in of the host is given to register itself: the host ends of
// its channels and the view that shows the application.
class PluginRegistrar
{
public:
    virtual ~PluginRegistrar() = default;

    // The host end of the named channel.
    [[nodiscard]] virtual MethodChannel &methodChannel(const QString &name) = 0;
    // The widget that shows the application; its window is the main window.
    [[nodiscard]] virtual QWidget *view() const = 0;
};

// The process's channels and the main window.
class HostRegistrar : public PluginRegistrar
{
public:
    explicit HostRegistrar(QWidget &view);

    [[nodiscard]] MethodChannel &methodChannel(const QString &name) override;
    [[nodiscard]] QWidget *view() const override { return _view; }

private:
    QWidget *_view;
};
