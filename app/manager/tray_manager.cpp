/*
 * Ties the tray state's life to a widget: its listeners start once the child is laid out, and the
 * destructor disposes it explicitly because `state()` hands out shared ownership.
 */
#include "app/manager/tray_manager.h"

#include "app/manager/tray_manager_state.h"

#include <QVBoxLayout>

TrayManager::TrayManager(cells::ProviderContainer &container, Tray &tray, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _state(TrayManagerState::create(container, tray))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    _state->setUp();
}

// The listeners end before the child goes.
TrayManager::~TrayManager()
{
    _state->dispose();
}
