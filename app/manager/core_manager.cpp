/*
 * Ties the core's event listener to a widget's lifetime, starting it once the child is laid out
 * and ending it in the destructor.
 */
#include "app/manager/core_manager.h"

#include "app/manager/core_container_state.h"

#include <QGuiApplication>
#include <QVBoxLayout>

CoreManager::CoreManager(cells::ProviderContainer &container, std::shared_ptr<CoreManagerActions> actions,
                         QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _state(CoreContainerState::create(container, std::move(actions), [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Comes last, because set-up can call into the core and the actions at once.
    _state->setUp();
}

// The listener ends before the child goes.
CoreManager::~CoreManager()
{
    _state->dispose();
}
