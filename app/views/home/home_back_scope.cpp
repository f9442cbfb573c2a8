/*
 * Answers a back request by popping the nearest navigator of the shown page when it can pop, and
 * otherwise by awaiting the close action.
 */
#include "app/views/home/home_back_scope.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/pop_scope.h"

#include <QWidget>

HomeBackScopeContainer::HomeBackScopeContainer(QWidget *host, std::function<QWidget *()> shownView,
                                               std::function<QCoro::Task<>()> close)
    : QObject(host)
    , _shownView(std::move(shownView))
    , _close(std::move(close))
    , _scope(new ui::CommonPopScope(host, [this](QWidget *context) { return handleBack(context); }))
{
}

QCoro::Task<bool> HomeBackScopeContainer::handleBack(QWidget *context)
{
    QWidget *view = _shownView ? _shownView() : nullptr;
    // With no shown view, the lookup starts from the widget the scope passed in.
    ui::Navigator *navigator = ui::Navigator::of(view ? view : context);
    if (navigator && navigator->canPop()) {
        navigator->pop();
        co_return false;
    }
    if (_close)
        co_await _close();
    co_return false;
}
