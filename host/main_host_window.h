#pragma once

#include <QWidget>

// The program's one main window; the application's content lives inside
// it. It is never shown by itself: the first time anything puts it on
// screen it is hidden again at once, so the application alone decides
// when it shows. On a compositing desktop the window is translucent, so
// that its backdrop decides what shows through; elsewhere it is opaque.
class MainHostWindow : public QWidget
{
public:
    enum class Backing { ofDesktop, translucent, opaque };

    // `ofDesktop`: translucent exactly when a compositing manager runs.
    explicit MainHostWindow(Backing backing = Backing::ofDesktop);

    // The launch's own showing: the native window is made without reaching
    // the screen and the first showing is spent.
    void orderAtLaunch();

    void setVisible(bool visible) override;

private:
    // Set before the window is hidden, so the hide that re-enters
    // `setVisible` passes.
    bool _hiddenAtLaunchConfigured = false;
};
