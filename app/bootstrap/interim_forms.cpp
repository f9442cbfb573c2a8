/*
 * Gives start-up and the action layer their dialogs, notices, disclaimer and window control
 * through message boxes and the desktop window. Boxes that need an answer go through `answerOf`,
 * which opens them without blocking and resumes the caller when they finish, with `DismissWatch`
 * telling Escape apart from a real button press. Notices and failure lists are shown and left to
 * delete themselves. `ChannelWindow` drives the shared desktop window and turns its close and
 * terminate events into one exit callback.
 */
#include "app/bootstrap/interim_forms.h"

#include "app/common/foundation/common_print.h"
#include "app/l10n/l10n.h"
#include "app/models/app_state.h"
#include "packages/window/desktop_window.h"

#include "platform/cells/cells.h"
#include "platform/ui/await_answer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace interim_forms_detail {

// The box deletes itself when closed, so a caller that waits must hold it in a guarded pointer.
// Plain text keeps markup inside a message from being rendered.
QMessageBox *plainBox(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(title);
    box->setText(text);
    return box;
}

// Levels other than error and warning share the information icon.
QMessageBox::Icon iconOf(MessageLevel level)
{
    switch (level) {
    case MessageLevel::error:
        return QMessageBox::Critical;
    case MessageLevel::warning:
        return QMessageBox::Warning;
    default:
        return QMessageBox::Information;
    }
}

// Notes that the user left a box by Escape, which the box turns into a
// press of its escape button. A box that may not be dismissed ignores
// Escape and closes from outside; the close that a button's finish makes
// never reaches this filter (the dialog keeps it to itself).
class DismissWatch final : public QObject
{
public:
    // The box is the parent and so frees the watch; nobody else may delete it.
    DismissWatch(QMessageBox *box, bool dismissible)
        : QObject(box)
        , _dismissible(dismissible)
    {
        box->installEventFilter(this);
    }

    [[nodiscard]] bool escaped() const { return _escaped; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool escape =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
        if (!escape && event->type() != QEvent::Close)
            return false;
        // Returning true keeps the event from the box, and ignoring it tells the sender that the
        // close was refused.
        if (!_dismissible) {
            event->ignore();
            return true;
        }
        // Once set, the flag stays set. A plain close does not set it, as it is recognised later
        // by the missing button.
        _escaped = _escaped || escape;
        return false;
    }

private:
    bool _dismissible;
    bool _escaped = false;
};

// Opens the box without a nested event loop and answers the button pressed:
// `accept` true, `reject` false, none when dismissed (Escape, or closed: a
// close finishes the box with no button pressed) or gone. The answer is
// read as the box finishes, before it deletes itself.
QCoro::Task<std::optional<bool>> answerOf(QPointer<QMessageBox> box, QAbstractButton *accept,
                                          QAbstractButton *reject, bool dismissible)
{
    if (!box)
        co_return std::nullopt;
    QMessageBox *open = box.data();
    const DismissWatch *watch = new DismissWatch(open, dismissible);
    // Connected before the box opens, so the finish cannot be missed. The raw pointer is valid
    // inside the callback because the box itself is emitting the signal.
    auto finished = ui::awaitAnswer(open, &QDialog::finished, [open, watch, accept, reject](int) {
        QAbstractButton *pressed = open->clickedButton();
        std::optional<bool> answer;
        // Escape must be tested before the buttons: the box reports it as a press of its escape
        // button, so with a cancel button it would otherwise answer false instead of none.
        if (watch->escaped() || !pressed)
            return answer;
        if (pressed == accept)
            answer = true;
        else if (reject && pressed == reject)
            answer = false;
        // Still none here when the button pressed is neither `accept` nor `reject`.
        return answer;
    });
    open->open();
    const std::optional<std::optional<bool>> answer = co_await std::move(finished);
    // The outer optional is empty when no answer came at all; that and an empty answer both become
    // none.
    co_return answer.value_or(std::nullopt);
}

// Listens to the desktop window for exactly as long as it lives: the constructor registers it and
// the destructor must take it off again, or the window would keep a dangling listener.
class ChannelWindow final : public StartupWindow, public WindowListener
{
public:
    explicit ChannelWindow(std::function<void()> onExitRequest)
        : _onExitRequest(std::move(onExitRequest))
    {
        desktopWindow().addListener(this);
    }
    ~ChannelWindow() override { desktopWindow().removeListener(this); }

    QCoro::Task<> init(int version, WindowProps props) override
    {
        DesktopWindow &window = desktopWindow();
        co_await window.ensureInitialized();
        co_await window.setPreventClose(true);
        // Version 10 still gets the normal title bar; 11 is the first with a hidden one.
        const TitleBarStyle titleBarStyle = version > 10 ? TitleBarStyle::hidden : TitleBarStyle::normal;
        co_await window.setTitleBarStyle(titleBarStyle);
        // Both sides must be positive: a saved size of 800 x 0 is skipped as a whole and the
        // window keeps the size it has.
        if (props.width > 0 && props.height > 0)
            co_await window.setBounds(std::nullopt, QSizeF(props.width, props.height));
        co_await window.setMinimumSize();
    }
    QCoro::Task<> show() override
    {
        co_await desktopWindow().show();
        co_await desktopWindow().focus();
    }
    QCoro::Task<> hide() override { co_await desktopWindow().hide(); }

