#pragma once

// The JSON value of the whole app: insertion-ordered, so that what is written
// keeps the order it was built in. Only the forward declarations: the full
// library is included where JSON is built or read.

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
