#pragma once

// The stock transitions of the kit, all painted on snapshots.
//
// Switchers hold one child with an identity: its type and a key the caller
// gives. A child of the same identity takes the old one's place at once;
// another identity runs the box's transition: the outgoing child, grabbed
// once, is painted backwards on the out curve while the incoming child, laid
// out and grabbed, is painted on the in curve; the live child shows at the
// end. A switch during a run starts from what is painted at that moment.
//
//   FadeBox (300 ms, opacity)             FadeThroughBox (300 ms, fade through)
//   FadeScaleBox (300 ms, opacity, scale) FadeRotationScaleBox (300 ms, scale, opacity, turn)
//
// FadeBox and FadeThroughBox switch at once while motion is reduced; the
// two scale boxes keep their 300 ms.
//
// Enter boxes play once per box, on its first show (FadeScaleEnterBox,
// FadeSlideEnterBox); a new child later does not replay them, and while
// motion is reduced, or while the box's page is still arriving, they show the
// child at once.

#include "platform/ui/motion/curves.h"
#include "platform/ui/controls/view.h"

#include <QPixmap>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <typeindex>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

// How a child is painted at a point of its transition.
struct ChildPaint
{
    double opacity = 1;
    double scale = 1;
    double turns = 0;
    QPointF offset;
};

class Switcher : public ui::View
{
public:
    ~Switcher() override;

    // Takes `child`. Its identity is its type and `key`.
    void setChild(QWidget *child, const QString &key = {});
    [[nodiscard]] QWidget *child() const { return _child; }
    // True while a transition is painted.
    [[nodiscard]] bool isSwitching() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    struct Kind
    {
        std::chrono::milliseconds duration{300};
        // Zero length while motion is reduced.
        bool followsReduceMotion = true;
        ui::Curve inCurve;
        ui::Curve outCurve;
        Qt::Alignment alignment = Qt::AlignCenter;
        // `t` is the child's eased value: 0 to 1 for the incoming child, 1 to
        // 0 for the outgoing one.
        std::function<ChildPaint(double t, bool incoming)> paint;
    };

    Switcher(Kind kind, QWidget *parent);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Identity
    {
        std::type_index type;
        QString key;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    [[nodiscard]] QRect childRect(QWidget *child) const;
    void finish();

    Kind _kind;
    QPointer<QWidget> _child;
    std::optional<Identity> _identity;
    QPixmap _outgoing;
    QRect _outgoingRect;
    QPixmap _incoming;
    std::unique_ptr<ui::AnimationController> _inController;
    std::unique_ptr<ui::AnimationController> _outController;
    std::unique_ptr<ui::CurvedAnimation> _in;
    std::unique_ptr<ui::CurvedAnimation> _out;
};

class FadeBox final : public Switcher
{
public:
    explicit FadeBox(QWidget *parent = nullptr, Qt::Alignment alignment = Qt::AlignCenter);
};

class FadeThroughBox final : public Switcher
{
public:
    explicit FadeThroughBox(QWidget *parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
};

class FadeScaleBox final : public Switcher
{
public:
    explicit FadeScaleBox(QWidget *parent = nullptr);
};

class FadeRotationScaleBox final : public Switcher
{
public:
    explicit FadeRotationScaleBox(QWidget *parent = nullptr);
};

class EnterBox : public ui::View
{
public:
    ~EnterBox() override;

    // Takes `child`, laid out to fill the box; replaces the one before
    // without replaying the entrance.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] bool hasStarted() const { return _started; }
    [[nodiscard]] bool isEntering() const;
    [[nodiscard]] const ui::AnimationController &controller() const { return *_controller; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    EnterBox(std::chrono::milliseconds duration, QWidget *parent);

    // How the child is painted at the controller's value `t`.
    [[nodiscard]] virtual ChildPaint paintAt(double t) const = 0;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void finish();

    QPointer<QWidget> _child;
    QPixmap _snapshot;
    bool _started = false;
    std::unique_ptr<ui::AnimationController> _controller;
};

class FadeScaleEnterBox final : public EnterBox
{
public:
    explicit FadeScaleEnterBox(QWidget *parent = nullptr);

protected:
    [[nodiscard]] ChildPaint paintAt(double t) const override;
};

class FadeSlideEnterBox final : public EnterBox
{
public:
    // `offset` pixels from the left (horizontal) or below (vertical).
    FadeSlideEnterBox(std::chrono::milliseconds delay, double offset, Qt::Orientation axis = Qt::Horizontal,
                      QWidget *parent = nullptr);

    // The picture of such a box `elapsed` after its start, for content that
    // is painted rather than boxed (the cells of a painted list); at rest
    // from `delay` + 300 ms on.
    [[nodiscard]] static ChildPaint paintAfter(std::chrono::microseconds elapsed, std::chrono::milliseconds delay,
                                               double offset, Qt::Orientation axis = Qt::Horizontal);

protected:
    [[nodiscard]] ChildPaint paintAt(double t) const override;

private:
    ui::Curve _animation;
    double _offset;
    Qt::Orientation _axis;
};

// Paints `pixmap` into `target` as `look` says: opacity, scale and turn
// about the centre of `target`, then moved by the offset.
void paintChildSnapshot(QPainter &painter, const QPixmap &pixmap, const QRectF &target, const ChildPaint &look);