    QCoro::Task<> showInitFailure(std::function<void()> onTerminate) override
    {
        // Replaces the callback given to the constructor, and does so before the window calls, so
        // an exit request already reaches `onTerminate` even if one of them throws.
        _onExitRequest = std::move(onTerminate);
        try {
            DesktopWindow &window = desktopWindow();
            co_await window.ensureInitialized();
            co_await window.setPreventClose(true);
            co_await window.setTitleBarStyle(TitleBarStyle::normal);
            const bool visible = co_await window.isVisible();
            // A window already on screen keeps its size and place; only a hidden one is sized,
            // aligned, shown and focused.
            if (!visible) {
                co_await window.setBounds(std::nullopt, QSizeF(680.0, 580.0));
                co_await window.setAlignment();
                co_await window.show();
                co_await window.focus();
            }
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("show init failure window failed ") + compactError(e),
                              LogLevel::warning);
        }
    }

    void onWindowClose() override { requestExit(); }
    void onWindowShouldTerminate() override { requestExit(); }

private:
    void requestExit()
    {
        // An empty callback makes the request do nothing.
        if (_onExitRequest)
            _onExitRequest();
    }

    std::function<void()> _onExitRequest;
};

// Replaces the window's content with `content`.
void setContent(QWidget &window, QWidget *content)
{
    // A widget holds one layout at a time, and a new one is not installed while the old is there,
    // so this must come first.
    delete window.layout();
    for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Dialogs parented to the window are windows themselves and stay, as does `content` if it
        // already is a child. Deletion is deferred, so a child whose own handler led here stays
        // valid until that handler has returned.
        if (!child->isWindow() && child != content)
            child->deleteLater();
    }
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace interim_forms_detail

using namespace interim_forms_detail;

MessageBoxDialogs::MessageBoxDialogs(QWidget *parent)
    : _parent(parent)
{
}

void MessageBoxDialogs::showNotifier(const QString &text, MessageLevel level,
                                     std::optional<MessageActionState> actionState)
{
    // The log keeps what each notice said, also after its box is closed.
    const LogLevel logged = level == MessageLevel::error ? LogLevel::warning : LogLevel::info;
    // Logged before the parent check, so a notice is recorded even when there is no window to show
    // it on.
    commonPrint().log(QStringLiteral("notice: ") + text, logged);
    if (!_parent)
        return;
    QMessageBox *box = plainBox(_parent, currentAppLocalizations().tip(), text);
    box->setIcon(iconOf(level));
    box->setModal(false);
    box->setStandardButtons(QMessageBox::Ok);
    if (actionState && actionState->action) {
        QPushButton *button = box->addButton(actionState->actionText, QMessageBox::ActionRole);
        // The action is copied into the connection because `actionState` is gone once this method
        // returns, while the box stays open.
        QObject::connect(button, &QPushButton::clicked, box, [action = actionState->action] { action(); });
    }
    box->show();
}

QCoro::Task<std::optional<bool>> MessageBoxDialogs::showMessage(MessageDialog dialog)
{
    if (!_parent)
        co_return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<QMessageBox> box = plainBox(_parent, dialog.title.value_or(texts.tip()), dialog.text);
    QAbstractButton *confirm = box->addButton(dialog.confirmText.value_or(texts.confirm()), QMessageBox::AcceptRole);
    QAbstractButton *cancel = nullptr;
    // Without a cancel button `cancel` stays null, and the answer can only be true or none.
    if (dialog.cancelable)
        cancel = box->addButton(dialog.cancelText.value_or(texts.cancel()), QMessageBox::RejectRole);
    // Takes away the visible close button; `answerOf` gets the same flag and blocks Escape and
    // outside closes as well.
    if (!dialog.dismissible)
        box->setWindowFlag(Qt::WindowCloseButtonHint, false);
    const std::optional<bool> answer = co_await answerOf(box, confirm, cancel, dialog.dismissible);
    co_return answer;
}

void MessageBoxDialogs::showFailureList(const QList<UpdatingMessage> &failures)
{
    if (!_parent)
        return;
    QStringList lines;
    for (const UpdatingMessage &failure : failures)
        lines.append(currentAppLocalizations().failedItem(failure.label, failure.message));
    QMessageBox *box = plainBox(_parent, currentAppLocalizations().tip(), lines.join(u'\n'));
    box->setModal(false);
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
}

MessageBoxDisclaimer::MessageBoxDisclaimer(QWidget *parent)
    : _parent(parent)
{
}

QCoro::Task<bool> MessageBoxDisclaimer::requestConsent()
{
    // With no window to ask over, consent counts as refused.
    if (!_parent)
        co_return false;
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<QMessageBox> box = plainBox(_parent, texts.disclaimer(), texts.disclaimerDesc());
    QAbstractButton *agree = box->addButton(texts.agree(), QMessageBox::AcceptRole);
    QAbstractButton *exit = box->addButton(texts.exit(), QMessageBox::RejectRole);
    // Leaving the disclaimer in any other way than "Agree" is a refusal.
    const std::optional<bool> answer = co_await answerOf(box, agree, exit, true);
    // Comparing the optional itself makes none and false both come out as false.
    co_return answer == true;
}

std::shared_ptr<StartupWindow> makeChannelWindow(std::function<void()> onExitRequest)
{
    return std::make_shared<ChannelWindow>(std::move(onExitRequest));
}

void setRootContent(QWidget &window, QWidget *content)
{
    setContent(window, content);
}
