/*
 * Mirrors one JSON file as an object in memory. `open` parses the file once, and lookups are then
 * answered from memory alone. Each change builds a complete new object and hands it to `replace`,
 * which writes the file before it adopts the object.
 */
#include "app/common/settings/preferences_file.h"

#include "app/common/files/file_ops.h"

#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

PreferencesFile::PreferencesFile(QString path, QJsonObject values)
    : _path(std::move(path))
    , _values(std::move(values))
{
}

std::shared_ptr<PreferencesFile> PreferencesFile::open(const QString &path)
{
    QFile file(path);
    // Tested apart from the open below, so that a first run gives an empty store while a file that
    // exists but cannot be opened raises. The file is not created here; the first change does
    // that.
    if (!file.exists())
        return std::shared_ptr<PreferencesFile>(new PreferencesFile(path, {}));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("The preferences file is damaged: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::runtime_error("The preferences file does not hold an object");
    return std::shared_ptr<PreferencesFile>(new PreferencesFile(path, document.object()));
}

std::optional<QJsonValue> PreferencesFile::value(const QString &key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

void PreferencesFile::setValue(const QString &key, const QJsonValue &value)
{
    // The edit goes to a copy, because `_values` must still hold the old state if the write in
    // `replace` raises.
    QJsonObject next = _values;
    next.insert(key, value);
    replace(std::move(next));
}

void PreferencesFile::remove(const QString &key)
{
    // An absent key returns before `replace`, so it costs no file write.
    if (!_values.contains(key))
        return;
    QJsonObject next = _values;
    next.remove(key);
    replace(std::move(next));
}

void PreferencesFile::clear()
{
    replace({});
}

void PreferencesFile::replace(QJsonObject values)
{
    fileops::writeFileAtomicallyNow(_path, QJsonDocument(values).toJson(QJsonDocument::Compact));
    _values = std::move(values);
}
