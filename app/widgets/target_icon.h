#pragma once

// Target icons: the pictures of proxy groups, icon sets and custom-profile
// entries, with a letter monogram as their fallback.

#include "platform/ui/view.h"

#include <QImage>
#include <QString>

// The monogram of a name: its first Unicode letter or digit upper-cased;
// else its first user-perceived character; empty for an empty name.
[[nodiscard]] QString groupMonogramMark(const QString &name);

// The icon of the application package that owns a connection. This
// platform has no package-icon service, so it holds an empty box of its
// size; a new name starts a new load generation and clears the image.
class PackageIcon : public ui::View
{
public:
    explicit PackageIcon(QString packageName = {}, int size = 24, QWidget *parent = nullptr);

    void setPackageName(const QString &packageName);
    [[nodiscard]] const QString &packageName() const { return _packageName; }
    [[nodiscard]] int generation() const { return _generation; }
    [[nodiscard]] bool hasImage() const { return !_image.isNull(); }

private:
    QString _packageName;
    int _generation = 0;
    QImage _image;
};
