#pragma once

// The editor's magnifier: while a selection handle is dragged, a small
// stadium-shaped lens above the finger shows the caret's line enlarged 1.25
// times. It rises and fades in over 150 ms, follows the drag with a 45 ms
// easing and never climbs above the caret line; a finger below the line
// lowers it by a tenth of the distance. It lives on the window overlay and
// takes no input. The kit's MagnifierController shows and hides it.
//
// Selection handles are a touch gesture, so on a desktop nothing shows the
// loupe yet; the controller is its whole interface.
//
//   MagnifierInfoNotifier info;
//   magnifier.show(editor, info, look().color(&colour::ColorScheme::primary));
//   info.set({.caretRect = caretInWindow, .gesturePosition = fingerInWindow});
//   magnifier.hide();

#include "platform/ui/controls/view.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <chrono>
#include <memory>

namespace ui {
class AnimationController;
}

class MagnifierController;

// In the coordinates of the editor's window.
struct MagnifierInfo
{
    QRectF caretRect;
    QPointF gesturePosition;
    bool operator==(const MagnifierInfo &) const = default;
};

class MagnifierInfoNotifier final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] const MagnifierInfo &value() const { return _value; }
    void set(const MagnifierInfo &info);

signals:
    void changed();

private:
    MagnifierInfo _value;
};

namespace textloupe {

struct Placement
{
    QPointF topLeft;
    // Zero or negative: how far above the lens's focus the caret line lies.
    double focalOffset = 0;
    bool operator==(const Placement &) const = default;
};

[[nodiscard]] Placement place(const MagnifierInfo &info, double screenWidth);

} // namespace textloupe

class TextLoupe final : public ui::View
{
public:
    TextLoupe(QWidget *editor, MagnifierController &controller, MagnifierInfoNotifier &info, QColor borderColor);
    ~TextLoupe() override;

    [[nodiscard]] const textloupe::Placement &placement() const { return _placement; }
    // The lens now, in window coordinates: eased position, risen by the fade.
    [[nodiscard]] QRectF lensRect() const;
    // The fade, eased (0 hidden, 1 shown).
    [[nodiscard]] double shown() const;
    [[nodiscard]] ui::AnimationController &inOut() const { return *_inOut; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    void reposition();
    [[nodiscard]] QPointF easedTopLeft() const;
    void place();

    QPointer<QWidget> _editor;
    QPointer<MagnifierController> _controller;
    QPointer<MagnifierInfoNotifier> _info;
    QColor _border;
    std::unique_ptr<ui::AnimationController> _inOut;
    std::unique_ptr<ui::AnimationController> _move;
    textloupe::Placement _placement;
    QPointF _from;
    QPixmap _crop;
};

class MagnifierController final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // The loupe it shows goes with it.
    ~MagnifierController() override;

    // False once hiding has begun.
    [[nodiscard]] bool shown() const;
    [[nodiscard]] TextLoupe *loupe() const { return _loupe; }
    // Shows the loupe over the window of `editor` (the one shown already,
    // when there is one, fades in again).
    TextLoupe *show(QWidget *editor, MagnifierInfoNotifier &info, QColor borderColor);
    // Plays the loupe's fade backwards, then removes it.
    void hide();
    // A hide under way is called off (the loupe fades in again).
    void cancelHide();

    // The loupe's fade, handed over by the loupe.
    void setAnimation(ui::AnimationController *animation);
    [[nodiscard]] ui::AnimationController *animation() const { return _animation; }

private:
    QPointer<TextLoupe> _loupe;
    ui::AnimationController *_animation = nullptr;
    bool _hiding = false;
};
