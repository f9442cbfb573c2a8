/*
 * Wraps the window content in a layout without margins and ties the window's event listener to the
 * widget's lifetime: created and set up in the constructor, disposed in the destructor.
 */
#include "app/manager/window_manager.h"

#include "app/manager/window_container_state.h"
#include "packages/launch_at_startup/auto_launch.h"
#include "packages/window/desktop_window.h"

#include <QVBoxLayout>

WindowManager::WindowManager(cells::ProviderContainer &container, TerminateSignals &exitSignals, QWidget *child,
                             QWidget *parent)
    : QWidget(parent)
    , _state(WindowContainerState::create(container, &autoLaunch()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Comes last, when the child is already in place.
    _state->setUp(desktopWindow(), &exitSignals);
}

// The listener ends before the child goes.
WindowManager::~WindowManager()
{
    _state->dispose();
}
