#pragma once

// The theme change animation of the root: when the theme or the language
// changes, the window is re-themed in place and a snapshot of the frame as
// it was fades out above it, 200 ms, linear. The snapshot is a stay-on-top
// entry of the window's overlay, put above every other entry (notices and
// ribbon included) at each change; the pointer passes through it.

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <memory>

class QWidget;

namespace ui {
class AnimationController;
}

class ThemeCrossFade final : public QObject
{
public:
    static constexpr std::chrono::milliseconds duration{200};

    // Over `window`, the main window; goes with it.
    explicit ThemeCrossFade(QWidget *window);
    ~ThemeCrossFade() override;

    // Takes a snapshot of the window as it shows now and starts fading it
    // out; a fade still running is replaced by the new one.
    void begin();

    // The fade's progress: 0 shows the old frame, 1 the new one alone.
    [[nodiscard]] ui::AnimationController *progress() const { return _progress; }
    // The entry that paints the snapshot, while a fade runs (tests).
    [[nodiscard]] QWidget *snapshotEntry() const { return _entry; }

private:
    QWidget *_window;
    QPointer<QWidget> _entry;
    QPointer<ui::AnimationController> _progress;
};
