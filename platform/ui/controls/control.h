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

#include "platform/ui/controls/view.h"
#include "platform/ui/controls/widget_states.h"

#include <memory>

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

    // Activates as a click does (when enabled and active).
    void click();

    // An inactive control takes no press, no hover and no focus and reports
    // itself disabled, while its children stay enabled (a read-only card
    // keeps its buttons).
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return _active; }
    // The focus policy while active (strong focus unless set).
    void setActiveFocusPolicy(Qt::FocusPolicy policy);

    // The shared states: hovered, focused (by the keyboard), pressed and
    // disabled follow the control; selected is the owner's. Null restores a
    // controller of the control's own.
    void setStatesController(std::shared_ptr<WidgetStatesController> states);
    [[nodiscard]] const std::shared_ptr<WidgetStatesController> &statesController() const { return _states; }
    [[nodiscard]] WidgetStates widgetStates() const { return _states->value(); }

signals:
    void clicked();
    void stateChanged();

protected:
    // A subclass may handle the activation itself instead of (or before)
    // emitting `clicked`; the default emits it.
    virtual void activate();
    // The states controller changed (by the control or by another holder).
    virtual void widgetStatesChanged() {}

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
    void syncStates();

    ControlState _state;
    std::shared_ptr<WidgetStatesController> _states;
    QMetaObject::Connection _statesLink;
    bool _active = true;
    Qt::FocusPolicy _activeFocusPolicy = Qt::StrongFocus;
    bool _keyPressed = false;
    ElasticPress *_elastic = nullptr;
};

} // namespace ui
