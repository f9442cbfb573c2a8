#pragma once

// Plain interim forms of what start-up drives, used until the real screens
// and actions exist: message boxes for the dialogs, notices and the
// disclaimer (texts always plain), the window over the host's "window"
// channel, and actions that do only what start-up cannot do without (launch
// at login, the exit).

#include "app/bootstrap/startup_seams.h"
#include "app/providers/dialogs.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class GlobalState;

// Message boxes over `parent` (the main window).
class MessageBoxDialogs final : public Dialogs
{
public:
    explicit MessageBoxDialogs(QWidget *parent);

    void showNotifier(const QString &text, MessageLevel level,
                      std::optional<MessageActionState> actionState) override;
    QCoro::Task<std::optional<bool>> showMessage(MessageDialog dialog) override;
    void showFailureList(const QList<UpdatingMessage> &failures) override;

private:
    QPointer<QWidget> _parent;
};

class MessageBoxDisclaimer final : public DisclaimerConsent
{
public:
    explicit MessageBoxDisclaimer(QWidget *parent);
    QCoro::Task<bool> requestConsent() override;

private:
    QPointer<QWidget> _parent;
};

// The window over the host's window channel. Closing it, or the system's
// request to terminate, runs `onExitRequest` (the ordered exit).
[[nodiscard]] std::shared_ptr<StartupWindow> makeChannelWindow(std::function<void()> onExitRequest);

// Launch at login over the host's channel; the exit saves the settings of
// `state` when asked and ends the event loop with code 0; the rest do
// nothing yet.
[[nodiscard]] std::shared_ptr<StartupActions> makeInterimActions(GlobalState &state);

// The root until the application's own: an empty home page.
void showEmptyRoot(QWidget &window);

// Makes `content` the window's only content.
void setRootContent(QWidget &window, QWidget *content);
