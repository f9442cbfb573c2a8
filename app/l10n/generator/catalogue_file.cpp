/*
 * Turns the JSON text of one message catalogue into a checked catalogue, or into a list of errors
 * and no catalogue. Both public readers run the same class, and whether it holds a reference
 * decides which rules apply. The text is parsed first, then the entries are walked in file order,
 * and each one has its placeholders resolved to argument positions. The reference has to be read
 * before any translation, which takes its keys, their order and its arguments from it. Problems
 * are collected instead of thrown, so one run can report several.
 */
#include "app/l10n/generator/catalogue_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace msgcat {
namespace {

using Json = nlohmann::ordered_json;

// Names that AppLocalizations has of its own, beside one accessor per key.
const std::set<std::string> reservedKeys{"load", "lookup", "supportedLocales"};

// Reads a single file: the messages and errors gather in its fields, and read() moves them out at
// the end, so every file needs a new instance.
class Reader {
public:
    // The reference is kept as a plain pointer and not owned; it has to outlive the reader. Null
    // means that the file being read is itself the reference.
    Reader(std::string fileName, const Catalogue *reference) : _fileName(std::move(fileName)), _reference(reference) {}

    ReadResult read(const std::string &json)
    {
        std::optional<Json> document = parse(json);
        if (document && !document->is_object())
            fail({}, "the file holds one JSON object, from message key to message");
        if (document && document->is_object())
            readMessages(*document);
        ReadResult result;
        // A single error withholds the whole catalogue. The steps before may therefore keep a
        // faulty message in the list without it ever reaching a caller.
        if (_errors.empty())
            result.catalogue = Catalogue{localeOfFileName(_fileName), std::move(_messages)};
        result.errors = std::move(_errors);
        return result;
    }

private:
    // An empty key marks an error about the whole file. Other methods compare the number of errors
    // before and after a step to learn whether it failed, so every failure has to be recorded
    // here.
    void fail(const std::string &key, const std::string &what)
    {
        _errors.push_back(_fileName + ": " + (key.empty() ? std::string() : "`" + key + "`: ") + what);
    }

    [[nodiscard]] bool isReference() const { return _reference == nullptr; }
    // Dereferences the reference, so it may be called only while reading a translation. The locale
    // "de" gives "messages_de.json".
    [[nodiscard]] std::string referenceName() const { return "messages_" + _reference->locale + ".json"; }

    std::optional<Json> parse(const std::string &json)
    {
        // A repeated key would silently replace the first one.
        std::set<std::string> seen;
        // The keys of the outermost object are reported at depth 1, and those are the message
        // keys. Members such as "text" lie deeper and recur in many messages, so they must not be
        // counted here.
        auto noteKeys = [&](int depth, Json::parse_event_t event, Json &parsed) {
            if (depth == 1 && event == Json::parse_event_t::key) {
                const std::string key = parsed.get<std::string>();
                if (!seen.insert(key).second)
                    fail(key, "appears more than once");
            }
            // Returning true keeps the value in the document; the callback only observes.
            return true;
        };
        try {
            return Json::parse(json, noteKeys);
        } catch (const Json::exception &e) {
            fail({}, std::string("not valid JSON: ") + e.what());
            return std::nullopt;
        }
    }

    void readMessages(const Json &document)
    {
        // Positions in the reference, by key. They serve both to find a key and to check the order
        // of a translation.
        std::map<std::string, std::size_t> referenceIndex;
        if (_reference) {
            for (std::size_t i = 0; i < _reference->messages.size(); ++i)
                referenceIndex.emplace(_reference->messages[i].key, i);
        }
        std::string previous;
        std::optional<std::size_t> previousIndex;
        std::set<std::string> present;
        for (const auto &[key, value] : document.items()) {
            // A repeated key has already been reported during parsing.
            if (!present.insert(key).second)
                continue;
            const Message *reference = nullptr;
            if (isReference()) {
                if (!isKeyName(key))
                    fail(key, "a key is a lower camel case name of ASCII letters and digits");
                else if (reservedKeys.count(key))
                    fail(key, "is a name AppLocalizations has of its own");
                // Uppercase letters come before lowercase ones in byte order, so "appTitle"
                // belongs before "apple". The key becomes the new point of comparison even after
                // an error, so one misplaced key does not make all later ones fail.
                if (!previous.empty() && key < previous)
                    fail(key, "stands after `" + previous + "`: the keys go in C byte order");
            } else {
                const auto found = referenceIndex.find(key);
                if (found == referenceIndex.end()) {
                    fail(key, "is not a key of " + referenceName());
                    // An unknown key is left out of the order check, as it has no position to
                    // compare.
                    continue;
                }
                // With the reference order a, b, c, a file giving a, c, b fails at b, since
                // position 1 is below 2.
                if (previousIndex && found->second < *previousIndex)
                    fail(key, "stands after `" + previous + "`: the keys go in the order of " + referenceName()
                                  + " (C byte order)");
                previousIndex = found->second;
                reference = &_reference->messages[found->second];
            }
            previous = key;
            if (std::optional<Message> message = readMessage(key, value, reference))
                _messages.push_back(std::move(*message));
        }
        if (_reference) {
            for (const Message &message : _reference->messages) {
                // Looks at the keys seen, not at the messages accepted, so a message that was
                // present but faulty is not reported as missing too.
                if (!present.count(message.key))
                    fail(message.key, "is missing (every key of " + referenceName() + " needs a message)");
            }
        }
    }

