#pragma once

// The ordered exit, for the actions beneath the system action (clearing the
// data ends the program). `SystemAction` is the one implementation, reached
// through `exitControlProvider` so that those actions never include the
// system action's header.

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>

class ExitControl
{
public:
    virtual ~ExitControl() = default;

    // See `SystemAction::handleExit`.
    [[nodiscard]] virtual QCoro::Task<> handleExit(bool save = true) = 0;
};

// The system action of the container (an override of `systemActionProvider`
// is seen here too).
extern const cells::Provider<std::shared_ptr<ExitControl>> exitControlProvider;
