#pragma once

// A stand-in core behind a real controller, started and initialised once
// for a test suite and closed after it.
//
//   static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("profiles")); }
//   static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

#include "app/core/core_controller.h"

#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QString>

namespace coretest {

inline void startSuiteCore(CoreController *&core, const QString &name)
{
    core = new CoreController(standInCore(name));
    ASSERT_EQ(awaitTask(core->start()).outcome, CoreLifecycleOutcome::applied);
    ASSERT_TRUE(awaitTask(core->init(14)));
}

inline void stopSuiteCore(CoreController *&core)
{
    awaitTask(core->close());
    delete core;
    core = nullptr;
}

} // namespace coretest
