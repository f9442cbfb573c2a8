/*
 * Confines provider paths to the home folder, sorts files into text, rule set or binary by their
 * first bytes, and reads them as strict UTF-8. Probing answers path and open failures with the
 * binary kind, while reading raises them.
 */
#include "app/views/shared/providers/provider_file.h"

#include "app/common/files/confined_path.h"
#include "app/common/files/file_reading.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/records/format_exception.h"
#include "app/l10n/l10n.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cstring>

void ensureProviderPath(const QString &home, const QString &path)
{
    // Writes replace the file (a link included); reads follow its link.
    ensureInsideFolder(home, path);
    ensureTargetInsideFolder(home, path);
}

ProviderFile probeProviderFile(const QString &home, const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return ProviderFile::binary;
    try {
        ensureProviderPath(home, *path);
    } catch (const std::exception &) {
        return ProviderFile::binary;
    }
    const QFileInfo info(*path);
    // exists() follows links, so isSymLink() singles out a link with a missing target; that one
    // goes on to the open below, which fails and gives binary.
    if (!info.exists() && !info.isSymLink())
        return ProviderFile::text;
    QFile file(*path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return ProviderFile::binary;
    const QByteArray head = file.read(kProviderProbeBytes);
    if (file.error() != QFileDevice::NoError)
        return ProviderFile::binary;
    // Comes before the NUL search so that a rule set holding NUL bytes is still recognised. The
    // size test keeps memcmp inside a shorter head, such as one of 3 bytes.
    if (head.size() >= 4 && std::memcmp(head.constData(), kRuleSetMagic, 4) == 0)
        return ProviderFile::ruleSet;
    // Only the head is searched; a NUL byte beyond it goes unnoticed here.
    return head.contains('\0') ? ProviderFile::binary : ProviderFile::text;
}

QCoro::Task<ProviderFile> probeProviderFileTask(QString home, std::optional<QString> path)
{
    // The function and its copied arguments go to the worker; no lambda
    // temporary lives across the suspension.
    QFuture<ProviderFile> probe = QtConcurrent::run(&probeProviderFile, home, path);
    const ProviderFile kind = co_await probe;
    co_return kind;
}

std::optional<QString> decodeProviderFile(const QByteArray &bytes)
{
    // Stateless makes an incomplete sequence at the end an error instead of holding it for a next
    // call: bytes ending in a lone 0xC3 give nullopt.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<QString> readProviderText(QString home, QString path)
{
    ensureProviderPath(home, path);
    std::optional<QString> text;
    try {
        text = co_await readTextFileTask(path);
    } catch (const FormatException &) {
        throw MessageException(currentAppLocalizations().nonTextProviderFile());
    }
    co_return text.value_or(QString());
}
