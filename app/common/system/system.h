#pragma once

// The operations that differ by operating system: the start value, the exit
// and back hooks, and the check and one-time elevation that let the proxy
// core open a TUN device.
//
// On Linux the core is elevated with file capabilities, not setuid root:
// `authorizeCore` has pkexec run setcap with cap_net_admin and
// cap_net_bind_service on the core, and the core keeps running as the
// login user, who owns the data folder: `grantHomeDirAccess` only narrows
// that folder to its owner.

#include "app/enum/ui_enums.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class MacOS;

// Another platform's application-control policy; only `unknown` occurs here.
enum class SmartAppControlState { unknown };

// "SmartAppControlState.unknown"
[[nodiscard]] QString toString(SmartAppControlState state);

class System
{
public:
    // The groups whose members may elevate the core.
    static const QStringList adminGroups;

    // `corePath` gives the core executable's path (by default
    // `AppPath::corePath`).
    explicit System(MacOS &macOS, std::function<QString()> corePath = {});

    // The value the entry point is given at start; it selects the window
    // style. 10 keeps the desktop's own title bar: a frameless window on a
    // Linux desktop has no window buttons, no resize edges and moves only
    // from the narrow layout's header strip.
    [[nodiscard]] int init() const { return 10; }
    void exit() const {}
    void back() const {}
    [[nodiscard]] bool didCrashOnPreviousExecution() const { return false; }

    // True when the core already carries cap_net_admin (effective and
    // permitted, as `getcap` shows it) or is root-owned and setuid. Neither
    // exit code is examined; a tool that cannot be started raises.
    [[nodiscard]] QCoro::Task<bool> checkIsAdmin();
    // `none` when the core needs nothing; else, for a member of an admin
    // group, `success` or `error` as pkexec setcap exits; `error`, logged,
    // for anyone else. A pkexec that cannot be started raises.
    [[nodiscard]] QCoro::Task<AuthorizeCode> authorizeCore();
    // Whether `id -Gn` names one of `adminGroups`. False when it exits
    // otherwise than with 0 or cannot be started; other failures raise.
    [[nodiscard]] QCoro::Task<bool> _isInAdminGroup();
    // Makes the folder enterable by its owner only (mode 0700): it holds the
    // profiles, the applied configuration and the core's files. A failure
    // is logged at warning ("chmod 0700 failed: <path>: <reason>"); never
    // raises.
    [[nodiscard]] QCoro::Task<> grantHomeDirAccess(QString path);

    // The pkexec arguments of the elevation: setcap, the capabilities, the
    // path, each its own argument.
    [[nodiscard]] static QStringList setcapArguments(const QString &path);
    // `stat` arguments for "<owner>:<group> <permissions>" with GNU stat.
    [[nodiscard]] static QStringList linuxStatArguments(const QString &path);
    // Whether that output shows a root-owned file, setuid and executable.
    [[nodiscard]] static bool isRootSetuidStatOutput(const QString &output);
    // Whether `getcap <path>` output grants cap_net_admin in the effective
    // and permitted sets.
    [[nodiscard]] static bool hasNetAdminCapability(const QString &output, const QString &path);

    // The macOS forms, kept with their judgements: BSD `stat` arguments, the
    // check of "root:admin" with setuid and no execute right for others, the
    // chown/chmod shell text of the elevation (never run here) and the ACL
    // arguments of `chmod +a`.
    [[nodiscard]] static QStringList statArguments(const QString &path);
    [[nodiscard]] static bool isPrivilegedStatOutput(const QString &output);
    [[nodiscard]] static QString macOSElevationShell(const QString &path);
    [[nodiscard]] static QString _shellEscape(const QString &text);
    [[nodiscard]] static QStringList aclArguments(const QString &path, const QString &user);

private:
    MacOS &_macOS;
    std::function<QString()> _corePath;
};

// The process-wide system object over `macOS()`.
System &system();
