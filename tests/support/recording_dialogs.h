#pragma once

#include "app/models/app_state.h"
#include "app/providers/dialogs.h"

#include <QList>

#include <memory>

// Dialogs that keep what they were asked to show.
class RecordingDialogs : public Dialogs
{
public:
    struct Notice
    {
        QString text;
        MessageLevel level = MessageLevel::info;
        // The label of the notice's button, when it has one.
        std::optional<QString> actionText;

        friend bool operator==(const Notice &, const Notice &) = default;
    };

    void showNotifier(const QString &text, MessageLevel level, std::optional<MessageActionState> actionState) override
    {
        std::optional<QString> actionText;
        if (actionState)
            actionText = actionState->actionText;
        _notices.append(Notice{text, level, std::move(actionText)});
        _noticeActions.append(actionState ? actionState->action : Callback<void()>());
    }

    // Answers with the next of `messageAnswers`, none when they are used up.
    QCoro::Task<std::optional<bool>> showMessage(MessageDialog dialog) override
    {
        _messages.append(dialog);
        std::optional<bool> answer;
        if (!messageAnswers.isEmpty())
            answer = messageAnswers.takeFirst();
        co_return answer;
    }

    void showFailureList(const QList<UpdatingMessage> &failures) override { _failureLists.append(failures); }

    [[nodiscard]] const QList<Notice> &notices() const { return _notices; }
    // The button action of each notice, empty for a notice without one.
    [[nodiscard]] const QList<Callback<void()>> &noticeActions() const { return _noticeActions; }
    [[nodiscard]] const QList<MessageDialog> &messages() const { return _messages; }
    [[nodiscard]] const QList<QList<UpdatingMessage>> &failureLists() const { return _failureLists; }

    QList<std::optional<bool>> messageAnswers;

private:
    QList<Notice> _notices;
    QList<Callback<void()>> _noticeActions;
    QList<MessageDialog> _messages;
    QList<QList<UpdatingMessage>> _failureLists;
};

// Installs a RecordingDialogs while it lives.
class DialogsRecorder
{
public:
    DialogsRecorder()
        : _dialogs(std::make_shared<RecordingDialogs>())
        , _previous(installDialogs(_dialogs))
    {
    }
    ~DialogsRecorder() { installDialogs(std::move(_previous)); }
    DialogsRecorder(const DialogsRecorder &) = delete;
    DialogsRecorder &operator=(const DialogsRecorder &) = delete;

    [[nodiscard]] const QList<RecordingDialogs::Notice> &notices() const { return _dialogs->notices(); }
    [[nodiscard]] RecordingDialogs &recorded() const { return *_dialogs; }

private:
    std::shared_ptr<RecordingDialogs> _dialogs;
    std::shared_ptr<Dialogs> _previous;
};
