#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The application's packaged assets by path, as bytes.
class TrayAssets
{
public:
    virtual ~TrayAssets() = default;
    // None when there is no such asset; throws when one exists but cannot be
    // read.
    [[nodiscard]] virtual std::optional<QByteArray> load(const QString &path) const = 0;
};

// Assets as the files under a root folder (a resource root such as ":/assets"
// or a directory on disk).
class FolderTrayAssets : public TrayAssets
{
public:
    explicit FolderTrayAssets(QString root);
    [[nodiscard]] std::optional<QByteArray> load(const QString &path) const override;

private:
    QString _root;
};
