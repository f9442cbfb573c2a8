#pragma once

// YAML text read into JSON values: plain scalars resolved to null, bools,
// integers and floats (quoted ones stay text), merge keys ("<<") applied, and
// limits on size, depth and the number of values (aliases can multiply a
// small text into a huge tree).

#include "external/brannock-core/json_types.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace brannock {

class YamlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raises YamlError, whose text names the line and column of a syntax error
// ("yaml: line 3, column 5: ...").
[[nodiscard]] Json parseYaml(const QByteArray &text);

// Reads a file; a missing or unreadable file raises YamlError too.
[[nodiscard]] Json parseYamlFile(const QString &path);

// The largest YAML text accepted.
inline constexpr qsizetype maxYamlSize = 32 * 1024 * 1024;

} // namespace brannock
