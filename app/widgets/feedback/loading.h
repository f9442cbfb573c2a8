#pragma once

// The kit's busy indicators.
//
// CommonCircleLoading is the one busy indicator: a filled shape that turns
// once every 4666 ms and, in springy steps of at least 650 ms, morphs
// through a cycle of seven expressive shapes, each step adding a quarter
// turn that follows the spring. It measures min(48, width, height) and
// centres itself in its slot; without a colour it paints in primary.
//
//   auto *busy = new CommonCircleLoading(row);                    // primary
//   busy->setContent({.color = look().color(&colour::ColorScheme::onPrimary)});
//
// LinearProgressBar is the loading line: a pill of primary on a track,
// filled to a share (determinate) or running a bar along it (indeterminate,
// on the frame ticker while shown; a still bar while motion is reduced).

#include "app/widgets/style/feedback_style.h"
#include "platform/ui/shapes/morph.h"
#include "platform/ui/shapes/shape_set.h"
#include "platform/ui/motion/spring.h"
#include "platform/ui/controls/view.h"

#include <QColor>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class QPainter;

namespace ui {
class AnimationController;
class Ticker;
} // namespace ui

enum class LoadingIndicatorM3EVariant { defaultStyle };

struct CommonCircleLoadingContent
{
    LoadingIndicatorM3EVariant variant = LoadingIndicatorM3EVariant::defaultStyle;
    // None: the look's primary, read at paint time.
    std::optional<QColor> color;
    friend bool operator==(const CommonCircleLoadingContent &, const CommonCircleLoadingContent &) = default;
};

class CommonCircleLoading final : public ui::View
{
public:
    using Content = CommonCircleLoadingContent;

    explicit CommonCircleLoading(QWidget *parent = nullptr, Content content = {});
    ~CommonCircleLoading() override;

    void setContent(const Content &content);
    [[nodiscard]] const Content &content() const { return _content; }

    // The shapes of the cycle and the morphs from each to the next (the
    // last back to the first), made once per process.
    [[nodiscard]] static const std::array<shapes::Form, defaultLoading.shapeCount> &shapeSequence();
    [[nodiscard]] static const std::array<shapes::Morph, defaultLoading.shapeCount> &morphs();
    // The morph spring: mass 1, stiffness 200, damping ratio 0.6.
    [[nodiscard]] static ui::SpringDescription spring();

    // The side of the indicator in a slot of `size`.
    [[nodiscard]] static double sideIn(QSizeF size);
    [[nodiscard]] QRectF indicatorRect() const;

    // Draws the picture of step `shapeIndex` at `progress`, turned by `angle`
    // degrees, as a square of `box` (painted lists draw their spinners with
    // it from one shared clock).
    static void paintFrame(QPainter &painter, const QRectF &box, int shapeIndex, double progress, double angle,
                           const QColor &colour);

    // The picture's state: the step (the morph from shape `shapeIndex()`),
    // the spring's value and its clamped progress, the step offset and the
    // rotation controller's value; the turn in degrees follows from them.
    [[nodiscard]] int shapeIndex() const { return _shapeIndex; }
    [[nodiscard]] double morphValue() const { return _morphValue; }
    [[nodiscard]] double progress() const;
    [[nodiscard]] double rotationOffset() const { return _rotationOffset; }
    [[nodiscard]] double rotationValue() const;
    [[nodiscard]] double angle() const;
    // Steps completed since the indicator was first shown.
    [[nodiscard]] int steps() const { return _steps; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void startStep();
    void springTick(std::chrono::microseconds elapsed);
    void stepSettled();
    void advance();
    void setMuted(bool muted);

    Content _content;
    ui::SpringSimulation _spring;
    std::unique_ptr<ui::Ticker> _morphTicker;
    std::unique_ptr<ui::AnimationController> _rotation;
    double _morphValue = 0;
    int _shapeIndex = 0;
    double _rotationOffset = 90;
    int _steps = 0;
    std::chrono::microseconds _stepStart{0};
    bool _started = false;
};

struct LinearProgressContent
{
    // The share filled, clamped to 0..1; none runs the indeterminate bar.
    std::optional<double> value;
    // None: primary, on the secondary container.
    std::optional<QColor> color;
    std::optional<QColor> trackColor;
    double height = 4;
    friend bool operator==(const LinearProgressContent &, const LinearProgressContent &) = default;
};

class LinearProgressBar final : public ui::View
{
public:
    explicit LinearProgressBar(QWidget *parent = nullptr, LinearProgressContent content = {});
    ~LinearProgressBar() override;

    void setContent(const LinearProgressContent &content);
    [[nodiscard]] const LinearProgressContent &content() const { return _content; }

    // Where the bar lies, as shares 0..1 of the track: from `first` to
    // `second`.
    [[nodiscard]] std::pair<double, double> barSpan() const;
    // True while the indeterminate bar asks for frames.
    [[nodiscard]] bool isRunning() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRunning();

    LinearProgressContent _content;
    std::unique_ptr<ui::Ticker> _ticker;
    double _phase = 0;
};
