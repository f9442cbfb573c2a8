#pragma once

// The core-status button among the dashboard's app-bar actions: a round
// check on the success colour while connected, "Connecting…" with a small
// loading indicator while connecting (and for 600 ms after connecting
// began), "Disconnected" with a restart arrow on the error colour. It
// shows the core's status it is given (core_status_content); a press asks
// whether to restart the core and reports the answer as `onRestart`; a
// failed restart shows an error notice.

#include "platform/ui/controls/view.h"
#include "app/views/dashboard/core_status_content.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <memory>

class CommonCircleLoading;
class TimerSource;
class Tooltip;

namespace ui {
class AnimationController;
} // namespace ui

namespace corestatusbutton {
class Face;
} // namespace corestatusbutton

class CoreStatusButton final : public ui::View
{
public:
    // The connecting hold runs on `timers`.
    explicit CoreStatusButton(QWidget *parent = nullptr, TimerSource *timers = nullptr);
    ~CoreStatusButton() override;

    // The core's status as it arrives.
    void setContent(CoreStatus status);
    // The restart a confirmed press asks for; true when it took effect.
    std::function<QCoro::Task<bool>()> onRestart;

    // Asks, then restarts the core; nothing while held or connecting.
    QCoro::Task<> _handleConnection();

    [[nodiscard]] const CoreStatusForm &form() const { return _form; }
    [[nodiscard]] bool isHeld() const { return _follower->isHeld(); }
    [[nodiscard]] QWidget *pressTarget() const;
    [[nodiscard]] Tooltip *tooltip() const { return _tooltip; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class corestatusbutton::Face;

    void refresh();
    [[nodiscard]] double iconSide() const;

    std::unique_ptr<CoreStatusFollower> _follower;
    std::optional<CoreStatus> _status;
    CoreStatusForm _form;
    corestatusbutton::Face *_face = nullptr;
    CommonCircleLoading *_loading = nullptr;
    Tooltip *_tooltip = nullptr;
    std::unique_ptr<ui::AnimationController> _enter;
};
