#pragma once

// The dialog service as state and actions see it. The UI implements it and
// installs its implementation at start-up; until then, and in tests that
// install none, notices go nowhere, as they do while the main window's
// navigator is not mounted. Start-up adds the dialogs proper.

#include "app/enum/ui_enums.h"
#include "app/models/message_action_state.h"

#include <QString>

#include <memory>
#include <optional>

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Posts a transient notice and returns at once; shows nothing while the
    // main window's navigator is not mounted.
    virtual void showNotifier(const QString &text, MessageLevel level = MessageLevel::info,
                              std::optional<MessageActionState> actionState = std::nullopt) = 0;
};

// The installed dialogs.
[[nodiscard]] Dialogs &dialogs();
// Installs `dialogs` (null: back to showing nothing); gives the one it replaces.
std::shared_ptr<Dialogs> installDialogs(std::shared_ptr<Dialogs> dialogs);
