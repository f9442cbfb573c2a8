#include "host/main_host_window.h"

#include "host/window/compositing.h"

MainHostWindow::MainHostWindow(Backing backing)
{
    setWindowTitle(QStringLiteral("Larkmoor"));
    // Set before the native window exists: it cannot gain an alpha channel
    // afterwards. Only a compositing desktop shows what lies behind a
    // translucent window; elsewhere it would show black.
    const bool translucent =
        backing == Backing::translucent || (backing == Backing::ofDesktop && compositingManagerRunning());
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    resize(800, 600);
}

void MainHostWindow::orderAtLaunch()
{
    setAttribute(Qt::WA_DontShowOnScreen, true);
    setVisible(true);
    setAttribute(Qt::WA_DontShowOnScreen, false);
}

void MainHostWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (_hiddenAtLaunchConfigured)
        return;
    _hiddenAtLaunchConfigured = true;
    QWidget::setVisible(false);
}
