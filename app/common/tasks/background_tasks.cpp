#include "app/common/tasks/background_tasks.h"

#include "app/common/foundation/yaml_writer.h"

#include <nlohmann/json.hpp>

QCoro::Task<QString> encodeYamlTask(Json value)
{
    co_return co_await runBackgroundJob(&writeYaml, std::move(value));
}
