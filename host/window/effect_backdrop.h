#pragma once

#include "host/window/window_style.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace hostwindow {

// The backdrop of the main window, under the application's content and as
// large as the window. The window itself is translucent; the backdrop
// paints what shows through: the window's background colour for no
// effect, nothing for a transparent one, and the tint for blur and acrylic
// (the desktop offers no blur of what lies behind a window, so those two
// are their tint alone).
class EffectBackdrop : public QWidget
{
    Q_OBJECT

public:
    // The window's backdrop, made on the first call.
    static EffectBackdrop &install(QWidget &window);
    // The window's backdrop, or none before `install`.
    [[nodiscard]] static EffectBackdrop *of(QWidget &window);

    void setEffect(WindowEffect effect, std::optional<QColor> tint);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EffectBackdrop(QWidget &window);

    WindowEffect _effect = WindowEffect::none;
    std::optional<QColor> _tint;
};

} // namespace hostwindow
