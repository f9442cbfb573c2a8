#pragma once

// The size and time of a resource file, as the resource screens show them.

#include "app/foundation/records/record.h"

#include <optional>

struct FileInfo : Record<FileInfo>
{
    qint64 size = 0;
    // Absent when the file system cannot tell it or gives a year before 1971.
    std::optional<QDateTime> lastModified;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&FileInfo::size, "size"), field(&FileInfo::lastModified, "lastModified")};
    }
    static constexpr std::string_view typeName = "FileInfo";
};
REC_EXTERN(FileInfo);
