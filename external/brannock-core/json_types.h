#pragma once

// The JSON type of the stand-in: insertion-ordered, so answers keep the order
// in which the keys are written.

#include <nlohmann/json_fwd.hpp>

namespace brannock {

using Json = nlohmann::ordered_json;

} // namespace brannock