    // Compares character ranges directly, so the result does not depend on the C locale. Argument
    // names follow the same rule: "itemCount2" passes, while "ItemCount", "item_count" and an
    // empty name do not.
    static bool isKeyName(const std::string &key)
    {
        if (key.empty() || key[0] < 'a' || key[0] > 'z')
            return false;
        return std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    }

    // Builds one message, or returns nothing once an error makes further checks pointless. The
    // members and arguments are checked before any text, because placeholders can only be resolved
    // against a valid argument list.
    std::optional<Message> readMessage(const std::string &key, const Json &value, const Message *reference)
    {
        Message message;
        message.key = key;
        // A translation takes over the reference's arguments with their kinds and order, so an
        // argument position means the same in every language. Its own "args" are only compared
        // with them.
        if (reference)
            message.arguments = reference->arguments;
        // The short form, a bare string, is for messages without arguments; any placeholder in it
        // is reported as unknown.
        if (value.is_string()) {
            if (reference && !reference->arguments.empty()) {
                fail(key, "takes the arguments (" + argumentNames(reference->arguments)
                              + "): write it as {\"args\": [...], \"text\": ...}");
                return std::nullopt;
            }
            return withForm(std::move(message), Category::other, value.get<std::string>());
        }
        if (!value.is_object()) {
            fail(key, "a message is a text or an object");
            return std::nullopt;
        }
        const std::size_t errorsBefore = _errors.size();
        checkMembers(key, value);
        if (value.contains("args"))
            readArguments(key, value["args"], reference, message);
        else if (reference && !reference->arguments.empty())
            fail(key, "takes the arguments (" + argumentNames(reference->arguments) + ") in " + referenceName()
                          + "; give them as \"args\"");
        if (_errors.size() != errorsBefore)
            return std::nullopt;

        const bool hasText = value.contains("text");
        const bool hasPlural = value.contains("plural");
        // Equal flags mean that both members are there or neither is, and both cases are errors.
        if (hasText == hasPlural) {
            fail(key, "a message object has either \"text\" or \"plural\"");
            return std::nullopt;
        }
        if (hasText)
            readTextForm(key, value["text"], message);
        else
            readPluralForms(key, value["plural"], message);
        if (value.contains("carried"))
            message.carried = readPattern(key, value["carried"], message.arguments, "\"carried\"");
        if (value.contains("accessorPasses"))
            readAccessorPasses(key, value["accessorPasses"], message);
        if (_errors.size() != errorsBefore)
            return std::nullopt;
        // Runs only when all texts were read, because a form that failed to parse would make its
        // arguments look unused.
        checkEveryArgumentUsed(message);
        return message;
    }

    // "carried" and "accessorPasses" are accepted in the reference only; a translation that has
    // them is rejected.
    void checkMembers(const std::string &key, const Json &value)
    {
        static const std::set<std::string> referenceMembers{"args", "text", "plural", "carried", "accessorPasses"};
        static const std::set<std::string> translationMembers{"args", "text", "plural"};
        const auto &allowed = isReference() ? referenceMembers : translationMembers;
        for (const auto &[member, memberValue] : value.items()) {
            if (!allowed.count(member))
                fail(key, "\"" + member + "\" has no meaning here");
        }
    }

    static std::string argumentNames(const std::vector<Argument> &arguments)
    {
        std::string names;
        for (const Argument &argument : arguments)
            names += (names.empty() ? "" : ", ") + argument.name;
        return names;
    }

