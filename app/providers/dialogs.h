#pragma once

// The dialog service as state and actions see it. The UI implements it and
// installs its implementation at start-up; until then, and in tests that
// install none, notices go nowhere, as they do while the main window's
// navigator is not mounted. Start-up adds the dialogs proper.

#include "app/enum/ui_enums.h"
#include "app/models/message_action_state.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

struct UpdatingMessage;

// A message dialog: its body, its title and the texts of its buttons (each
// none: the dialog's own default, "Tip", "Confirm" and "Cancel").
struct MessageDialog
{
    QString text;
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    // Offers a cancel button, which answers false.
    bool cancelable = true;
    // Closing it otherwise than by a button answers none.
    bool dismissible = true;

    bool operator==(const MessageDialog &) const = default;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Posts a transient notice and returns at once; shows nothing while the
    // main window's navigator is not mounted.
    virtual void showNotifier(const QString &text, MessageLevel level = MessageLevel::info,
                              std::optional<MessageActionState> actionState = std::nullopt) = 0;

    // Shows a message dialog and answers true when confirmed, false when
    // cancelled and none when dismissed. Dialogs that cannot show one (the
    // default) answer none at once.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> showMessage(MessageDialog dialog);

    // Opens the list of failed items with the message of each, in the given
    // order. By default nothing is shown.
    virtual void showFailureList(const QList<UpdatingMessage> &failures);

    // Asks for the age secret key of an encrypted profile ("Encrypted
    // profile"; a blank entry is refused while typing) and answers the entry,
    // or none when dismissed. By default none at once.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> showAgeSecretKeyInput();
};

// Reports the failed items of a batch as one error notice: nothing for
// none; for one its label, ": " and its message; for several their count
// with a "View" action that opens their list.
void showFailures(const QList<UpdatingMessage> &failures);

// The installed dialogs.
[[nodiscard]] Dialogs &dialogs();
// Installs `dialogs` (null: back to showing nothing); gives the one it replaces.
std::shared_ptr<Dialogs> installDialogs(std::shared_ptr<Dialogs> dialogs);
