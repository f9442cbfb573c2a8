#pragma once

#include "platform/autostart/login_item.h"

#include <QByteArray>
#include <QString>

// Launch at login on freedesktop desktops: a desktop entry in the user's
// autostart folder, `$XDG_CONFIG_HOME/autostart`. The item is on while the
// file exists and does not say `Hidden=true` (the way a desktop's settings
// switch an item off without removing it).
class XdgAutostart : public LoginItem
{
public:
    // `program` is the absolute path that the entry starts; `fileName` the
    // entry's name in the autostart folder.
    explicit XdgAutostart(QString program, QString fileName = QStringLiteral("larkmoor.desktop"),
                          QString displayName = QStringLiteral("Larkmoor"));

    [[nodiscard]] bool isEnabled() const override;
    // On: the entry is written atomically (a temporary file renamed over
    // it). Off: the entry is removed.
    void setEnabled(bool enabled) override;

    // Where the entry lives; the environment is read at every call.
    [[nodiscard]] QString entryPath() const;

private:
    QString _program;
    QString _fileName;
    QString _displayName;
};

namespace autostart {

// `$XDG_CONFIG_HOME/autostart`, or `~/.config/autostart` when that variable
// is unset, empty or not an absolute path.
[[nodiscard]] QString autostartFolder();

// One argument of an `Exec` line, quoted: reserved characters are then
// literal, and `"`, `` ` ``, `$` and `\` are escaped with a backslash; `%`
// is doubled. The string escapes of the file format are not applied here.
[[nodiscard]] QString quoteExecArgument(const QString &argument);

// A value of type string as the file stores it: `\`, newline, tab and
// carriage return escaped.
[[nodiscard]] QString escapeEntryValue(const QString &value);

// The text of the entry that starts `program` at login.
[[nodiscard]] QByteArray entryText(const QString &program, const QString &displayName);

// Whether the entry's `[Desktop Entry]` group sets `Hidden=true`.
[[nodiscard]] bool isHiddenEntry(const QByteArray &text);

} // namespace autostart
