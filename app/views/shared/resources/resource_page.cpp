/*
 * Holds the steps of a resource page that do not depend on its kind, so they stay outside the
 * template.
 */
#include "app/views/shared/resources/resource_page.h"

#include "app/common/system/picker.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/ui_services/dialog_service.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

namespace resourcepage {

QCoro::Task<> pushPage(QPointer<QWidget> context, QWidget *page)
{
    if (!context) {
        // No navigator has taken the page yet, so it would leak if it were not deleted here.
        delete page;
        co_return;
    }
    auto pushing = BaseNavigator::push<bool>(context, page);
    const std::optional<bool> ignored = co_await std::move(pushing);
    (void)ignored;
}

void closeEditor(QWidget *page)
{
    if (!page)
        return;
    ui::Route *route = ui::Route::of(page);
    // pop() acts on the navigator's current route, so with something else on top it would close
    // that instead of the editor.
    if (route && route->navigator() && route->isCurrent())
        route->navigator()->pop();
}

QCoro::Task<std::optional<std::pair<QString, QByteArray>>> pickFile()
{
    auto pick = []() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> {
        const std::optional<PickedFile> file = co_await picker().pickerFile();
        if (!file)
            co_return std::nullopt;
        QByteArray bytes = co_await file->readBytes();
        co_return std::pair(file->name, std::move(bytes));
    };
    auto picking = globalState().safeRun(pick);
    const std::optional<std::optional<std::pair<QString, QByteArray>>> picked = co_await std::move(picking);
    // The outer optional is empty when safeRun() ended in a failure, the inner one when the user
    // cancelled. The caller gets none for both.
    if (!picked)
        co_return std::nullopt;
    co_return *picked;
}

} // namespace resourcepage
