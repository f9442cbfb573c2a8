#pragma once

// The recording core of fake_core_handler.h whose calls wait on a gate while
// one is set: a way to hold a call open while the test changes the world.

#include "tests/core/fake_core_handler.h"
#include "tests/providers/providers_test_support.h"

namespace coretest {

class GatedCoreHandler : public FakeCoreHandler
{
public:
    QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        CoreAnswerType answer) override
    {
        if (gate)
            co_await *gate;
        co_return co_await FakeCoreHandler::invokeMethod(method, std::move(arguments), timeout, answer);
    }

    // The call is recorded and answered once the gate opens.
    providertest::Gate *gate = nullptr;
};

} // namespace coretest
