#pragma once

// Writes the C++ sources made from the checked catalogues: the key enum, the
// tables of each catalogue and the accessors of AppLocalizations.

#include "app/l10n/generator/catalogue_file.h"

#include <string>
#include <vector>

namespace msgcat {

struct GeneratedFile {
    std::string name;
    std::string content;
};

// The C++ name of a key or an argument: the name itself, or the name with a
// trailing "_" where it is a keyword or a common macro.
[[nodiscard]] std::string identifierFor(const std::string &name);

// message_key.h, message_keys.cpp, message_accessors.h,
// message_accessors.cpp, catalogues.cpp and messages_<locale>.cpp for the
// reference and for each translation.
[[nodiscard]] std::vector<GeneratedFile> generateSources(const Catalogue &reference,
                                                         const std::vector<Catalogue> &translations);

} // namespace msgcat
