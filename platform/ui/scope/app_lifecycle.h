#pragma once

// Whether the application is in front: resumed while it is the active
// application, not resumed in any other state. It follows
// QGuiApplication::applicationStateChanged; until the application reports a
// state, it counts as resumed, so that nothing waits for a first report that
// a platform may never send.
//
//   connect(&ui::AppLifecycle::instance(), &ui::AppLifecycle::resumedChanged, this, [this](bool resumed) { ... });

#include <QObject>

#include <optional>

namespace ui {

class AppLifecycle final : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static AppLifecycle &instance();

    // The state reported last; none before the first report.
    [[nodiscard]] std::optional<Qt::ApplicationState> state() const { return _state; }
    [[nodiscard]] bool isResumed() const;

    // Tests set the state (none: unreported) and from then on the
    // application's own reports are ignored, so that windows shown and hidden
    // by the test do not move it.
    void setState(std::optional<Qt::ApplicationState> state);

signals:
    void resumedChanged(bool resumed);

private:
    AppLifecycle();
    void report(std::optional<Qt::ApplicationState> state);

    std::optional<Qt::ApplicationState> _state;
    bool _pinned = false;
};

} // namespace ui
