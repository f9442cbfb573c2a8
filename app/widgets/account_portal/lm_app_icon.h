#pragma once

// The application's icon as the login page's header shows it: 78 × 78 with
// corners of radius 20 over a soft shadow, the shadow inside the widget's
// own margin so that nothing paints outside it.

#include "platform/ui/controls/view.h"

#include <memory>

class QSvgRenderer;

class LmAppIcon final : public ui::View
{
public:
    explicit LmAppIcon(QWidget *parent = nullptr);
    ~LmAppIcon() override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QSvgRenderer> _icon;
};
