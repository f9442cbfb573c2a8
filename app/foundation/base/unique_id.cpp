/*
 * Makes random UUID texts and time-based unique names, and creates files and folders under such
 * names. The create call itself finds out whether a name is free, which leaves no gap between a
 * check and the creation.
 */
#include "app/foundation/base/unique_id.h"

#include "app/foundation/base/message_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/stat.h>

namespace unique_id_detail {

// Names are random; a handful of attempts only fail when the folder itself
// refuses new entries.
constexpr int createAttempts = 16;

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace unique_id_detail

QString uuidV4()
{
    quint8 bytes[16];
    auto *random = QRandomGenerator::global();
    for (quint8 &byte : bytes)
        byte = quint8(random->bounded(256));
    // Keeps the low four bits and sets the version nibble to 4: 0xAB becomes 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // Sets the top two bits to 10, the variant: 0xFF becomes 0xBF, so this byte's first digit is
    // 8, 9, a or b.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

QString uniqueId()
{
    using namespace std::chrono;
    QString out = QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    // The letters tell apart ids made within the same microsecond.
    for (int i = 0; i < 8; ++i)
        out += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return out;
}

std::unique_ptr<QFile> createUniqueFile(const QString &dir, const QString &stem, const QString &suffix)
{
    QString lastError;
    for (int attempt = 0; attempt < unique_id_detail::createAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(QDir(dir).filePath(stem + uniqueId() + suffix));
        // NewOnly creates with O_EXCL: the call fails on any existing entry,
        // and a symbolic link is not followed.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return file;
        lastError = file->errorString();
        // With nothing at the path, the name was not the obstacle and a fresh one would not help.
        // exists follows links and reports a dangling one as absent, hence the separate link test.
        if (!QFile::exists(file->fileName()) && !QFileInfo(file->fileName()).isSymLink())
            break;
    }
    throw MessageException(QStringLiteral("Could not create a temporary file in %1: %2").arg(dir, lastError));
}

QString createUniqueDirectory(const QString &parent, const QString &stem)
{
    int error = 0;
    for (int attempt = 0; attempt < unique_id_detail::createAttempts; ++attempt) {
        const QString path = QDir(parent).filePath(stem + uniqueId());
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
            return path;
        // Saved at once, since later calls may overwrite errno.
        error = errno;
        if (error != EEXIST)
            break;
    }
    throw MessageException(QStringLiteral("Could not create a temporary folder in %1: %2")
                               .arg(parent, unique_id_detail::systemErrorText(error)));
}
