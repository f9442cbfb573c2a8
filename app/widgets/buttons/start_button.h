#pragma once

// The start button: starts and stops proxying and shows how long the proxy
// has run. In the navigation dock's trailing slot it is a round floating
// button with the icon alone; elsewhere it is an extended button whose
// run-time label grows out of the icon while the proxy runs, and closes
// (with the last run time on it) when it stops. The icon morphs between
// play and pause, and shows a struck-through signal while suspended.
// Without a profile it is an invisible placeholder that takes no presses.
// It shows the content it is given (start_button_content) and reports a
// press as `onToggle`.

#include "platform/ui/controls/view.h"
#include "app/widgets/buttons/start_button_content.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Button;

namespace ui {
class AnimationController;
} // namespace ui

namespace startbutton {
class Face;
} // namespace startbutton

class StartButton final : public ui::View
{
public:
    explicit StartButton(QWidget *parent = nullptr);
    ~StartButton() override;

    void setContent(const StartButtonContent &content);
    // A press while a profile exists: start or stop.
    std::function<void()> onToggle;

    void handleSwitchStart();

    [[nodiscard]] const StartButtonContent &content() const { return _content; }
    [[nodiscard]] bool isPlaceholder() const { return !_content.hasProfile; }
    [[nodiscard]] bool isDockedForm() const { return _docked; }
    // The expand curve's value: 0 closed, 1 open (it overshoots between).
    [[nodiscard]] double expandValue() const;
    // The label's width now, and the width it moves to.
    [[nodiscard]] double labelWidth() const;
    [[nodiscard]] double targetLabelWidth() const { return _widthTo; }
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] std::optional<qint64> shownRunTime() const { return _shownRunTime; }
    // The play/pause morph: 0 play, 1 pause.
    [[nodiscard]] double morphValue() const;
    // The suspended picture's share of the icon: 0 play/pause, 1 signal.
    [[nodiscard]] double suspendedIconValue() const;
    // The extended form's width now: 56 closed, up to 220 open.
    [[nodiscard]] double extendedWidth() const;
    [[nodiscard]] QWidget *pressTarget() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class startbutton::Face;

    void ensureControllers();
    void followStart(bool started);
    void followRunTime(std::optional<qint64> value);
    void refreshLabelWidth(bool animated);
    [[nodiscard]] double measuredWidth(startbutton::LabelSample sample);
    void refreshForm();
    void relayout();

    StartButtonContent _content;
    bool _docked = false;
    bool _first = true;
    std::optional<qint64> _shownRunTime;
    std::unique_ptr<ui::AnimationController> _expand;
    std::unique_ptr<ui::AnimationController> _width;
    std::unique_ptr<ui::AnimationController> _morph;
    std::unique_ptr<ui::AnimationController> _iconSwitch;
    double _widthFrom = 0;
    double _widthTo = 0;
    std::optional<double> _narrowWidth;
    std::optional<double> _wideWidth;
    std::optional<double> _suspendedWidth;
    startbutton::Face *_face = nullptr;
    Button *_dockedButton = nullptr;
};
