/*
 * Turns checked catalogues into C++ source text, held in memory as name and content pairs; nothing
 * is written to disk here. generateSources calls one function per shared file and a TableWriter
 * per catalogue. The enum, the key names, the accessors and the reference rows walk the
 * reference's messages in the same order, so a key's enum value is also its row number.
 * Translation rows follow their own catalogue's order, which therefore has to equal the
 * reference's. Names that become C++ identifiers go through identifierFor, so declarations,
 * definitions and enumerators agree.
 */
#include "app/l10n/generator/code_writer.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace msgcat {
namespace {

const char *const banner = "// Made by larkmoor-l10n-generator from app/l10n/intl/messages_*.json; edit those.\n";

const std::set<std::string> &reservedIdentifiers()
{
    // Built on the first call and shared by later ones. The macros matter as much as the keywords:
    // a parameter named signals would be replaced by the preprocessor before the compiler saw it.
    static const std::set<std::string> names{
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // Macros of Qt and of the C library.
        "emit", "signals", "slots", "foreach", "forever", "errno", "assert", "stdin", "stdout", "stderr", "unix",
        "linux", "major", "minor"};
    return names;
}

// UTF-8 (already checked by the JSON parser) to UTF-16 code units.
std::u16string utf16(const std::string &text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The leading byte alone gives the length, and its remaining low bits start the code
        // point. For the bytes C3 A9, the length is 2, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives
        // 0xE9.
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // Points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which splits into 0xD83D and 0xDE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
    }
    return out;
}

