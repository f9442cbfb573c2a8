/*
 * Decodes a core configuration map and builds its type map inside a background job, so the
 * awaiting coroutine receives only the finished value.
 */
#include "app/common/tasks/clash_config_task.h"

#include "app/common/tasks/background_tasks.h"

namespace clash_config_task_detail {

ClashConfig readConfig(const JsonMap &map)
{
    return ClashConfig::fromJson(map.json()).withBuiltTypeMap();
}

} // namespace clash_config_task_detail

QCoro::Task<ClashConfig> clashConfigTask(JsonMap map)
{
    co_return co_await runBackgroundJob(&clash_config_task_detail::readConfig, std::move(map));
}
