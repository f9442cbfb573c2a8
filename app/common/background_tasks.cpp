/*
 * Runs `writeYaml` as a background job on a moved-in value.
 */
#include "app/common/background_tasks.h"

#include "app/common/yaml_writer.h"

#include <nlohmann/json.hpp>

QCoro::Task<QString> encodeYamlTask(Json value)
{
    co_return co_await runBackgroundJob(&writeYaml, std::move(value));
}
