#pragma once

// The kit's painted slider: continuous, or stepped into `divisions` equal
// steps. By default it draws the newer Material look: a handle thumb (a
// vertical pill that narrows while pressed), a track split into an active
// and an inactive part with a gap either side of the thumb, round tick marks
// at the steps and an overlay of the interaction state. The track and thumb
// painters can be replaced (the palette's gradient track and colour thumb).
//
//   auto *slider = new Slider;
//   slider->setRange(0.8, 1.4);
//   slider->setDivisions(6);
//   slider->onChanged([](double scale) { themeAction->setTextScale(scale); });
//
// It takes its horizontal drags itself: a drag on it never drags the page
// back. Right to left, the values grow towards the left.

#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"
#include "platform/ui/controls/widget_states.h"

#include <QColor>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

// The application's slider theme, its colours read from a scheme once.
struct SliderDefaultsM3
{
    explicit SliderDefaultsM3(const colour::ColorScheme &scheme, double trackHeight = 16);

    double trackHeight;
    double tickMarkRadius = 2;
    QColor thumbColor;
    QColor disabledThumbColor;
    QColor activeTrackColor;
    QColor disabledActiveTrackColor;
    QColor inactiveTrackColor;
    QColor disabledInactiveTrackColor;
    QColor secondaryActiveTrackColor;
    QColor activeTickMarkColor;
    QColor inactiveTickMarkColor;
    QColor disabledActiveTickMarkColor;
    QColor disabledInactiveTickMarkColor;
    QColor valueIndicatorColor;
    QColor valueIndicatorTextColor;
    QColor primary;

    // Primary at 10 % while dragged (pressed), at 0.08 while hovered, at 10 %
    // while focused, else transparent: dragged wins over hovered, hovered
    // over focused.
    [[nodiscard]] QColor overlayColor(ui::WidgetStates states) const;
};

class Slider final : public ui::View
{
public:
    // What a painter is given: the track's rectangle (the full length), the
    // thumb's centre, the value as a fraction from the start of the track
    // (left to right, or right to left), and the states.
    struct Frame
    {
        QRectF track;
        QPointF thumb;
        double fraction = 0;
        bool rightToLeft = false;
        int divisions = 0;
        ui::WidgetStates states;
    };
    using Painter = std::function<void(QPainter &, const Frame &, const SliderDefaultsM3 &)>;

    explicit Slider(QWidget *parent = nullptr);
    ~Slider() override;

    void setRange(double min, double max);
    [[nodiscard]] double minimum() const { return _min; }
    [[nodiscard]] double maximum() const { return _max; }
    // 0: continuous.
    void setDivisions(int divisions);
    [[nodiscard]] int divisions() const { return _divisions; }
    // Clamped to the range and snapped to a step; no callback.
    void setValue(double value);
    [[nodiscard]] double value() const { return _value; }
    // Called with each new value the user makes, while dragging too.
    void onChanged(std::function<void(double)> fn) { _onChanged = std::move(fn); }
    void onChangeEnd(std::function<void(double)> fn) { _onChangeEnd = std::move(fn); }
    // A value the user sets without a drag (through an assistive
    // technology): clamped and snapped as setValue, then told through both
    // callbacks as a key press is.
    void setValueByUser(double value);
    // The text of a value. A stepped slider with one shows it in a bubble
    // above the thumb while the user drags.
    void setValueLabel(std::function<QString(double)> label);
    // The bubble while it shows; null otherwise.
    [[nodiscard]] QWidget *valueIndicator() const { return _indicator; }

    // The theme; the look's scheme at track height 16 when none is given.
    void setTheme(std::optional<SliderDefaultsM3> theme);
    [[nodiscard]] SliderDefaultsM3 theme() const;

    void setTrackPainter(Painter painter);
    void setThumbPainter(Painter painter);
    static void paintGappedTrack(QPainter &painter, const Frame &frame, const SliderDefaultsM3 &theme);
    static void paintHandleThumb(QPainter &painter, const Frame &frame, const SliderDefaultsM3 &theme);

    [[nodiscard]] ui::WidgetStates states() const;
    [[nodiscard]] Frame frame() const;
    // One keyboard step: a division, else a hundredth of the range.
    [[nodiscard]] double step() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] double normalised(double value) const;
    [[nodiscard]] QRectF trackRect() const;
    void userSet(double value);
    void setFromX(double x);
    void syncIndicator();

    double _min = 0;
    double _max = 1;
    int _divisions = 0;
    double _value = 0;
    bool _hovered = false;
    bool _dragging = false;
    std::optional<SliderDefaultsM3> _theme;
    Painter _trackPainter;
    Painter _thumbPainter;
    std::function<void(double)> _onChanged;
    std::function<void(double)> _onChangeEnd;
    std::function<QString(double)> _valueLabel;
    QPointer<QWidget> _indicator;
};
