#pragma once

// The names of the start-up steps in the order they ran, for the developer's
// log (each at debug) and for tests that check the order.

#include <QString>
#include <QStringList>

// Records that the step `name` runs now.
void recordStartupStep(const QString &name);

// Every step recorded so far, oldest first.
[[nodiscard]] QStringList startupTrace();
