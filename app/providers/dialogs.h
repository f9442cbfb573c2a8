#pragma once

// The dialog service as state and actions see it. The UI implements it and
// installs its implementation at start-up; until then, and in tests that
// install none, notices go nowhere, as they do while the main window's
// navigator is not mounted. Start-up adds the dialogs proper.

#include "app/enum/ui_enums.h"
#include "app/models/dialog_requests.h"
#include "app/models/message_action_state.h"
#include "app/models/url_entry.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

struct UpdatingMessage;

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
    // order, without waiting for it: by default showFailureDetails.
    virtual void showFailureList(const QList<UpdatingMessage> &failures);

    // The failed items grouped by message; completes when their page
    // closes. By default nothing is shown.
    [[nodiscard]] virtual QCoro::Task<> showFailureDetails(QList<UpdatingMessage> failures);

    // Asks whether to open the web link `url` ("External link") and opens
    // it in the browser when confirmed. Only http and https links are asked
    // about; any other link opens nothing. Raises FormatException for a
    // text that is not a URL. By default nothing is asked.
    [[nodiscard]] virtual QCoro::Task<> openUrl(QString url);

    // One URL, preset to `value`; answers the text as typed, or none. By
    // default none at once.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> showUrlInput(QString title, QString value = {});
    // One URL with an optional name, both trimmed (no age secret key), or
    // none. By default none at once.
    [[nodiscard]] virtual QCoro::Task<std::optional<UrlEntry>> showNamedUrlInput(QString title, QString label = {},
                                                                                QString url = {});
    // One named URL, or many URLs pasted in batch mode (each with an empty
    // name and key), or none. By default none at once.
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<UrlEntry>>> showNamedUrlsInput(NamedUrlsInput input);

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
