#pragma once

// A box that lays out and paints its child at a text scale of its own,
// replacing the one of the surrounding look (colours, type scale and locale
// stay the surrounding ones). A scale of 1 keeps a row at its size however
// large the window's text is; the sample of a text-size setting shows the
// chosen scale before it applies.
//
//   auto *fixed = new TextScaleBox(1.0);
//   fixed->setChild(sliderRow);

#include "platform/ui/controls/view.h"
#include "platform/ui/look/look.h"

#include <QPointer>

class TextScaleBox final : public ui::View
{
public:
    explicit TextScaleBox(double textScale = 1, QWidget *parent = nullptr);

    // Takes `child`, laid out to fill the box.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    void setTextScale(double textScale);
    [[nodiscard]] double textScale() const { return _scale; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshLook();

    double _scale;
    ui::LookScope *_look;
    ui::LookPtr _outer;
    double _published = 0;
    QPointer<QWidget> _child;
};
