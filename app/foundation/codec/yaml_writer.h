#pragma once

// The application's YAML writer.
//
// One fixed set of rules writes both the configuration handed to the core and
// the texts shown in the editors: block style throughout, two blanks per
// level, every text value double-quoted unless it fits a literal block, keys
// bare whenever a reader would take them back as the same text, and a key
// longer than 1,024 bytes as written in the explicit "? " form. The same
// value always gives the same bytes, so the text can be fingerprinted.

#include "app/foundation/records/json.h"

#include <QByteArray>
#include <QString>

#include <string>

// The YAML document of `value`, without a document marker, ending with a line
// break. Text inside the tree is UTF-8; invalid sequences and lone surrogates
// are written as U+FFFD.
[[nodiscard]] QString writeYaml(const Json &value);
// The same document as UTF-8 bytes, as it is written to a file.
[[nodiscard]] QByteArray writeYamlUtf8(const Json &value);

// The plain form of a null, bool or number scalar as the writer writes it:
// "null", "true", decimal integers, the shortest real text that reads back as
// the same number (always with a decimal point or an exponent), ".nan",
// ".inf" and "-.inf". Texts come back unchanged; other values as compact JSON.
[[nodiscard]] std::string yamlPlainText(const Json &scalar);

// The process-wide encoder; encoding through it is `writeYaml`.
class Yaml
{
public:
    [[nodiscard]] QString encode(const Json &value) const { return writeYaml(value); }
};

[[nodiscard]] const Yaml &yaml();
