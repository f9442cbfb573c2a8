#pragma once

// The few helpers of tests/core/core_test_support.h that the action tests
// need to run the stand-in core as a child, declared apart: that header's
// text printers clash with those of the providers' test support, which
// these tests include as well. The definitions are linked in from
// tests/core/core_test_support.cpp.

#include <QByteArray>
#include <QString>

#include <optional>

namespace coretest {

void ensureTenlow();
[[nodiscard]] QString socketPath(const QString &name);
[[nodiscard]] bool processExists(qint64 pid);
[[nodiscard]] bool ignoresSigterm(qint64 pid);

} // namespace coretest

namespace childcoretest {

// Sets one environment variable (which a started core inherits) while it
// lives, and restores what was there.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : _name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            _previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (_previous)
            qputenv(_name, *_previous);
        else
            qunsetenv(_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *_name;
    std::optional<QByteArray> _previous;
};

} // namespace childcoretest
