#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

// The app's key-value preferences store: one JSON object in one owner-only
// file. Every change is written through at once with an atomic replace, and
// the values in memory change only when the file did, so a failed write
// leaves both as they were.
class PreferencesFile
{
public:
    // Reads the store's file; a missing file is an empty store. Raises when
    // the file cannot be read or holds anything but a JSON object, and then
    // leaves it as it is.
    [[nodiscard]] static std::shared_ptr<PreferencesFile> open(const QString &path);

    [[nodiscard]] std::optional<QJsonValue> value(const QString &key) const;
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);
    void clear();

    [[nodiscard]] const QString &path() const { return _path; }

private:
    PreferencesFile(QString path, QJsonObject values);
    void replace(QJsonObject values);

    QString _path;
    QJsonObject _values;
};
