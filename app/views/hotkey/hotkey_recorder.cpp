/*
 * Captures a key combination in a dialog. An event filter on the application turns key events into
 * usages and feeds them to HotKeyRecorderState; when that reports a change, refresh() rebuilds the
 * content and pushes it to the capture box, the status texts and the Save button. The dialog
 * closes through popDialog: with the new binding, with one that names just the action, or with no
 * value for Cancel and a lone Escape. The recording callback gets true after the first show and
 * false after stop(), both from post-frame callbacks.
 */
#include "app/views/hotkey/hotkey_recorder.h"

#include "app/common/input/physical_keys.h"
#include "app/l10n/l10n.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/key_capture_box.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QApplication>
#include <QKeyEvent>

using colour::ColorScheme;

namespace {

// The status line in one colour role of the look.
RowText *statusText(colour::Argb ColorScheme::*role)
{
    // The role is a member pointer read when the style callback runs, so the colour comes from the
    // theme passed in. The text stays hidden until refresh() has a matching status.
    auto *text = new RowText(
        {}, [role](const ui::ThemeContext &theme) {
            return theme.textTheme.bodyMedium.withColor(ui::toQColor(theme.colorScheme.*role));
        });
    text->hide();
    return text;
}

// The physical key of `event`: its scan code where the platform gives one,
// else the usage of its Qt key (the offscreen platform gives no scan code).
std::optional<quint32> usageOf(const QKeyEvent &event)
{
    if (const std::optional<quint32> usage = hidUsageOfScanCode(event.nativeScanCode()))
        return usage;
    if (const std::optional<quint32> usage = usageOfModifierQtKey(event.key()))
        return usage;
    // Of the event's modifiers just the keypad flag is passed on. It tells the keypad's 5 from the
    // one in the top row, which share a Qt key, while flags such as Control or Shift are masked
    // out.
    return usageOfQtKey(QKeyCombination(event.modifiers() & Qt::KeypadModifier, Qt::Key(event.key())));
}

// The capture box over the status line. Its height follows the status
// line's as that runs, and it tells the dialog frame each new height.
class RecorderBody final : public ui::View
{
public:
    RecorderBody(QWidget *box, QWidget *status)
        : _box(box)
        , _status(status)
    {
        _box->setParent(this);
        _status->setParent(this);
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _box->heightForWidth(width) + _status->heightForWidth(width);
    }
    [[nodiscard]] QSize sizeHint() const override { return {_box->sizeHint().width(), heightForWidth(width())}; }

protected:
    bool event(QEvent *event) override
    {
        // Qt posts LayoutRequest here when a visible child calls updateGeometry(), as this widget
        // has no layout. The children are placed directly because no resize event comes while this
        // widget's own size stays the same.
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return View::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        const int boxHeight = _box->heightForWidth(width());
        _box->setGeometry(0, 0, width(), boxHeight);
        _status->setGeometry(0, boxHeight, width(), _status->heightForWidth(width()));
    }

    QWidget *_box;
    QWidget *_status;
};

} // namespace

HotKeyRecorder::HotKeyRecorder(HotKeyAction binding, QList<HotKeyAction> bindings,
                               std::function<void(bool)> setRecording, ShortcutLabels labels, QWidget *parent)
    : CommonDialog(parent)
    , _state(std::move(binding))
    , _bindings(std::move(bindings))
    , _labels(labels)
    , _setRecording(std::move(setRecording))
    , _box(new KeyCaptureBox)
    , _statusBox(new AnimatedSizeBox)
    , _needsModifier(statusText(&ColorScheme::error))
    , _conflict(statusText(&ColorScheme::tertiary))
    , _status(new dialogparts::Column({_needsModifier, _conflict}, 0))
{
    KitAccessibility::setRole(this, QAccessible::Dialog);
    const AppLocalizations &texts = currentAppLocalizations();
    _status->setPadding(QMargins(4, 8, 4, 0));
    _statusBox->setChild(_status);
    setContent(new RecorderBody(_box, _statusBox));
    setInitialFocus(_box);

    std::vector<QWidget *> actions;
    // Remove is offered only while the list binds this action to a key, the same test content()
    // uses for canRemove.
    for (const HotKeyAction &entry : _bindings) {
        if (entry.action == _state.binding().action && entry.key) {
            _remove = dialogparts::textButton(texts.remove(), [this] {
                popDialog(this, HotKeyAction{.action = _state.binding().action});
            });
            actions.push_back(_remove);
        }
    }
    _cancel = dialogparts::textButton(texts.cancel(), [this] { popDialog(this); });
    _save = dialogparts::textButton(texts.save(), {});
    actions.push_back(_cancel);
    actions.push_back(_save);
    setActions(actions);

    // Installed on the application so that keys are seen whichever widget has the focus. refresh()
    // comes last, as it writes to the widgets made above.
    qApp->installEventFilter(this);
    refresh();
}

