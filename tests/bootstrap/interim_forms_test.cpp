/*
 * Puts the message and disclaimer dialogs in front of a simulated user and checks which answer
 * each user action leads to. For each table row a hand starts polling, then the dialog is
 * requested and its task awaited. That wait runs the event loop, where the hand finds the open
 * box, notes its title, text and format, and performs the row's act. The fixture supplies the
 * parent window and loads the English texts that the expected titles and button labels depend on.
 */
#include "app/bootstrap/interim_forms.h"

#include "app/l10n/l10n.h"
#include "tests/bootstrap/box_clicks.h"
#include "tests/support/await_task.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using boxclicks::Act;
using boxclicks::BoxHand;
using boxclicks::clickOn;
using boxclicks::openBox;

const Act pressEscape = [](QMessageBox &box) {
    QTest::keyClick(&box, Qt::Key_Escape);
};

// The box's window closed, as by its close button.
const Act closeItsWindow = [](QMessageBox &box) {
    ASSERT_NE(box.windowHandle(), nullptr);
    box.windowHandle()->close();
};

// Chains two acts on one box and requires the first to leave it open. The guarded pointer turns
// null if the first act deleted the box, so the second never touches a dead one.
Act both(Act first, Act then)
{
    return [first, then](QMessageBox &box) {
        QPointer<QMessageBox> still(&box);
        first(box);
        ASSERT_FALSE(still.isNull());
        ASSERT_TRUE(still->isVisible());
        then(*still);
    };
}

class InterimFormsTest : public ::testing::Test
{
protected:
    InterimFormsTest()
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        window->show();
    }
    ~InterimFormsTest() override
    {
        // Each box is gone once answered.
        EXPECT_EQ(openBox(), nullptr);
    }

    // Held by pointer so that the last message case can destroy it while a box is still open.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(InterimFormsTest, AMessageBoxShowsPlainTextAndAnswersWhatTheUserDid)
{
    MessageBoxDialogs dialogs(window.get());
    struct Case
    {
        const char *name;
        Act act;
        bool cancelable;
        bool dismissible;
        // Empty means the box went away without a choice, which differs from false, the answer of
        // the Cancel button.
        std::optional<bool> answer;
    };
    const QString confirm = QStringLiteral("Confirm");
    // The main window goes last: the dialogs have nothing to open on after it.
    const Case cases[] = {
        {"confirmed", clickOn(confirm), true, true, true},
        {"cancelled", clickOn(QStringLiteral("Cancel")), true, true, false},
        {"escaped", pressEscape, true, true, std::nullopt},
        {"closed by its window", closeItsWindow, true, true, std::nullopt},
        {"confirmed without a cancel button", clickOn(confirm), false, true, true},
        {"escaped without a cancel button", pressEscape, false, true, std::nullopt},
        {"not dismissible, escaped, then confirmed", both(pressEscape, clickOn(confirm)), true, false, true},
        {"not dismissible, closed, then confirmed", both(closeItsWindow, clickOn(confirm)), true, false, true},
        {"its main window gone", [this](QMessageBox &) { window.reset(); }, true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialog dialog;
        dialog.text = QStringLiteral("<b>not bold</b>");
        dialog.cancelable = c.cancelable;
        dialog.dismissible = c.dismissible;
        // Must exist before the dialog is requested, because the await below returns only once
        // something has answered the box. A hand acts once, so each row gets its own.
        const BoxHand hand(c.act);
        const std::optional<bool> answer = awaitTask(dialogs.showMessage(dialog));
        ASSERT_TRUE(hand.found);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(hand.format, Qt::PlainText);
        EXPECT_EQ(hand.title, QStringLiteral("Tip"));
        EXPECT_EQ(hand.text, QStringLiteral("<b>not bold</b>"));
        // An object given to deleteLater lives until this event is delivered. Delivering it here
        // lets the next check prove that the box was really deleted, not just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(hand.box.isNull());
    }
}

TEST_F(InterimFormsTest, TheDisclaimerIsAgreedOnlyByItsAgreeButton)
{
    MessageBoxDisclaimer disclaimer(window.get());
    struct Case
    {
        const char *name;
        Act act;
        bool agreed;
    };
    const Case cases[] = {
        {"agreed", clickOn(QStringLiteral("Agree")), true},
        {"exit", clickOn(QStringLiteral("Exit")), false},
        {"escaped", pressEscape, false},
        {"closed by its window", closeItsWindow, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BoxHand hand(c.act);
        // Consent is a plain bool, so Escape and closing the window count as a refusal, the same
        // as Exit.
        EXPECT_EQ(awaitTask(disclaimer.requestConsent()), c.agreed);
        ASSERT_TRUE(hand.found);
        EXPECT_EQ(hand.title, QStringLiteral("Disclaimer"));
        EXPECT_EQ(hand.format, Qt::PlainText);
    }
}

} // namespace
