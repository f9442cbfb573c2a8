/*
 * Finds out whether the core executable already has the rights for a TUN device and, when it has
 * not, raises them through external tools. Static functions build the tools' arguments and judge
 * their output, while the coroutines run the tools through `_macOS` and join the two.
 * `authorizeCore` drives the chain: `checkIsAdmin` first, then the group check, then pkexec. No
 * outcome is kept between calls, so a repeated call asks the system again.
 */
#include "app/common/system/system.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/common/system/macos.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QRegularExpression &whiteSpace()
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return runs;
}

// The permission string of a `stat` line ("<owner>:<group> <permissions>")
// that begins with `owner`, when it is setuid and executable and long
// enough to hold the others' execute position; else the empty text.
QString setuidPermissionsOf(const QString &output, QLatin1String owner)
{
    const QString trimmed = output.trimmed();
    // Only the start is compared, so "root:" accepts a file of whatever group. A match also means
    // the text is not blank, which `pieces.last()` below relies on.
    if (!trimmed.startsWith(owner))
        return QString();
    const QStringList pieces = trimmed.split(whiteSpace(), Qt::SkipEmptyParts);
    const QString permissions = pieces.last();
    // Position 0 is the file type, 1 to 3 are the owner's rights, 4 to 6 the group's and 7 to 9
    // the others'. In "-rwsr-x---" position 3 is `s`, setuid with execute; a capital `S` would be
    // setuid without execute and is refused.
    return permissions.size() >= 10 && permissions[3] == u's' ? permissions : QString();
}

} // namespace

QString toString(SmartAppControlState state)
{
    switch (state) {
    case SmartAppControlState::unknown:
        break;
    }
    return QStringLiteral("SmartAppControlState.unknown");
}

const QStringList System::adminGroups{QStringLiteral("sudo"), QStringLiteral("wheel"), QStringLiteral("admin")};

// An empty function is replaced here, so the methods call `_corePath` without testing it.
System::System(MacOS &macOS, std::function<QString()> corePath)
    : _macOS(macOS)
    , _corePath(corePath ? std::move(corePath) : std::function<QString()>(&AppPath::corePath))
{
}

// Asks getcap first and runs stat only when the capability is missing. Both questions concern the
// one path taken at the top, even if `_corePath` would answer differently later.
QCoro::Task<bool> System::checkIsAdmin()
{
    const QString core = _corePath();
    const QStringList getcapArguments{core};
    const process::ProcessOutcome capabilities = co_await _macOS.runTool(QStringLiteral("getcap"), getcapArguments);
    if (hasNetAdminCapability(capabilities.output, core))
        co_return true;
    const QStringList statArguments = linuxStatArguments(core);
    const process::ProcessOutcome stat = co_await _macOS.runTool(QStringLiteral("stat"), statArguments);
    co_return isRootSetuidStatOutput(stat.output);
}

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    // Each awaited result is named first: GCC 12 leaks the task of an
    // awaited temporary inside a condition.
    const bool capable = co_await checkIsAdmin();
    if (capable)
        co_return AuthorizeCode::none;
    const bool member = co_await _isInAdminGroup();
    // Membership is settled before pkexec runs, so an account outside the admin groups gets a log
    // line and no elevation attempt.
    if (!member) {
        commonPrint().log(
            QStringLiteral("TUN needs an administrator account: only the admin group may run the elevated Core"),
            LogLevel::error);
        co_return AuthorizeCode::error;
    }
    const QStringList arguments = setcapArguments(_corePath());
    const process::ProcessOutcome elevation = co_await _macOS.runTool(QStringLiteral("pkexec"), arguments);
    // Every non-zero exit counts as an error, including a dismissed password prompt.
    co_return elevation.exitCode == 0 ? AuthorizeCode::success : AuthorizeCode::error;
}

QCoro::Task<bool> System::_isInAdminGroup()
{
    process::ProcessOutcome groups;
    try {
        const QStringList arguments{QStringLiteral("-Gn")};
        groups = co_await _macOS.runTool(QStringLiteral("id"), arguments);
    } catch (const process::ProcessStartError &) {
        // A missing `id` counts as not being a member, so `authorizeCore` ends with `error`
        // instead of raising.
        co_return false;
    }
    if (groups.exitCode != 0)
        co_return false;
    const QStringList names = groups.output.trimmed().split(whiteSpace(), Qt::SkipEmptyParts);
    co_return std::any_of(names.cbegin(), names.cend(), [](const QString &name) { return adminGroups.contains(name); });
}

