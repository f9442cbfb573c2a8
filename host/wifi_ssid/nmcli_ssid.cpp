#include "host/wifi_ssid/nmcli_ssid.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace nmcli {

namespace {

// The fields of one terse line, split at the ':' that are not escaped and
// with the escapes undone.
QStringList terseFields(const QString &line)
{
    QStringList fields(QString{});
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size())
            fields.last().append(line.at(++i));
        else if (c == u':')
            fields.append(QString());
        else
            fields.last().append(c);
    }
    return fields;
}

} // namespace

std::optional<QString> activeSsid(const QByteArray &terseOutput)
{
    const QStringList lines = QString::fromUtf8(terseOutput).split(u'\n');
    for (const QString &line : lines) {
        const QStringList fields = terseFields(line);
        // A hidden network is active without a name.
        if (fields.size() >= 2 && fields.at(0) == QLatin1String("yes") && !fields.at(1).isEmpty())
            return fields.at(1);
    }
    return std::nullopt;
}

std::optional<QString> readActiveSsid(int timeoutMs)
{
    QProcess process;
    // "yes" and "no" untranslated, the names still in UTF-8.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("nmcli"),
                  {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("active,ssid"), QStringLiteral("dev"),
                   QStringLiteral("wifi")});
    if (!process.waitForStarted(timeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(timeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return activeSsid(process.readAllStandardOutput());
}

} // namespace nmcli
