#pragma once

// The dialog that records an action's key combination. While open it reads
// the application's key events (the keyboard stream: the physical key of
// each event) into its recorder state, and its capture box holds the focus
// and swallows every key, so only a lone Escape closes it. It tells
// `setRecording` true after its first frame and false the frame after it
// closes: the hot-key manager keeps no grab meanwhile, so the keys reach
// the window.
//
// It answers the binding to save: the pending one on Save, one without key
// and modifiers on Remove; none on Cancel, Escape or a tap outside.

#include "app/views/hotkey/hotkey_content.h"
#include "app/widgets/dialogs/dialog.h"

#include <functional>

class AnimatedSizeBox;
class Button;
class KeyCaptureBox;
class QKeyEvent;
class RowText;
namespace dialogparts {
class Column;
} // namespace dialogparts

class HotKeyRecorder final : public CommonDialog
{
public:
    HotKeyRecorder(HotKeyAction binding, QList<HotKeyAction> bindings, std::function<void(bool)> setRecording,
                   ShortcutLabels labels = ShortcutLabels(), QWidget *parent = nullptr);
    ~HotKeyRecorder() override;

    [[nodiscard]] const HotKeyRecorderContent &content() const { return _content; }
    [[nodiscard]] const HotKeyRecorderState &state() const { return _state; }
    [[nodiscard]] KeyCaptureBox *captureBox() const { return _box; }
    [[nodiscard]] AnimatedSizeBox *statusBox() const { return _statusBox; }
    [[nodiscard]] Button *removeButton() const { return _remove; }
    [[nodiscard]] Button *cancelButton() const { return _cancel; }
    [[nodiscard]] Button *saveButton() const { return _save; }

    // Removes the key stream and lets the recording flag fall after the
    // next frame; the close does it, and again is nothing.
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void keyEvent(const QKeyEvent &event);
    void refresh();

    HotKeyRecorderState _state;
    QList<HotKeyAction> _bindings;
    ShortcutLabels _labels;
    std::function<void(bool)> _setRecording;
    HotKeyRecorderContent _content;
    KeyCaptureBox *_box;
    AnimatedSizeBox *_statusBox;
    RowText *_needsModifier;
    RowText *_conflict;
    dialogparts::Column *_status;
    Button *_remove = nullptr;
    Button *_cancel;
    Button *_save;
    bool _started = false;
    bool _stopped = false;
};
