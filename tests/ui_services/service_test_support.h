#pragma once

#include "tests/support/descendants.h"

namespace servicetest {

using testsupport::descendantsOf;

} // namespace servicetest
