#include "host/main_host_window.h"

MainHostWindow::MainHostWindow()
{
    setWindowTitle(QStringLiteral("Larkmoor"));
    // Set before the native window exists: it cannot gain an alpha channel
    // afterwards.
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
