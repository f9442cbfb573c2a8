#include "app/manager/status_manager.h"

#include "app/common/tasks/timer_source.h"
#include "app/screen_support/status_messages.h"
#include "app/manager/manager_layer.h"
#include "app/manager/status_manager_state.h"
#include "app/manager/status_notice_layer.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/navigation_state.h"

#include "platform/cells/cells.h"

#include <QEvent>

StatusManager::StatusManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent,
                             TimerSource *timers)
    : QWidget(parent)
    , _container(container)
    , _state(std::make_unique<StatusManagerState>(timers ? *timers : appTimerSource(),
                                                  [&container] { return container.read(isMobileViewProvider); }))
{
    _scope = new StatusMessagesScope(this, [this](const StatusMessage &posted) {
        message(posted.text, posted.action, posted.level);
    });
    showChildOnly(this, child);
    _state->onEntriesChanged([this](const NoticeEntries &entries) {
        if (_column)
            _column->setEntries(entries);
    });
    _topOffset = std::make_unique<cells::Subscription>(container.listen(overlayTopOffsetProvider, [this](double top) {
        if (_column)
            _column->setTopOffset(top);
    }));
}

StatusManager::~StatusManager()
{
    // The column reports to the state: it goes first.
    _topOffset.reset();
    delete _column.data();
    _state.reset();
}

void StatusManager::message(const QString &text, std::optional<MessageActionState> actionState, MessageLevel level)
{
    _state->message(text, std::move(actionState), level);
}

bool StatusManager::event(QEvent *event)
{
    // The window is known once the manager is shown in it; a manager moved
    // to another window takes its column along.
    if (event->type() == QEvent::Show)
        mountColumn();
    return QWidget::event(event);
}

void StatusManager::mountColumn()
{
    QWidget *window = this->window();
    if (window == this || (_column && _column->parentWidget() == window))
        return;
    delete _column.data();
    _column = new NoticeColumn(*_state, window, this);
    _column->setTopOffset(_container.read(overlayTopOffsetProvider));
    _column->setEntries(_state->entries());
}

NoticeColumn *StatusManager::column() const
{
    return _column;
}
