/*
 * Checks a coroutine that waits for a widget's signal and reads the answer while the widget still
 * lives. ClosingDialog supplies the difficult case, a dialog that deletes itself as it closes. The
 * tests cover each way such a dialog can end, when the waiting code resumes, repeated signals, a
 * null widget and a reader that throws. An empty optional stands for no answer. Waiting code
 * resumes from the event loop, so the tests have to spin it before they look at results.
 */
#include "platform/ui/route/await_answer.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A dialog that deletes itself on close, as the app's boxes do, with one
// button that ends it the way a case says.
struct ClosingDialog
{
    explicit ClosingDialog(std::function<void(QDialog &)> onClick)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("asked"));
        dialog->resize(200, 100);
        button->setGeometry(10, 10, 80, 30);
        QObject::connect(button, &QPushButton::clicked, dialog, [this, onClick] { onClick(*dialog); });
    }
    // The dialog is usually gone by now. The QPointer is null then, and deleting null does
    // nothing.
    ~ClosingDialog() { delete dialog.data(); }
    ClosingDialog(const ClosingDialog &) = delete;
    ClosingDialog &operator=(const ClosingDialog &) = delete;

    // Clicks the button once the event loop runs, as a user's click arrives.
    void clickLater() const
    {
        // The button is also the timer's context, so the click is dropped if the button dies
        // first. The pointer is copied so that the callback does not depend on this object.
        QTimer::singleShot(0, button, [b = button] { QTest::mouseClick(b, Qt::LeftButton); });
    }

    // The dialog's result code and its name, read as it finishes.
    [[nodiscard]] QCoro::Task<std::optional<std::pair<int, QString>>> answer() const
    {
        // The reader captures the plain pointer, which is valid because it runs during the signal,
        // before the deferred deletion.
        QDialog *asked = dialog;
        return ui::awaitAnswer(asked, &QDialog::finished,
                               [asked](int code) { return std::make_pair(code, asked->objectName()); });
    }

    // The order matters: the button takes the dialog as its parent, so the dialog must be
    // initialised first.
    QPointer<QDialog> dialog = new QDialog;
    QPushButton *button = new QPushButton(QStringLiteral("Go"), dialog);
};

TEST(AwaitAnswer, ASelfDeletingDialogAnswersWhenClickedFromARunningLoop)
{
    struct Case
    {
        const char *name;
        std::function<void(QDialog &)> onClick;
        std::optional<int> code;
    };
    // Closing a QDialog rejects it, hence the same code as for reject. Deleting it emits no
    // finished signal, so that wait ends with no value.
    const Case cases[] = {
        {"accepted", [](QDialog &d) { d.accept(); }, int(QDialog::Accepted)},
        {"rejected", [](QDialog &d) { d.reject(); }, int(QDialog::Rejected)},
        {"done with a code", [](QDialog &d) { d.done(7); }, 7},
        {"closed", [](QDialog &d) { d.close(); }, int(QDialog::Rejected)},
        {"deleted without an answer", [](QDialog &d) { d.deleteLater(); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClosingDialog scene(c.onClick);
        scene.dialog->open();
        // The wait begins before the click is scheduled, so the signal cannot pass unheard.
        auto task = scene.answer();
        scene.clickLater();
        const std::optional<std::pair<int, QString>> got = awaitTask(std::move(task));
        ASSERT_EQ(got.has_value(), c.code.has_value());
        if (got) {
            EXPECT_EQ(got->first, *c.code);
            EXPECT_EQ(got->second, QStringLiteral("asked"));
        }
        // The deletion is itself a posted event, so the pointer turns null only after the queue
        // has run.
        runPosted();
        EXPECT_TRUE(scene.dialog.isNull());
    }
}

TEST(AwaitAnswer, TheWaitGoesOnFromTheEventLoopNeverInsideTheEmission)
{
    ClosingDialog scene([](QDialog &) {});
    scene.dialog->open();
    std::optional<std::optional<std::pair<int, QString>>> got;
    auto task = storeResult(scene.answer(), got);
    scene.dialog->done(3);
    // The signal was emitted inside done, yet the waiting code has not moved. Resuming there would
    // run it in the middle of the dialog's own closing.
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->first, 3);
}

TEST(AwaitAnswer, OnlyTheFirstAnswerCountsAndTheWaitGoesOnOnce)
{
    auto *button = new QPushButton;
    int reads = 0;
    int resumed = 0;
    std::optional<int> first;
    // The coroutine uses captures stored in the lambda object, so the lambda is named and lives as
    // long as the task.
    auto wait = [&]() -> QCoro::Task<> {
        first = (co_await ui::awaitAnswer(button, &QPushButton::clicked, [&reads](bool) { return ++reads; }))
                    .value_or(-1);
        ++resumed;
    };
    auto task = wait();
    button->click();
    button->click();
    // Destroying the widget would count as no answer, and first would be -1 if it overrode the
    // click.
    delete button;
    ASSERT_TRUE(spinUntil([&] { return resumed > 0; }));
    // A second resumption would have been posted too.
    ASSERT_TRUE(settlePosted());
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(first, 1);
}

TEST(AwaitAnswer, NoWidgetGivesNoneAndAFailedReadIsRaisedAtTheWait)
{
    QDialog *none = nullptr;
    EXPECT_FALSE(awaitTask(ui::awaitAnswer(none, &QDialog::finished, [](int code) { return code; })).has_value());

    ClosingDialog scene([](QDialog &d) { d.accept(); });
    scene.dialog->open();
    auto task = ui::awaitAnswer(scene.dialog.data(), &QDialog::finished, [](int) -> int {
        // The reader throws while the signal is being delivered. The exception is kept and comes
        // out at the wait, not in Qt's event handling.
        throw std::runtime_error("unreadable");
    });
    scene.clickLater();
    EXPECT_THROW(awaitTask(std::move(task)), std::runtime_error);
}

} // namespace