    // The two kinds of file write the list differently: the reference declares "count:integer",
    // and a translation repeats just "count". For a translation the names have to match in number
    // and order, and the message is left unchanged.
    void readArguments(const std::string &key, const Json &list, const Message *reference, Message &message)
    {
        // An empty list is refused as well; a message without arguments leaves out "args".
        if (!list.is_array() || list.empty()
            || !std::all_of(list.begin(), list.end(), [](const Json &item) { return item.is_string(); })) {
            fail(key, "\"args\" is a list of argument names");
            return;
        }
        std::vector<std::string> items;
        for (const Json &item : list)
            items.push_back(item.get<std::string>());
        if (reference) {
            std::vector<std::string> expected;
            for (const Argument &argument : reference->arguments)
                expected.push_back(argument.name);
            if (expected.empty()) {
                fail(key, "takes no arguments in " + referenceName());
            } else if (items != expected) {
                std::string given;
                for (const std::string &item : items)
                    given += (given.empty() ? "" : ", ") + item;
                fail(key, "takes (" + argumentNames(reference->arguments) + ") in " + referenceName()
                              + ", but this file gives (" + given + ")");
            }
            return;
        }
        static const std::map<std::string, ArgumentKind> kinds{{"text", ArgumentKind::text},
                                                               {"integer", ArgumentKind::integer},
                                                               {"number", ArgumentKind::number},
                                                               {"value", ArgumentKind::value}};
        for (const std::string &item : items) {
            // The split is at the first colon: "count:integer" gives the name "count" and the kind
            // "integer". With no colon the kind lookup is skipped and the item is reported.
            const std::size_t colon = item.find(':');
            const std::string name = item.substr(0, colon);
            const auto kind = colon == std::string::npos ? kinds.end() : kinds.find(item.substr(colon + 1));
            if (kind == kinds.end()) {
                fail(key, "the argument \"" + item + "\" is written name:kind, the kind one of text, integer, "
                                                     "number, value");
            } else if (!isKeyName(name)) {
                fail(key, "the argument name \"" + name + "\" is not a lower camel case name");
            } else if (std::any_of(message.arguments.begin(), message.arguments.end(),
                                   [&](const Argument &a) { return a.name == name; })) {
                fail(key, "the argument " + name + " is declared twice");
            } else {
                // The position in this list is the number a placeholder resolves to, and the first
                // place is where a plural message has its count.
                message.arguments.push_back({name, kind->second});
            }
        }
    }

    // Takes the message by value, so a text that fails to parse discards the half-filled copy.
    std::optional<Message> withForm(Message message, Category category, const std::string &text)
    {
        const std::size_t errorsBefore = _errors.size();
        message.forms[static_cast<int>(category)] = parsePattern(message.key, text, message.arguments, "the text");
        if (_errors.size() != errorsBefore)
            return std::nullopt;
        checkEveryArgumentUsed(message);
        return message;
    }

    void readTextForm(const std::string &key, const Json &text, Message &message)
    {
        message.forms[static_cast<int>(Category::other)] = readPattern(key, text, message.arguments, "\"text\"");
    }

    // Fills one slot for each category given. Only "other" is required, and an unknown category is
    // reported without stopping the rest.
    void readPluralForms(const std::string &key, const Json &plural, Message &message)
    {
        if (!plural.is_object()) {
            fail(key, "\"plural\" maps plural categories to texts");
            return;
        }
        // A message without arguments is treated as having a text argument, so it fails the next
        // test without the first element being read.
        const ArgumentKind countKind = message.arguments.empty() ? ArgumentKind::text : message.arguments[0].kind;
        if (countKind != ArgumentKind::integer && countKind != ArgumentKind::number) {
            fail(key, "a plural message takes its count first, an integer or a number");
            return;
        }
        message.plural = true;
        for (const auto &[name, text] : plural.items()) {
            const auto category = std::find(categoryNames.begin(), categoryNames.end(), name);
            if (category == categoryNames.end()) {
                fail(key, "\"" + name + "\" is not a plural category (zero, one, two, few, many, other)");
                continue;
            }
            // The slot is the position in categoryNames, while the single text form uses the
            // numeric value of the category. Both index the same forms, so the two orders have to
            // agree.
            message.forms[category - categoryNames.begin()]
                = readPattern(key, text, message.arguments, "the form \"" + name + "\"");
        }
        if (!message.form(Category::other))
            fail(key, "a plural message needs the form \"other\"");
    }

    // Stores the texts in the order of the arguments, whatever order the JSON has them in.
    void readAccessorPasses(const std::string &key, const Json &passes, Message &message)
    {
        // With equal sizes and every argument found by name, no extra name can be left over. For
        // the arguments (count, name), an object with count and title has the right size but fails
        // at name.
        bool complete = passes.is_object() && passes.size() == message.arguments.size();
        for (const Argument &argument : message.arguments) {
            if (!complete)
                break;
            const auto value = passes.find(argument.name);
            complete = value != passes.end() && value->is_string();
            if (complete)
                message.accessorPasses.push_back(value->get<std::string>());
        }
        // Without arguments an empty object would count as complete, so that case is refused
        // separately.
        if (!complete || message.arguments.empty())
            fail(key, "\"accessorPasses\" maps every argument to the text the accessor passes");
    }

