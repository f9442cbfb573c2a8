/*
 * Lets a test press the real dashboard buttons and see what they asked for, with no core behind
 * them. Overrides put recording actions into a scene's container, and a hidden host joins a button
 * to that container: cells flow into the button's content, and its intents flow back to the
 * actions. What the actions do ends up in one Record, which the test shares with them.
 * DialogsScope is separate from the container and swaps the process-wide dialogs for as long as it
 * lives.
 */
#pragma once

// Recording actions and notices for the tests of the start and core-status
// buttons.

#include "app/actions/common_action.h"
#include "app/actions/core_action.h"
#include "app/providers/dialogs.h"
#include "app/shell/screen.h"
#include "app/views/dashboard/core_status_button.h"
#include "app/views/dashboard/core_status_content.h"
#include "app/widgets/buttons/start_button.h"
#include "app/views/shared/start/start_content.h"
#include "app/widgets/buttons/start_button_content.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace dashboardbuttonstest {

// Shared between the test and the actions. The test sets `restartThrows` before a press and reads
// the counts after it.
struct Record
{
    int toggles = 0;
    int restarts = 0;
    bool restartThrows = false;
};

class RecordingCommonAction final : public CommonAction
{
public:
    RecordingCommonAction(cells::ProviderContainer &container, std::shared_ptr<Record> record)
        : CommonAction(container)
        , _record(std::move(record))
    {
    }
    // Counts only. The base is not called, so nothing starts or stops and the run time stays as
    // the test set it.
    void toggleRunning() override { ++_record->toggles; }

private:
    std::shared_ptr<Record> _record;
};

class RecordingCoreAction final : public CoreAction
{
public:
    RecordingCoreAction(cells::ProviderContainer &container, std::shared_ptr<Record> record)
        : CoreAction(container)
        , _record(std::move(record))
    {
    }
    QCoro::Task<bool> restartCore() override
    {
        // Counted before the throw, so a failed restart is still seen as one that was tried.
        ++_record->restarts;
        // Thrown inside a coroutine, this is kept in the task and comes out where the task is
        // awaited, not at the call.
        if (_record->restartThrows)
            throw std::runtime_error("the core did not answer");
        co_return true;
    }

private:
    std::shared_ptr<Record> _record;
};

// The lambdas hold the record by shared pointer, so it lives as long as the overrides do, whenever
// the container first makes an action.
inline QList<cells::Override> recordingActions(const std::shared_ptr<Record> &record)
{
    return {
        commonActionProvider.overrideWith([record](cells::Ref &ref) -> std::shared_ptr<CommonAction> {
            return std::make_shared<RecordingCommonAction>(ref.container(), record);
        }),
        coreActionProvider.overrideWith([record](cells::Ref &ref) -> std::shared_ptr<CoreAction> {
            return std::make_shared<RecordingCoreAction>(ref.container(), record);
        }),
    };
}

// Keeps the notices (the buttons ask their questions in the kit's dialogs).
class RecordingDialogs final : public Dialogs
{
public:
    // The message's action is dropped; only text and level are kept, in the order shown.
    void showNotifier(const QString &text, MessageLevel level, std::optional<MessageActionState>) override
    {
        notices.append({text, level});
    }

    QList<std::pair<QString, MessageLevel>> notices;
};

// Installs the recording of notices for its lifetime.
struct DialogsScope
{
    // installDialogs returns the dialogs it replaced, kept here to be put back. `dialogs` must
    // stay declared above `previous`, as it has to exist when `previous` is initialized.
    DialogsScope()
        : previous(installDialogs(dialogs))
    {
    }
    ~DialogsScope() { installDialogs(previous); }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> previous;
};

// Hands a button its content and turns its intents into the actions, as
// the dashboard page does. Made before the button, so it (and its part)
// goes first.
class ButtonHost : public Screen
{
public:
    explicit ButtonHost(QWidget *parent)
        : Screen(parent)
    {
        // The host is only there to watch and act, so it must not cover the button or take its
        // clicks.
        hide();
    }
    StartButton *follow(StartButton *button)
    {
        // The action is looked up at the press and not now, so it comes from the container's
        // overrides when it is needed.
        button->onToggle = [this] { action(commonActionProvider)->toggleRunning(); };
        watch().part([button](cells::Ref &ref) { button->setContent(startButtonContent(ref)); });
        return button;
    }
    CoreStatusButton *follow(CoreStatusButton *button)
    {
        // Returns the task instead of starting it unobserved, so the button can await it and see a
        // failure.
        button->onRestart = [this] { return action(coreActionProvider)->restartCore(); };
        watch().part([button](cells::Ref &ref) { button->setContent(coreStatusButtonContent(ref)); });
        return button;
    }
};

inline StartButton *watchedStartButton(QWidget *parent)
{
    auto *host = makeScreen<ButtonHost>(parent);
    return host->follow(new StartButton(parent));
}

// The timers are not owned: they must outlive the button, so a test declares them before its
// scene.
inline CoreStatusButton *watchedCoreStatusButton(QWidget *parent, TimerSource *timers)
{
    auto *host = makeScreen<ButtonHost>(parent);
    return host->follow(new CoreStatusButton(parent, timers));
}

} // namespace dashboardbuttonstest
