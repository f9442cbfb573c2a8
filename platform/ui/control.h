#pragma once

// The base of everything the user presses: buttons, chips, rows, cards.
//
// A Control tracks hover, press and keyboard focus, activates on a click
// (press and release inside) and on Enter, Return or Space while focused,
// carries an accessible name, and reports `clicked`. Subclasses paint from
// `state()` and the look; a state change repaints. `ElasticPress` (the
// swell under the pointer) is an option, on by default for buttons.
//
//   class Chip final : public ui::Control
//   {
//   public:
//       Chip(QWidget *parent) : Control(parent) { setElastic(true); }
//   protected:
//       void paintEvent(QPaintEvent *) override
//       {
//           QPainter p(this);
//           const auto fill = state().pressed ? look().color(&colour::ColorScheme::secondaryContainer)
//                                             : look().color(&colour::ColorScheme::surfaceContainerLow);
//           ...
//       }
//   };
//   connect(chip, &ui::Control::clicked, context, [] { ... });

#include "platform/ui/view.h"

namespace ui {

class ElasticPress;

struct ControlState
{
    bool hovered = false;
    bool pressed = false;
    // Focused by the keyboard (Tab, arrows), not by a click.
    bool focusVisible = false;
    bool focused = false;
    bool disabled = false;

    friend bool operator==(const ControlState &, const ControlState &) = default;
};

class Control : public View
{
    Q_OBJECT

public:
    explicit Control(QWidget *parent = nullptr);
    ~Control() override;

    [[nodiscard]] const ControlState &state() const { return _state; }

    void setAccessibleLabel(const QString &name);
    // Swell under the pointer (ElasticPress); off by default.
    void setElastic(bool elastic);
    [[nodiscard]] bool isElastic() const { return _elastic != nullptr; }
    [[nodiscard]] ElasticPress *elasticPress() const { return _elastic; }

    // Activates as a click does (when enabled).
    void click();

signals:
    void clicked();
    void stateChanged();

protected:
    // A subclass may handle the activation itself instead of (or before)
    // emitting `clicked`; the default emits it.
    virtual void activate();

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setState(ControlState state);

    ControlState _state;
    bool _keyPressed = false;
    ElasticPress *_elastic = nullptr;
};

} // namespace ui