    std::optional<Pattern> readPattern(const std::string &key, const Json &text,
                                       const std::vector<Argument> &arguments, const std::string &where)
    {
        if (!text.is_string()) {
            fail(key, where + " is a JSON string");
            return std::nullopt;
        }
        return parsePattern(key, text.get<std::string>(), arguments, where);
    }

    // `{name}` inserts an argument; `{{` and `}}` stand for literal braces.
    std::optional<Pattern> parsePattern(const std::string &key, const std::string &text,
                                        const std::vector<Argument> &arguments, const std::string &where)
    {
        // Literal text is collected until a placeholder or the end. With the arguments (count,
        // total), "{count} of {total}" gives three pieces: argument 0, the literal " of " with -1,
        // and argument 1.
        Pattern pattern;
        std::string literal;
        auto flush = [&] {
            if (!literal.empty())
                pattern.push_back({std::move(literal), -1});
            // A string that was moved from has an unspecified value, so it is cleared before being
            // filled again.
            literal.clear();
        };
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            const bool doubled = i + 1 < text.size() && text[i + 1] == c;
            // Doubled braces have to be tested before single ones. In "{{{name}}}" the first two
            // give a literal "{", then "{name}" inserts the argument, and the last two give "}".
            if ((c == '{' || c == '}') && doubled) {
                literal += c;
                i += 2;
            } else if (c == '}') {
                fail(key, where + " has a \"}\" without its \"{\" (a literal one is written \"}}\")");
                return std::nullopt;
            } else if (c == '{') {
                const std::size_t close = text.find('}', i);
                if (close == std::string::npos) {
                    fail(key, where + " has a \"{\" without its \"}\" (a literal one is written \"{{\")");
                    return std::nullopt;
                }
                const std::string name = text.substr(i + 1, close - i - 1);
                const auto argument = std::find_if(arguments.begin(), arguments.end(),
                                                   [&](const Argument &a) { return a.name == name; });
                if (argument == arguments.end()) {
                    fail(key, where + " has the unknown placeholder {" + name + "}"
                                  + (arguments.empty() ? std::string(" (the message takes no arguments)")
                                                       : " (its arguments: " + argumentNames(arguments) + ")"));
                    return std::nullopt;
                }
                // The literal text before the placeholder has to be stored first, or the pieces
                // would change order.
                flush();
                pattern.push_back({{}, static_cast<int>(argument - arguments.begin())});
                i = close + 1;
            } else {
                literal += c;
                ++i;
            }
        }
        flush();
        return pattern;
    }

    // A forgotten placeholder drops what the caller passed. The count of a
    // plural message may stay out: it chooses the form.
    void checkEveryArgumentUsed(const Message &message)
    {
        // An argument has to occur in at least one form, not in all of them. Starting at 1 skips
        // the count, which readPluralForms requires to come first.
        for (std::size_t index = message.plural ? 1 : 0; index < message.arguments.size(); ++index) {
            const bool used = std::any_of(message.forms.begin(), message.forms.end(), [&](const auto &form) {
                return form && std::any_of(form->begin(), form->end(), [&](const Piece &piece) {
                           return piece.argument == static_cast<int>(index);
                       });
            });
            if (!used)
                fail(message.key, "never inserts its argument {" + message.arguments[index].name + "}");
        }
    }

    std::string _fileName;
    const Catalogue *_reference;
    std::vector<Message> _messages;
    std::vector<std::string> _errors;
};

} // namespace

std::string localeOfFileName(const std::string &fileName)
{
    // Only the part after the last slash counts: "l10n/messages_pt_BR.json" gives "pt_BR". Any
    // name that does not fit the pattern gives an empty string.
    const std::size_t slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string prefix = "messages_";
    const std::string suffix = ".json";
    // The length is tested first, so the prefix and suffix cannot overlap and the subtraction of
    // unsigned sizes cannot wrap. "messages_.json" is refused because nothing is left for the
    // locale.
    if (base.size() <= prefix.size() + suffix.size() || base.compare(0, prefix.size(), prefix) != 0
        || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string locale = base.substr(prefix.size(), base.size() - prefix.size() - suffix.size());
    // Only ASCII letters and underscores are accepted, so a name with a hyphen or a digit gives an
    // empty string.
    const bool plain = std::all_of(locale.begin(), locale.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    });
    return plain ? locale : std::string();
}

ReadResult readReference(const std::string &json, const std::string &fileName)
{
    return Reader(fileName, nullptr).read(json);
}

ReadResult readTranslation(const std::string &json, const std::string &fileName, const Catalogue &reference)
{
    // The pointer to the reference lives only as long as this temporary reader, and the messages
    // copy the arguments they need, so the result does not point back into the reference.
    return Reader(fileName, &reference).read(json);
}

} // namespace msgcat
