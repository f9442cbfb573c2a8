#pragma once

// A plain rounded surface under one child: a superellipse of the given
// radius filled in one colour role of the scheme, the child inset by the
// padding. It takes no press and draws no border.
//
//   auto *card = new SurfaceBox({.role = &colour::ColorScheme::surfaceContainerLow, .radius = 20,
//                                .padding = QMargins(16, 16, 16, 8)});
//   card->setChild(content);

#include "platform/ui/controls/view.h"
#include "platform/ui/look/look.h"

#include <QMargins>
#include <QPointer>

struct SurfaceBoxOptions
{
    ui::ColorRole role = &colour::ColorScheme::surfaceContainerLow;
    double radius = 0;
    QMargins padding;
};

class SurfaceBox final : public ui::View
{
public:
    explicit SurfaceBox(SurfaceBoxOptions options, QWidget *parent = nullptr);

    // Takes `child`, inset by the padding.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] const SurfaceBoxOptions &options() const { return _options; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SurfaceBoxOptions _options;
    QPointer<QWidget> _child;
};
