#pragma once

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
    }

    [[nodiscard]] const QList<Notice> &notices() const { return _notices; }

private:
    QList<Notice> _notices;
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

private:
    std::shared_ptr<RecordingDialogs> _dialogs;
    std::shared_ptr<Dialogs> _previous;
};
