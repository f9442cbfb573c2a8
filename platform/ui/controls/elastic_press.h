#pragma once

// Press feedback without ink: while a pointer presses a control, the
// control swells and follows the pull of the pointer, on springs; on release
// it settles back. Paint-only: the control is rendered to a pixmap while it
// is transformed and that pixmap is painted through the transform, so
// nothing is laid out again and no widget is added. The transform is clipped
// to the control's own rectangle (a widget paints nowhere else), so a control
// that should swell visibly paints its shape inset; child widgets of the
// control are not transformed (the kit's controls paint themselves).
//
// The press never consumes a pointer: the control's own handling runs as
// usual.

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QTransform>

#include <memory>

class QWidget;

namespace ui {

class FrameTicker;
class Spring;

// The transform of a box of `size` at `lift` (0 at rest, 1 fully swollen)
// and `pull` (pixels): scaled about its centre, by up to 16 pixels along its
// longest side but at most 25 %, stretched along a pull by half the pulled
// share of its size, then moved by the pull.
[[nodiscard]] QTransform pressTransform(QSizeF size, double lift, QPointF pull);

class ElasticPress final : public QObject
{
public:
    // `frames` null: the frame ticker above the control at the first press.
    explicit ElasticPress(QWidget *control, FrameTicker *frames = nullptr);
    ~ElasticPress() override;

    // A disabled press shows no motion; the pointer still reaches the control.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return _enabled; }

    [[nodiscard]] bool isPressed() const { return _pressed; }
    [[nodiscard]] double lift() const;
    [[nodiscard]] QPointF pull() const;
    // True while the control is painted through a transform.
    [[nodiscard]] bool isTransformed() const;
    [[nodiscard]] QTransform transform() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureSprings();
    void press(QPointF at);
    void move(QPointF at);
    void release();
    void motionChanged();
    void renderSnapshot();
    bool paintTransformed();

    QWidget *_control;
    FrameTicker *_frames;
    std::unique_ptr<Spring> _lift;
    std::unique_ptr<Spring> _pullX;
    std::unique_ptr<Spring> _pullY;
    bool _enabled = true;
    bool _pressed = false;
    QPointF _origin;
    QPixmap _snapshot;
    bool _snapshotFresh = false;
    bool _rendering = false;
    bool _refreshQueued = false;
};

} // namespace ui
