#include "app/bootstrap/interim_forms.h"

#include "app/l10n/l10n.h"
#include "tests/support/await_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

// The open message box, once it is there.
QMessageBox *openBox()
{
    QMessageBox *found = nullptr;
    spinUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                found = box;
        }
        return found != nullptr;
    });
    return found;
}

QAbstractButton *buttonNamed(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

struct Answered
{
    bool done = false;
    std::optional<bool> answer;
};

QCoro::Task<> answerInto(QCoro::Task<std::optional<bool>> task, std::shared_ptr<Answered> into)
{
    into->answer = co_await std::move(task);
    into->done = true;
}

TEST(InterimForms, AMessageBoxShowsPlainTextAndAnswersWithItsButtons)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    QWidget window;
    MessageBoxDialogs dialogs(&window);
    struct Case
    {
        QString press;
        std::optional<bool> answer;
    };
    const Case cases[] = {{QStringLiteral("Confirm"), true}, {QStringLiteral("Cancel"), false}};
    for (const Case &c : cases) {
        MessageDialog dialog;
        dialog.text = QStringLiteral("<b>not bold</b>");
        auto answered = std::make_shared<Answered>();
        auto task = answerInto(dialogs.showMessage(dialog), answered);
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tip"));
        QAbstractButton *button = buttonNamed(*box, c.press);
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(spinUntil([&] { return answered->done; }));
        EXPECT_EQ(answered->answer, c.answer);
    }
}

} // namespace