HotKeyRecorder::~HotKeyRecorder()
{
    stop();
}

void HotKeyRecorder::stop()
{
    // The exchange turns a repeated call, such as the destructor's after an earlier stop, into a
    // no-op, so false is sent at most once.
    if (std::exchange(_stopped, true))
        return;
    qApp->removeEventFilter(this);
    if (!_setRecording)
        return;
    // The flag outlives the dialog: the callback holds what it writes to.
    ui::FrameTicker::of(this).addPostFrameCallback([set = _setRecording] { set(false); });
}

void HotKeyRecorder::showEvent(QShowEvent *event)
{
    CommonDialog::showEvent(event);
    _box->setFocus(Qt::OtherFocusReason);
    // The box takes the focus on each show, but the recording callback is scheduled for the first
    // one alone.
    if (std::exchange(_started, true))
        return;
    ui::FrameTicker::of(this).addPostFrameCallback(
        [this] {
            // Checked again when the callback runs, as the dialog may have been stopped or hidden
            // since it was scheduled, and recording must not be switched on after that.
            if (!_stopped && isVisible() && _setRecording)
                _setRecording(true);
        },
        this);
}

bool HotKeyRecorder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key event reaches the window before its focus widget, and goes
        // on to the parents of a widget that leaves it: read it once, at
        // the focus widget.
        if (!_stopped && watched->isWidgetType() &&
            (watched == QApplication::focusWidget() || !QApplication::focusWidget()))
            keyEvent(*static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        // Keys let go while another window is active send no release here and would otherwise go
        // on counting as held.
        _state.clearHeld();
        break;
    default:
        break;
    }
    return CommonDialog::eventFilter(watched, event);
}

void HotKeyRecorder::keyEvent(const QKeyEvent &event)
{
    const std::optional<quint32> usage = usageOf(event);
    if (!usage)
        return;
    const HotKeyRecorderState::Outcome outcome =
        event.type() == QEvent::KeyPress ? _state.keyDown(*usage) : _state.keyUp(*usage);
    if (outcome == HotKeyRecorderState::Outcome::close) {
        popDialog(this);
        return;
    }
    if (outcome == HotKeyRecorderState::Outcome::changed)
        refresh();
}

void HotKeyRecorder::refresh()
{
    const HotKeyRecorderContent content = _state.content(_bindings, _labels);
    // The title is empty until the first refresh has set it, so that call goes through even if the
    // content equals the default.
    if (content == _content && !title().isEmpty())
        return;
    _content = content;
    setTitle(_content.title);
    setAccessibleName(_content.title);
    _box->setContent({.prompt = currentAppLocalizations().pressKeyboard(),
                      .caps = {.parts = _content.caps,
                               .error = _content.invalid,
                               .ghost = _content.box == HotKeyBoxKind::held,
                               .accessibleText = _content.boxText},
                      .error = _content.invalid});
    _needsModifier->setText(_content.statusKind == HotKeyStatusKind::needsModifier ? _content.status : QString());
    _needsModifier->setVisible(_content.statusKind == HotKeyStatusKind::needsModifier);
    _conflict->setText(_content.statusKind == HotKeyStatusKind::conflict ? _content.status : QString());
    _conflict->setVisible(_content.statusKind == HotKeyStatusKind::conflict);
    _status->updateGeometry();
    if (_content.canSave) {
        // pending() is read when Save is pressed, not when the handler is set.
        _save->setOnPressed([this] { popDialog(this, _state.pending()); });
    } else {
        _save->setOnPressed({});
    }
}
