/*
 * Reads an asset as the bytes of the file found by joining the root folder and its path, keeping
 * absence apart from failure to read.
 */
#include "packages/tray/tray_assets.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

FolderTrayAssets::FolderTrayAssets(QString root)
    : _root(std::move(root))
{
}

std::optional<QByteArray> FolderTrayAssets::load(const QString &path) const
{
    QFile file(_root + u'/' + path);
    // A folder at that path counts as no asset too.
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read the asset " + path + ": " + file.errorString()).toStdString());
    return file.readAll();
}
