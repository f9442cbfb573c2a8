// The YAML loader on any bytes: it either loads or raises YamlException,
// within its depth and alias budgets, and loses no memory (LeakSanitizer
// runs after every input).

#include "app/foundation/codec/yaml_loader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)loadPlainYamlUtf8(text);
    } catch (const YamlException &) {
    }
    return 0;
}