QCoro::Task<> System::grantHomeDirAccess(QString path)
{
    if (::chmod(QFile::encodeName(path).constData(), S_IRWXU) != 0) {
        // errno is copied at once, because the calls that build and log the message may overwrite
        // it.
        const int error = errno;
        commonPrint().log(
            QStringLiteral("chmod 0700 failed: %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
            LogLevel::warning);
    }
    co_return;
}

QStringList System::setcapArguments(const QString &path)
{
    // "+ep" adds to the effective and permitted sets, the two that `hasNetAdminCapability`
    // requires.
    return {QStringLiteral("/usr/sbin/setcap"), QStringLiteral("cap_net_admin,cap_net_bind_service+ep"), path};
}

QStringList System::linuxStatArguments(const QString &path)
{
    return {QStringLiteral("-c"), QStringLiteral("%U:%G %A"), path};
}

bool System::isRootSetuidStatOutput(const QString &output)
{
    return !setuidPermissionsOf(output, QLatin1String("root:")).isEmpty();
}

bool System::hasNetAdminCapability(const QString &output, const QString &path)
{
    // getcap prints "<path> <clause> <clause>..." (older versions "<path> =
    // <clause>"); a clause is a comma list of names, an operator (=, + or -)
    // and the sets it gives, as in cap_net_admin,cap_net_raw=ep.
    QString text = output.trimmed();
    // The space after the path keeps output for "/opt/core2" from passing as that of "/opt/core".
    // The path is then cut off, so blanks inside it cannot be taken for clause separators.
    if (!text.startsWith(path + u' '))
        return false;
    text = text.mid(path.size());
    static const QRegularExpression clause(QStringLiteral("^([a-z0-9_,]*)([=+-])([eip]*)$"));
    bool effective = false;
    bool permitted = false;
    // Clauses are applied from left to right, each changing the state left by those before it. For
    // "/opt/core = cap_net_admin+ep" the lone "=" clears both flags and the next piece sets both,
    // giving true; "cap_net_admin=p" leaves `effective` false and gives false.
    for (const QString &piece : text.split(whiteSpace(), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = clause.match(piece);
        if (!match.hasMatch())
            continue;
        const QStringList names = match.captured(1).split(u',');
        // A clause with no names before its operator applies to all capabilities, so it counts as
        // naming this one.
        const bool named = names.contains(QLatin1String("cap_net_admin")) || names.contains(QLatin1String("all"))
            || match.captured(1).isEmpty();
        if (!named)
            continue;
        const QString sets = match.captured(3);
        const QString op = match.captured(2);
        // "=" replaces both flags, even with an empty set, while "+" and "-" touch only the sets
        // they list.
        if (op == u'=') {
            effective = sets.contains(u'e');
            permitted = sets.contains(u'p');
        } else {
            const bool on = op == u'+';
            if (sets.contains(u'e'))
                effective = on;
            if (sets.contains(u'p'))
                permitted = on;
        }
    }
    return effective && permitted;
}

QStringList System::statArguments(const QString &path)
{
    return {QStringLiteral("-f"), QStringLiteral("%Su:%Sg %Sp"), path};
}

bool System::isPrivilegedStatOutput(const QString &output)
{
    const QString permissions = setuidPermissionsOf(output, QLatin1String("root:admin"));
    // `setuidPermissionsOf` returns either nothing or at least ten characters, so index 9 exists
    // once the text is not empty. There `x` and `t` both mean that others may execute, `t` with
    // the sticky bit as well.
    return !permissions.isEmpty() && permissions[9] != u'x' && permissions[9] != u't';
}

// A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
QString System::_shellEscape(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + escaped + u'\'';
}

// chown comes first because changing the owner can clear the setuid bit. Mode 4750 then shows as
// "-rwsr-x---", which `isPrivilegedStatOutput` accepts for root:admin.
QString System::macOSElevationShell(const QString &path)
{
    const QString quoted = _shellEscape(path);
    return QStringLiteral("chown root:admin ") + quoted + QStringLiteral(" && chmod 4750 ") + quoted;
}

QStringList System::aclArguments(const QString &path, const QString &user)
{
    // The whole access entry is one argument in spite of its blanks, so it must not be split or
    // quoted again.
    return {QStringLiteral("-R"), QStringLiteral("+a"),
            QStringLiteral("user:") + user
                + QStringLiteral(" allow list,search,add_file,add_subdirectory,delete,delete_child,file_inherit,"
                                 "directory_inherit"),
            path};
}

System &system()
{
    static System instance(macOS());
    return instance;
}
