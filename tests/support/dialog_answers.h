#pragma once

// Answers the kit's dialogs in tests as a user would: each dialog that comes
// on top of a navigator (the root navigator by default) is closed with the
// next of `answers`, and what it asked is recorded. A screen asks its
// questions through the kit's dialogs, over the root navigator, so a test
// that mounts a screen installs a root navigator (ui::RootNavigatorScope)
// and answers here.
//
//   testsupport::DialogAnswers answers(navigator);
//   answers.answers = {true};              // confirm the first question
//   ... press delete ...
//   ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));   // await_task.h
//   EXPECT_EQ(answers.asked().front().text, u"Delete?");
//
// An answer is the value the dialog closes with: a bool for a message
// (true: confirm, false: cancel), a QString or a QList<UrlEntry> for the
// input dialogs; an empty answer dismisses it. With no answer left the
// dialog stays open until `answerOpen`.

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/profile/subscription_info_view.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/descendants.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTextDocument>

#include <any>
#include <memory>

namespace testsupport {

class DialogAnswers
{
public:
    struct Asked
    {
        QString title;
        // A message's body as plain text; empty for an input dialog.
        QString text;
        // The labels of its action buttons, left to right.
        QStringList buttons;
        // The texts its shown text fields held when it came, top to bottom:
        // what an input dialog was preset to; empty for a message.
        QStringList fields = {};
    };

    // Null: the root navigator installed now.
    explicit DialogAnswers(ui::Navigator *navigator = nullptr) { attach(navigator ? navigator : ui::rootNavigator()); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    void attach(ui::Navigator *navigator)
    {
        // A new watcher: the old one's connection and pending looks go with
        // it, as they do when the answers go before the navigator.
        _watcher = std::make_unique<QObject>();
        _navigator = navigator;
        if (!navigator)
            return;
        // Looked at once the change of routes is done.
        QObject::connect(navigator, &ui::Navigator::historyChanged, _watcher.get(), [this] {
            QMetaObject::invokeMethod(_watcher.get(), [this] { answerTop(); }, Qt::QueuedConnection);
        });
    }

    [[nodiscard]] const QList<Asked> &asked() const { return _asked; }
    // How many answers the asking code has taken: it resumes from the event
    // loop once its dialog closes, and has run to its next wait when this
    // counts it. A test waits on it before it checks that an answer changed
    // nothing.
    [[nodiscard]] qsizetype handled() const { return _handled; }
    // The dialog on top now and not yet answered; null when there is none.
    [[nodiscard]] CommonDialog *open() const
    {
        CommonDialog *dialog = top();
        return dialog == _answered ? nullptr : dialog;
    }

    // Answers the dialog open now with `answer`, as the next of `answers`
    // would, for a test that holds a question open before it answers; false
    // when none is open.
    bool answerOpen(std::any answer)
    {
        CommonDialog *dialog = open();
        if (!dialog)
            return false;
        _answered = dialog;
        _asked.append(askedOf(dialog));
        popDialog(dialog, std::move(answer));
        // Posted after the asker's resumption, which the closing posts.
        QMetaObject::invokeMethod(_watcher.get(), [this] { ++_handled; }, Qt::QueuedConnection);
        return true;
    }

    QList<std::any> answers;

private:
    [[nodiscard]] CommonDialog *top() const
    {
        if (!_navigator || !_navigator->currentRoute() || !_navigator->currentRoute()->page())
            return nullptr;
        QWidget *page = _navigator->currentRoute()->page();
        if (auto *dialog = dynamic_cast<CommonDialog *>(page))
            return dialog;
        return descendantOf<CommonDialog>(page);
    }

    void answerTop()
    {
        if (open() && !answers.isEmpty())
            answerOpen(answers.takeFirst());
    }

    static Asked askedOf(CommonDialog *dialog)
    {
        Asked asked{dialog->title(), {}, {}, {}};
        if (QWidget *content = dialog->content()) {
            auto *text = dynamic_cast<SelectableText *>(content);
            if (!text)
                text = descendantOf<SelectableText>(content);
            if (text && text->label()) {
                if (text->label()->textFormat() == Qt::RichText) {
                    QTextDocument document;
                    document.setHtml(text->text());
                    asked.text = document.toPlainText();
                } else {
                    asked.text = text->text();
                }
            }
        }
        for (QObject *child : dialog->children()) {
            if (auto *button = dynamic_cast<Button *>(child))
                asked.buttons.append(button->label());
        }
        for (QWidget *widget : dialog->findChildren<QWidget *>()) {
            auto *field = dynamic_cast<TextFormField *>(widget);
            if (field && field->isVisibleTo(dialog))
                asked.fields.append(field->text());
        }
        return asked;
    }

    QPointer<ui::Navigator> _navigator;
    std::unique_ptr<QObject> _watcher;
    QPointer<CommonDialog> _answered;
    QList<Asked> _asked;
    qsizetype _handled = 0;
};

} // namespace testsupport
