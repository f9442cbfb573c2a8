#include "app/common/system/system.h"

#include "app/common/foundation/common_print.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QCoro::Task<> System::grantHomeDirAccess(QString path) const
{
    if (::chmod(QFile::encodeName(path).constData(), S_IRWXU) != 0) {
        const int error = errno;
        commonPrint().log(QStringLiteral("chmod 0700 failed: %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
                          LogLevel::warning);
    }
    co_return;
}

System &appSystem()
{
    static System system;
    return system;
}
