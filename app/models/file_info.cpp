#include "app/models/file_info.h"

auto FileInfo::fields()
{
    using namespace rec;
    return std::tuple{field(&FileInfo::size, "size"), field(&FileInfo::lastModified, "lastModified")};
}

REC_INSTANTIATE(FileInfo);
