#pragma once

// The blank page in the surface colour with a centred spinner that the
// sign-in gate shows while the stored account loads.

#include "platform/ui/controls/view.h"

class CommonCircleLoading;

class LmLoadingPage final : public ui::View
{
public:
    explicit LmLoadingPage(QWidget *parent = nullptr);
    ~LmLoadingPage() override;

    [[nodiscard]] CommonCircleLoading *spinner() const { return _spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommonCircleLoading *_spinner;
};
