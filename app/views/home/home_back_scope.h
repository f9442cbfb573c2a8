#pragma once

// The back request of the home route: it closes the sub-page open in the
// shown page (the pop of that page's nearest navigator), else runs the
// close action (hide with minimise-on-exit, else exit). The home route
// itself is never popped by a back request.

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

class QWidget;

namespace ui {
class CommonPopScope;
} // namespace ui

class HomeBackScopeContainer final : public QObject
{
public:
    // `shownView` finds the shown page's view (null when it is not built);
    // `close` is the close action.
    HomeBackScopeContainer(QWidget *host, std::function<QWidget *()> shownView, std::function<QCoro::Task<>()> close);

    // The handler: pops or closes, and answers false.
    [[nodiscard]] QCoro::Task<bool> handleBack(QWidget *context);
    [[nodiscard]] ui::CommonPopScope *scope() const { return _scope; }

private:
    std::function<QWidget *()> _shownView;
    std::function<QCoro::Task<>()> _close;
    ui::CommonPopScope *_scope;
};