// A C++ string literal body of the text: printable ASCII as it is, the rest
// as escapes, so the generated file is plain ASCII.
std::string literalBody(const std::u16string &text)
{
    std::string out;
    char buffer[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A universal character name may not denote a surrogate, so a pair is joined again and
        // written as one \U escape: D83D DE00 becomes \U0001F600. In the u"" literal the compiler
        // makes two units of it again, so sizes counted in units still hold.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            // An octal escape ends after three digits at most, so padding to three keeps a
            // following digit apart: a tab and then "1" give \0111, read as the same two
            // characters. A hexadecimal escape would swallow the digit.
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
            out += buffer;
        } else if (c < 0x10000) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// parameterList looks at the last character of the result, so a reference type has to end in "&"
// with no space after it.
std::string parameterType(ArgumentKind kind)
{
    switch (kind) {
    case ArgumentKind::integer:
        return "qint64";
    case ArgumentKind::number:
        return "double";
    case ArgumentKind::value:
        return "const QVariant &";
    case ArgumentKind::text:
        break;
    }
    return "const QString &";
}

// Used for both the declaration and the definition of an accessor, which keeps their signatures
// equal.
std::string parameterList(const Message &message)
{
    if (!message.accessorPasses.empty())
        return {};
    std::string list;
    for (const Argument &argument : message.arguments) {
        const std::string type = parameterType(argument.kind);
        // The space is left out after "&": an integer count and a text name give "qint64 count,
        // const QString &name".
        list += (list.empty() ? "" : ", ") + type + (type.back() == '&' ? "" : " ") + identifierFor(argument.name);
    }
    return list;
}

// The tables of one catalogue: its text pool, the pieces, the forms and one
// row per key. `carried`, for the reference, adds a second row set holding
// the accessors' own texts.
class TableWriter {
public:
    // Keeps a reference to the catalogue, which has to outlive the writer.
    explicit TableWriter(const Catalogue &catalogue) : _catalogue(catalogue) {}

    // Meant for one call per object: the pool, pieces and forms gather in the members, and a
    // second call would append the forms again.
    std::string write(bool withCarried)
    {
        // Rows are held back as strings because making them fills the pool, pieces and forms,
        // which come earlier in the output.
        std::vector<std::string> rows;
        std::vector<std::string> carriedRows;
        for (const Message &message : _catalogue.messages) {
            std::array<long, categoryCount> forms{};
            for (int c = 0; c < categoryCount; ++c)
                forms[c] = message.forms[c] ? addForm(*message.forms[c]) : -1;
            rows.push_back(row(message, forms));
            if (withCarried) {
                // The carried row starts as a copy of the ordinary one and replaces the form
                // "other" alone, so a message without a carried text points at the same forms in
                // both tables.
                if (message.carried)
                    forms[static_cast<int>(Category::other)] = addForm(*message.carried);
                carriedRows.push_back(row(message, forms));
            }
        }

        std::ostringstream out;
        // The locale in the namespace keeps the equally named tables of different catalogues
        // apart. catalogueIndex builds the same name and has to change with it.
        const std::string space = "generated_" + _catalogue.locale;
        out << banner << "#include \"app/l10n/intl/catalogue_data.h\"\n\n"
            << "namespace intl::" << space << " {\nnamespace {\n\n";
        out << "constexpr char16_t text[] =\n";
        if (_pool.empty())
            out << "    u\"\"";
        // The compiler joins adjacent literals into one array, so the line breaks between them
        // take no room and the offsets run straight through.
        for (const std::string &line : _pool)
            out << "    u\"" << line << "\"\n";
        // The closing row of pieces, like that of forms, keeps the array from being empty, which
        // C++ does not allow.
        out << ";\n\nconstexpr MessagePiece pieces[] = {\n" << _pieces.str() << "    {0, 0, -1},\n};\n\n";
        out << "constexpr MessageForm forms[] = {\n" << _forms.str() << "    {0, 0},\n};\n\n";
        writeRows(out, "messages", rows);
        if (withCarried)
            writeRows(out, "carriedMessages", carriedRows);
        out << "} // namespace\n\n";
        // A const object at namespace scope is local to its source file unless declared extern,
        // and catalogues.cpp has to link to this one.
        out << "extern const CatalogueData catalogue{\"" << _catalogue.locale << "\", text, pieces, forms, messages};\n";
        if (withCarried)
            out << "extern const CatalogueData carried{\"" << _catalogue.locale
                << "\", text, pieces, forms, carriedMessages};\n";
        out << "\n} // namespace intl::" << space << "\n";
        return out.str();
    }

private:
    // The values follow the field order of MessageData. A plural message with one argument, form 4
    // for "one" and form 5 for "other" gives {1, true, {-1, 4, -1, -1, -1, 5}}.
    static std::string row(const Message &message, const std::array<long, categoryCount> &forms)
    {
        std::string text = "    {" + std::to_string(message.arguments.size()) + ", "
                           + (message.plural ? "true" : "false") + ", {";
        for (int c = 0; c < categoryCount; ++c)
            text += (c ? ", " : "") + std::to_string(forms[c]);
        return text + "}}, // " + message.key + "\n";
    }

    static void writeRows(std::ostringstream &out, const char *name, const std::vector<std::string> &rows)
    {
        out << "constexpr MessageData " << name << "[] = {\n";
        for (const std::string &row : rows)
            out << row;
        // Lookups use the key as an index into this table, so a row count that differs from the
        // number of keys has to stop the build.
        out << "};\nstatic_assert(sizeof " << name << " / sizeof " << name << "[0] == messageKeyCount);\n\n";
    }

    // Returns the index of the new form. A form stores just its first piece and a count, so its
    // pieces must be written in one unbroken run. In a fresh writer, "Hi " followed by argument 0
    // gives the pieces {0, 3, -1} and {0, 0, 0}, the form {0, 2} and the result 0.
    long addForm(const Pattern &pattern)
    {
        const long first = _pieceCount;
        for (const Piece &piece : pattern) {
            if (piece.argument >= 0) {
                _pieces << "    {0, 0, " << piece.argument << "},\n";
            } else {
                const std::u16string text = utf16(piece.text);
                // Offset and size count UTF-16 units, not the bytes of the catalogue's UTF-8.
                _pieces << "    {" << offsetOf(text) << ", " << text.size() << ", -1},\n";
            }
            ++_pieceCount;
        }
        _forms << "    {" << first << ", " << pattern.size() << "},\n";
        return _formCount++;
    }

    // Equal runs share one place in the pool.
    std::size_t offsetOf(const std::u16string &text)
    {
        const auto known = _offsets.find(text);
        if (known != _offsets.end())
            return known->second;
        _offsets.emplace(text, _poolSize);
        _pool.push_back(literalBody(text));
        const std::size_t offset = _poolSize;
        // Advances by the units of the text, not by the length of its escaped literal: U+00E9
        // takes six characters in the source but one unit in the pool.
        _poolSize += text.size();
        return offset;
    }

    const Catalogue &_catalogue;
    // Escaped runs in the order of their offsets; reordering them would break the offsets already
    // written into pieces.
    std::vector<std::string> _pool;
    std::map<std::u16string, std::size_t> _offsets;
    std::size_t _poolSize = 0;
    std::ostringstream _pieces;
    // Rows written to the stream so far, and so the index of the next piece; _formCount does the
    // same for forms.
    long _pieceCount = 0;
    std::ostringstream _forms;
    long _formCount = 0;
};

std::string keyHeader(const Catalogue &reference)
{
    std::ostringstream out;
    out << banner << "#pragma once\n\n#include <QtGlobal>\n\n"
        << "// The message keys, in C byte order of their texts.\n"
        << "enum class MessageKey : quint16 {\n";
    // Enumerators get no explicit values, so they count from 0 and can index the tables. The
    // quint16 base leaves room for 65536 keys.
    for (const Message &message : reference.messages)
        out << "    " << identifierFor(message.key) << ",\n";
    out << "};\n\ninline constexpr int messageKeyCount = " << reference.messages.size() << ";\n\n"
        << "// The text of each key, in key order.\n"
        << "extern const char *const messageKeyNames[messageKeyCount];\n";
    return out.str();
}

std::string keySource(const Catalogue &reference)
{
    std::ostringstream out;
    out << banner << "#include \"app/l10n/generated/message_key.h\"\n\n"
        << "const char *const messageKeyNames[messageKeyCount] = {\n";
    // Writes the key itself, not its identifier: the key "delete" has the enumerator delete_ but
    // the text "delete".
    for (const Message &message : reference.messages)
        out << "    \"" << message.key << "\",\n";
    out << "};\n";
    return out.str();
}

std::string accessorHeader(const Catalogue &reference)
{
    std::ostringstream out;
    out << banner << "#pragma once\n\n#include <QString>\n#include <QVariant>\n\n"
        << "// One accessor per message key, named as the key (a C++ keyword takes a\n"
        << "// trailing \"_\"). Each answers in the locale that was loaded last.\n"
        << "class MessageAccessors\n{\npublic:\n";
    for (const Message &message : reference.messages)
        out << "    [[nodiscard]] QString " << identifierFor(message.key) << "(" << parameterList(message)
            << ") const;\n";
    out << "\nprotected:\n    MessageAccessors() = default;\n};\n";
    return out.str();
}

std::string accessorSource(const Catalogue &reference)
{
    std::ostringstream out;
    out << banner << "#include \"app/l10n/generated/message_accessors.h\"\n\n"
        << "#include \"app/l10n/generated/message_key.h\"\n#include \"app/l10n/intl/intl.h\"\n\n";
    for (const Message &message : reference.messages) {
        const std::string name = identifierFor(message.key);
        out << "QString MessageAccessors::" << name << "(" << parameterList(message) << ") const\n{\n";
        // Without arguments the call omits args, since an array with no elements could not be
        // declared.
        if (message.arguments.empty()) {
            out << "    return intl::message(MessageKey::" << name << ");\n}\n\n";
            continue;
        }
        std::string values;
        for (std::size_t i = 0; i < message.arguments.size(); ++i) {
            // Values the accessor passes itself become string literals, and accessorPasses must
            // then hold one per argument. Otherwise the parameter is passed on under the name
            // parameterList gave it.
            const std::string value = message.accessorPasses.empty()
                                          ? identifierFor(message.arguments[i].name)
                                          : "QStringLiteral(\"" + literalBody(utf16(message.accessorPasses[i])) + "\")";
            values += (i ? ", " : "") + value;
        }
        // The order here is the argument position that the pieces refer to.
        out << "    const QVariant args[] = {" << values << "};\n"
            << "    return intl::message(MessageKey::" << name << ", args);\n}\n\n";
    }
    return out.str();
}

std::string catalogueIndex(const Catalogue &reference, const std::vector<Catalogue> &translations)
{
    std::ostringstream out;
    out << banner << "#include \"app/l10n/intl/catalogue_data.h\"\n\n";
    // Pointers avoid copying the catalogues, and the reference's address marks it in the loop
    // below.
    std::vector<const Catalogue *> all{&reference};
    for (const Catalogue &translation : translations)
        all.push_back(&translation);
    for (const Catalogue *catalogue : all) {
        out << "namespace intl::generated_" << catalogue->locale << " {\nextern const CatalogueData catalogue;\n";
        // TableWriter defines the carried table for the reference alone, so declaring it elsewhere
        // would name an object that does not exist.
        if (catalogue == &reference)
            out << "extern const CatalogueData carried;\n";
        out << "}\n";
    }
    out << "\nnamespace intl {\n\nconst CatalogueData *generatedCatalogue(QStringView localeName)\n{\n";
    for (const Catalogue *catalogue : all)
        out << "    if (localeName == u\"" << catalogue->locale << "\")\n        return &generated_"
            << catalogue->locale << "::catalogue;\n";
    out << "    return nullptr;\n}\n\nconst CatalogueData &carriedTexts()\n{\n    return generated_"
        << reference.locale << "::carried;\n}\n\n} // namespace intl\n";
    return out.str();
}

} // namespace

// Compares the whole name: "new" becomes "new_", while "newItem" stays.
std::string identifierFor(const std::string &name)
{
    return reservedIdentifiers().count(name) ? name + "_" : name;
}

std::vector<GeneratedFile> generateSources(const Catalogue &reference, const std::vector<Catalogue> &translations)
{
    // File names contain the locale, so two catalogues of one locale would give two entries with
    // the same name; the caller has to rule that out.
    std::vector<GeneratedFile> files{
        {"message_key.h", keyHeader(reference)},
        {"message_keys.cpp", keySource(reference)},
        {"message_accessors.h", accessorHeader(reference)},
        {"message_accessors.cpp", accessorSource(reference)},
        {"catalogues.cpp", catalogueIndex(reference, translations)},
        {"messages_" + reference.locale + ".cpp", TableWriter(reference).write(true)},
    };
    for (const Catalogue &translation : translations)
        files.push_back({"messages_" + translation.locale + ".cpp", TableWriter(translation).write(false)});
    return files;
}

} // namespace msgcat
