/*
 * Switches launch at login on and off by writing or removing a desktop entry, and reads the state
 * back from that file, so nothing is cached between calls. When switching on, setEnabled gets its
 * text from entryText, which quotes and escapes the values. isEnabled hands the file's bytes to
 * isHiddenEntry, which scans them line by line.
 */
#include "platform/autostart/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QtGlobal>

XdgAutostart::XdgAutostart(QString program, QString fileName, QString displayName)
    : _program(std::move(program))
    , _fileName(std::move(fileName))
    , _displayName(std::move(displayName))
{
}

QString XdgAutostart::entryPath() const
{
    return autostart::autostartFolder() + u'/' + _fileName;
}

bool XdgAutostart::isEnabled() const
{
    // An entry that cannot be read does not start anything either.
    QFile entry(entryPath());
    if (!QFileInfo(entry).isFile() || !entry.open(QIODevice::ReadOnly))
        return false;
    return !autostart::isHiddenEntry(entry.readAll());
}

void XdgAutostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        // exists() follows links and is false for one whose target is gone; isSymLink catches that
        // case so the link is removed too. With nothing there, switching off succeeds without
        // doing anything.
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
            if (!entry.remove())
                throw LoginItemError(QStringLiteral("cannot remove %1: %2").arg(path, entry.errorString()));
        }
        return;
    }
    const QString folder = autostart::autostartFolder();
    if (!QDir().mkpath(folder))
        throw LoginItemError(QStringLiteral("cannot create the folder %1").arg(folder));
    QSaveFile entry(path);
    const QByteArray text = autostart::entryText(_program, _displayName);
    // The old entry stays in place until commit succeeds, so a failed open or a short write leaves
    // it as it was.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text) != text.size() || !entry.commit())
        throw LoginItemError(QStringLiteral("cannot write %1: %2").arg(path, entry.errorString()));
}

namespace autostart {

QString autostartFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = !configured.isEmpty() && QDir::isAbsolutePath(configured)
                             ? configured
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString quoteExecArgument(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += u'"';
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString escapeEntryValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    // Each character is handled once, so the backslashes added here are not escaped again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QByteArray entryText(const QString &program, const QString &displayName)
{
    // The program is quoted first and escaped second, because a reader undoes the two in reverse.
    // The path /opt/a$b becomes "/opt/a\$b" when quoted, and is stored as "/opt/a\\$b".
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + escapeEntryValue(displayName),
        QStringLiteral("Exec=") + escapeEntryValue(quoteExecArgument(program)),
        QStringLiteral("Terminal=false"),
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

bool isHiddenEntry(const QByteArray &text)
{
    // Stays false until the main group's header is seen, so keys before it are ignored.
    bool inMainGroup = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header switches this off again, so a Hidden key in a later group has
            // no effect.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // The first Hidden key in the group decides. Spaces around the equals sign are allowed,
        // but the value must be exactly "true": "Hidden = true" hides the entry, "Hidden=True"
        // does not.
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

} // namespace autostart
