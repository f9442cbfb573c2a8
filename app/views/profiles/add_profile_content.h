#pragma once

// What the add-profile sheet reads: the links already stored, which the
// link dialog marks as existing.

#include <QSet>
#include <QString>

namespace cells {
class Ref;
}

struct AddProfileContent
{
    QSet<QString> knownLinks;

    friend bool operator==(const AddProfileContent &, const AddProfileContent &) = default;
};

[[nodiscard]] AddProfileContent addProfileContent(cells::Ref &ref);
