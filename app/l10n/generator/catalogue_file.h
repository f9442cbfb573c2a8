#pragma once

// Reading and checking the JSON message catalogues (format in
// app/l10n/intl/README.md). Standard C++ and nlohmann-json only: the
// generator that uses it runs before anything of the app is built.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace msgcat {

enum class ArgumentKind { text, integer, number, value };

struct Argument {
    std::string name;
    ArgumentKind kind = ArgumentKind::text;
};

// A run of literal text, or the insertion of one argument (by position).
struct Piece {
    std::string text;
    int argument = -1;
};
using Pattern = std::vector<Piece>;

// The plural categories, in the order the generated tables index them.
enum class Category { zero, one, two, few, many, other };
inline constexpr int categoryCount = 6;
inline constexpr std::array<const char *, categoryCount> categoryNames{"zero", "one", "two", "few", "many", "other"};

struct Message {
    std::string key;
    std::vector<Argument> arguments;
    bool plural = false;
    // A text message has the form `other` only.
    std::array<std::optional<Pattern>, categoryCount> forms;
    // Reference only: the text the accessor itself carries, where it differs.
    std::optional<Pattern> carried;
    // Reference only: the values the accessor passes itself, one per
    // argument; such an accessor takes no parameters.
    std::vector<std::string> accessorPasses;

    [[nodiscard]] const std::optional<Pattern> &form(Category c) const { return forms[static_cast<int>(c)]; }
};

struct Catalogue {
    std::string locale;
    std::vector<Message> messages;
};

struct ReadResult {
    std::optional<Catalogue> catalogue;
    std::vector<std::string> errors;
};

// The locale of a catalogue file: "messages_ja.json" gives "ja"; empty when
// the name has another shape.
[[nodiscard]] std::string localeOfFileName(const std::string &fileName);

// The reference catalogue (English) declares every key, its arguments with
// their kinds, and what its accessor carries.
[[nodiscard]] ReadResult readReference(const std::string &json, const std::string &fileName);

// Any other catalogue: the reference's keys in the same order, the same
// arguments by name, its own texts.
[[nodiscard]] ReadResult readTranslation(const std::string &json, const std::string &fileName,
                                         const Catalogue &reference);

} // namespace msgcat
