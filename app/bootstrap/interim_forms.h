#pragma once

// Plain forms of what start-up drives until the real screens exist: message
// boxes for the dialogs, notices and the disclaimer (texts always plain),
// the window over the host's "window" channel, and the window's one content.

#include "app/bootstrap/startup_seams.h"
#include "app/providers/dialogs.h"

#include <QPointer>
#include <QWidget>

#include <memory>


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

// Makes `content` the window's only content; what the window held
// before goes.
void setRootContent(QWidget &window, QWidget *content);
