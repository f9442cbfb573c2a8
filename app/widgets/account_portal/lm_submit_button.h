#pragma once

// The login page's submit: a filled LmButton of height 48, or, while busy,
// a 48-high box of radius 14 in the accent at 60 % holding a small white
// spinner, which takes no press.

#include "platform/ui/controls/view.h"

#include <functional>

class CommonCircleLoading;
class LmButton;

namespace lmsubmit {
class BusyBox;
} // namespace lmsubmit

class LmSubmitButton final : public ui::View
{
public:
    explicit LmSubmitButton(const QString &label, QWidget *parent = nullptr);
    ~LmSubmitButton() override;

    void setOnTap(std::function<void()> onTap);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] LmButton *button() const { return _button; }
    // A press as a user's, ignored while busy.
    void click();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LmButton *_button;
    lmsubmit::BusyBox *_busyBox;
    bool _busy = false;
};
