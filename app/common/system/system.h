#pragma once

// The operations of the application that differ by operating system. Only
// the access rights on the core's home folder live here so far.

#include <QString>

#include <QCoro/QCoroTask>

class System
{
public:
    // Makes the folder enterable by its owner only (mode 0700): it holds the
    // profiles, the applied configuration and the core's files. A failure
    // is logged at warning ("chmod 0700 failed: <path>: <reason>"); the
    // operation never raises.
    [[nodiscard]] QCoro::Task<> grantHomeDirAccess(QString path) const;
};

// The process-wide instance.
[[nodiscard]] System &appSystem();
