#pragma once

// The main window as the window manager and the header strip see it in
// tests: the window channel with its recording host, the window handle over
// it on a stepped clock, and a cell container whose system and store actions
// record the commands they are given. `handleClose` is the real one, so it
// hides the window or asks for the exit as the settings say.

#include "app/common/tasks/timer_source.h"
#include "app/core/window/window.h"
#include "app/models/config.h"
#include "app/actions/store_action.h"
#include "app/actions/system_action.h"
#include "app/providers/settings_cells.h"
#include "packages/window/desktop_window.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace windowtest {

// Every exit request is one line "exit"; the settings save of a close is
// "save" and stores nothing.
class RecordingSystemAction final : public SystemAction
{
public:
    RecordingSystemAction(cells::ProviderContainer &container, QStringList &calls)
        : SystemAction(container)
        , _calls(calls)
    {
    }

    QCoro::Task<> handleExit(bool) override
    {
        _calls.append(QStringLiteral("exit"));
        co_return;
    }
    QCoro::Task<> savePreferences() override
    {
        _calls.append(QStringLiteral("save"));
        co_return;
    }

private:
    QStringList &_calls;
};

class RecordingStoreAction final : public StoreAction
{
public:
    RecordingStoreAction(cells::ProviderContainer &container, QStringList &calls)
        : StoreAction(container)
        , _calls(calls)
    {
    }

    void savePreferencesDebounce() override { _calls.append(QStringLiteral("savePreferencesDebounce")); }

private:
    QStringList &_calls;
};

class WindowFixture
{
public:
    WindowFixture()
    {
        for (const char *state : {"isMaximized", "isFullScreen", "isMinimized", "isAlwaysOnTop", "isVisible"})
            windowHost.answers[state] = false;
    }

    // The container with the test's window and recording actions, the
    // settings kept alive as the app-state manager keeps them. Made once.
    cells::ProviderContainer &cells(QList<cells::Override> extra = {})
    {
        if (!_cells) {
            QList<cells::Override> overrides = buildConfigOverrides(settings);
            auto objects = std::make_shared<SystemObjects>();
            objects->window = windowObject;
            overrides.append(systemObjectsProvider.overrideWithValue(objects));
            overrides.append(systemActionProvider.overrideWith([this](cells::Ref &ref) {
                return std::shared_ptr<SystemAction>(std::make_shared<RecordingSystemAction>(ref.container(), actions));
            }));
            overrides.append(storeActionProvider.overrideWith([this](cells::Ref &ref) {
                return std::shared_ptr<StoreAction>(std::make_shared<RecordingStoreAction>(ref.container(), actions));
            }));
            overrides.append(extra);
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
            _settingsKept = _cells->listen(configProvider, [](const Config &) {});
        }
        return *_cells;
    }

    // Delivers a window event as the host sends it.
    void sendEvent(const QString &name)
    {
        awaitTask(windowHost.host().invokeMethod(QStringLiteral("onEvent"), QVariantMap{{"name", name}}));
        settle();
    }
    static void settle() { EXPECT_TRUE(settlePosted()); }
    // Moves the clock and lets what its timers started reach the host.
    void advance(std::chrono::milliseconds by)
    {
        timers.advance(by);
        settle();
    }

    void dropCells()
    {
        _settingsKept = {};
        _cells.reset();
    }

    Config settings;
    QStringList actions;
    FakeHost windowHost{"window"};
    std::shared_ptr<FakeScreenGeometry> screens = std::make_shared<FakeScreenGeometry>();
    DesktopWindow desktop{windowHost.app(), screens};
    SteppedTimerSource timers;
    ScopedTimerSource scopedTimers{timers};
    Window window{desktop, timers, [] {}};
    // The window object of the system actions: none, this one or another.
    Window *windowObject = &window;

private:
    std::unique_ptr<cells::ProviderContainer> _cells;
    cells::Subscription _settingsKept;
};

} // namespace windowtest
