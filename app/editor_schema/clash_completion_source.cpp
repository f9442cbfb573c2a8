/*
 * Suggests completions at the caret of a YAML configuration. complete() splits the line before the
 * caret, finds the path of the mapping around it and follows that path through the schema tree;
 * the node it reaches decides whether keys, values or the parts of a rule are offered. Where the
 * schema has no answer, the request's own word list is often used instead. Names defined in the
 * document itself come from NamesReader through namesOf(), which caches them by document version
 * and lets follow() carry them over edits that cannot matter. The parsed lines are cached by
 * version too, so requests must bring a new version whenever the text changes.
 */
#include "app/editor_schema/clash_completion_source.h"

#include "app/enum/rule_enums.h"
#include "app/editor_schema/completion_match.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Splits a line into its indent, an optional list marker with the spaces after it, and the rest: "
// - na" gives two spaces, "- " and "na". A dash counts as a marker only before a space or at the
// end, so "-5" is left whole in the third group.
const QRegularExpression &caretLinePattern()
{
    static const QRegularExpression pattern(u"^( *)(-(?: +|$))?(.*)$"_s);
    return pattern;
}

// A key, quoted or plain, a colon, whitespace and the value typed so far.
const QRegularExpression &valueTypedPattern()
{
    // Whitespace after the colon is required, so "type:" is not yet a value, and "a:b: c" gives
    // the key "a:b" with the value "c".
    static const QRegularExpression pattern(uR"(^('[^']*'|"[^"]*"|[^\s#'"{\[][^#]*?):\s+(.*)$)"_s);
    return pattern;
}

// Also matches empty text, which complete() rules out separately. The Unicode option lets letters
// outside ASCII count as part of a key.
const QRegularExpression &keyTypedPattern()
{
    static const QRegularExpression pattern(u"^[\\w.-]*$"_s, QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Finds the run of word characters and hyphens that ends the text, possibly an empty one:
// "foo.bar-b" gives "bar-b".
const QRegularExpression &wordPrefixPattern()
{
    static const QRegularExpression pattern(u"[\\w-]*$"_s, QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Finds `name` and `type` in an entry written on one line. A quoted value is taken whole, so
// {name: "a, b", type: ss} gives "a, b" and ss, while a plain value ends at the next comma or
// brace.
const QRegularExpression &flowFieldPattern()
{
    static const QRegularExpression pattern(
        uR"((?:^|[{,])\s*(name|type)\s*:\s*('[^']*'|"[^"]*"|[^,}]*))"_s);
    return pattern;
}

const QString kProxies = u"proxies"_s;
const QString kProxyGroups = u"proxy-groups"_s;

// Covers the sections of both predicates below. A section added to one of them must be added here
// too, or follow() would keep old names after an edit inside it.
bool isNamesSection(const QString &key)
{
    return key == kProxies || key == kProxyGroups || key == u"proxy-providers" || key == u"rule-providers"
        || key == u"sub-rules";
}

// In these sections a name is the `name` field of a list entry.
bool isEntrySection(const QString &key)
{
    return key == kProxies || key == kProxyGroups;
}

// In these sections the names are the keys of the mapping themselves.
bool isKeySection(const QString &key)
{
    return key == u"proxy-providers" || key == u"rule-providers" || key == u"sub-rules";
}

// Leaves trailing spaces in place, since they are part of what has been typed so far.
QString trimmedStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QList<CompletionSuggestion> plain(const QStringList &labels)
{
    QList<CompletionSuggestion> suggestions;
    suggestions.reserve(labels.size());
    for (const QString &label : labels)
        suggestions.append({label, std::nullopt, std::nullopt});
    return suggestions;
}

// `markerLength` pads the next line to the entry's content; the snippet is
// attached only when nothing but whitespace follows the caret.
CompletionSuggestion keySuggestion(const QString &key, const YamlNode &node, int markerLength, bool restIsBlank)
{
    CompletionSuggestion suggestion{key, nonEmpty(node->hint()), std::nullopt};
    if (!restIsBlank)
        return suggestion;
    // A scalar key becomes "key: ". Other kinds go on to a new line, padded and then indented by a
    // tab, and a list also gets its first "- ". For a list key typed after "- ", that is the key,
    // a colon, a line break, two spaces, a tab and "- ".
    QString insert = key;
    if (node->kind == YamlKind::scalar) {
        insert += u": "_s;
    } else {
        insert += u":\n"_s + QString(markerLength, u' ') + u'\t';
        if (node->kind == YamlKind::list)
            insert += u"- "_s;
    }
    suggestion.insertSnippet = escapeSnippet(insert);
    return suggestion;
}

// The fallback where the schema does not know the place: completes the last word before the caret
// from the request's words.
std::optional<CompletionResult> words(const CompletionRequest &request)
{
    const QString before = request.lineText.left(request.column);
    const QString prefix = wordPrefixPattern().match(before).captured(0);
    return completeFrom(prefix, plain(request.words));
}

// The rule types after which ruleParts() offers the options "no-resolve" and "src".
const QStringList &optionTypes()
{
    static const QStringList types{u"IP-CIDR"_s, u"IP-CIDR6"_s, u"IP-SUFFIX"_s, u"IP-ASN"_s, u"GEOIP"_s, u"RULE-SET"_s};
    return types;
}

// Closes the entry being read into groups or proxies.
struct NamesReader
{
    struct Item
    {
        // Where the entry's content starts, after its marker: 4 for "  - name: a". Its further
        // fields must start at the same column.
        int column = 0;
        QString name;
        QString type;
    };

    ClashCompletionSource::DocumentNames names;
    // The key of the latest top-level line; empty before the first one.
    QString section;
    // The indent of the section's first key. Deeper lines belong to that key's value and are not
    // names.
    std::optional<int> sectionIndent;
    // The indent of the section's first list item. Items at another indent belong to lists inside
    // an entry, such as the members of a group.
    std::optional<int> itemIndent;
    std::optional<Item> entry;

    // Files the entry under the current section, so it must run before `section` changes. An entry
    // without a name is dropped, and of several with the same name the first is kept. Calling it
    // without an open entry does nothing.
    void close()
    {
        if (!entry)
            return;
        if (!entry->name.isEmpty()) {
            auto &target = section == kProxyGroups ? names.groups : names.proxies;
            const bool known = std::any_of(target.begin(), target.end(),
                                           [&](const auto &named) { return named.first == entry->name; });
            if (!known)
                target.append({entry->name, entry->type});
        }
        entry.reset();
    }

    // Skips most lines before parsing them.
    [[nodiscard]] bool mayName(const QString &text) const
    {
        const int spaces = yamlLeadingSpaces(text);
        if (spaces == text.size())
            return false;
        const bool marker = yamlMarkerAt(text, spaces);
        // An unmarked line at column 0 may open a new section, whatever the current one is.
        if (spaces == 0 && !marker)
            return true;
        if (isKeySection(section))
            return !marker && (!sectionIndent || spaces == *sectionIndent);
        if (isEntrySection(section)) {
            if (marker)
                return true;
            if (!entry || spaces != entry->column)
                return false;
            // A cheap test that may let too much through, such as "name-x", as read() compares the
            // whole key. It must not hold back a line that read() would use, hence the quotes: the
            // key itself may be quoted.
            const QStringView rest = QStringView(text).mid(spaces);
            return rest.startsWith(u"name") || rest.startsWith(u"type") || rest.startsWith(u'\'')
                || rest.startsWith(u'"');
        }
        return false;
    }

    // Needs an open entry. If a field is repeated, the last value stays.
    void readFlow(const QString &text)
    {
        auto matches = flowFieldPattern().globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString value = unquoteYaml(match.captured(2));
            if (match.captured(1) == u"name")
                entry->name = value;
            else
                entry->type = value;
        }
    }

    // Takes the lines in document order, since the section, the indents and the open entry carry
    // over from one call to the next.
    void read(int row, const QString &text)
    {
        if (!mayName(text))
            return;
        const auto line = YamlLine::parse(text);
        if (!line)
            return;
        if (line->indent == 0 && !line->item) {
            // The open entry still belongs to the old section, so it is closed before the section
            // changes.
            close();
            section = line->key.value_or(QString());
            // Sections without names are marked too: follow() needs them to see where a section
            // with names ends.
            names.marks.append({row, isNamesSection(section)});
            sectionIndent.reset();
            itemIndent.reset();
            return;
        }
        if (isEntrySection(section)) {
            if (line->item) {
                if (!itemIndent)
                    itemIndent = line->indent;
                if (line->indent != *itemIndent)
                    return;
                close();
                entry = Item{line->column, {}, {}};
                // An entry in braces is read from this one line and closed at once, so the lines
                // after it cannot add fields to it.
                if (line->text.startsWith(u'{')) {
                    readFlow(line->text);
                    close();
                    return;
                }
            } else if (!entry || line->column != entry->column) {
                // A field of something nested inside the entry, or a line before the first item.
                return;
            }
            if (line->key == u"name")
                entry->name = *line->value;
            else if (line->key == u"type")
                entry->type = *line->value;
            return;
        }
        if (isKeySection(section)) {
            if (line->item || !line->key)
                return;
            if (!sectionIndent)
                sectionIndent = line->indent;
            if (line->indent != *sectionIndent)
                return;
            auto &target = section == u"proxy-providers" ? names.proxyProviders
                : section == u"rule-providers"           ? names.ruleProviders
                                                         : names.subRules;
            target.append(*line->key);
        }
    }
};

} // namespace

// The second value is shown beside the type as an example of its payload. It is empty for MATCH,
// which takes none.
const QList<std::pair<QString, QString>> &ruleTypeExamples()
{
    static const QList<std::pair<QString, QString>> table{
        {u"DOMAIN"_s, u"example.com"_s},
        {u"DOMAIN-SUFFIX"_s, u"example.com"_s},
        {u"DOMAIN-KEYWORD"_s, u"example"_s},
        {u"DOMAIN-WILDCARD"_s, u"*.example.com"_s},
        {u"DOMAIN-REGEX"_s, uR"(^(.+\.)?example\.com$)"_s},
        {u"GEOSITE"_s, u"cn"_s},
        {u"IP-CIDR"_s, u"192.168.0.0/16"_s},
        {u"IP-CIDR6"_s, u"fc00::/7"_s},
        {u"IP-SUFFIX"_s, u"8.8.8.8/24"_s},
        {u"IP-ASN"_s, u"13335"_s},
        {u"GEOIP"_s, u"CN"_s},
        {u"SRC-GEOIP"_s, u"CN"_s},
        {u"SRC-IP-ASN"_s, u"13335"_s},
        {u"SRC-IP-CIDR"_s, u"192.168.1.0/24"_s},
        {u"SRC-IP-SUFFIX"_s, u"192.168.1.1/24"_s},
        {u"DST-PORT"_s, u"443"_s},
        {u"SRC-PORT"_s, u"7777"_s},
        {u"IN-PORT"_s, u"7890"_s},
        {u"IN-TYPE"_s, u"SOCKS/HTTP"_s},
        {u"IN-USER"_s, u"user"_s},
        {u"IN-NAME"_s, u"listener"_s},
        {u"REMATCH-NAME"_s, u"rematch"_s},
        {u"PROCESS-NAME"_s, u"curl"_s},
        {u"PROCESS-NAME-REGEX"_s, u".*telegram.*"_s},
        {u"PROCESS-NAME-WILDCARD"_s, u"*telegram*"_s},
        {u"PROCESS-PATH"_s, u"/usr/bin/curl"_s},
        {u"PROCESS-PATH-REGEX"_s, u".*bin/curl"_s},
        {u"PROCESS-PATH-WILDCARD"_s, u"/usr/bin/*"_s},
        {u"UID"_s, u"1001"_s},
        {u"NETWORK"_s, u"udp"_s},
        {u"DSCP"_s, u"4"_s},
        {u"RULE-SET"_s, u"provider"_s},
        {u"SUB-RULE"_s, u"(NETWORK,tcp)"_s},
        {u"AND"_s, u"((DOMAIN,…),(NETWORK,udp))"_s},
        {u"OR"_s, u"((DOMAIN,…),(NETWORK,udp))"_s},
        {u"NOT"_s, u"((DOMAIN,…))"_s},
        {u"MATCH"_s, QString()},
    };
    return table;
}

// The lookup is case-sensitive and expects the type in upper case, as ruleParts() passes it. Other
// types give an empty list.
QStringList rulePayloadsFor(const QString &ruleType)
{
    static const QHash<QString, QStringList> table{
        {u"GEOSITE"_s,
         {u"cn"_s, u"geolocation-!cn"_s, u"geolocation-cn"_s, u"private"_s, u"category-ads-all"_s, u"gfw"_s,
          u"google"_s, u"youtube"_s, u"github"_s, u"microsoft"_s, u"apple"_s, u"openai"_s, u"anthropic"_s,
          u"telegram"_s, u"twitter"_s, u"facebook"_s, u"netflix"_s, u"spotify"_s, u"steam"_s, u"tiktok"_s,
          u"bilibili"_s}},
        {u"GEOIP"_s,
         {u"CN"_s, u"private"_s, u"LAN"_s, u"telegram"_s, u"google"_s, u"netflix"_s, u"facebook"_s, u"twitter"_s,
          u"cloudflare"_s}},
        {u"SRC-GEOIP"_s, {u"CN"_s, u"private"_s, u"LAN"_s}},
        {u"NETWORK"_s, {u"tcp"_s, u"udp"_s}},
        {u"IN-TYPE"_s,
         {u"HTTP"_s, u"HTTPS"_s, u"SOCKS4"_s, u"SOCKS5"_s, u"REDIR"_s, u"TPROXY"_s, u"TUN"_s, u"INNER"_s, u"SOCKS"_s,
          u"SHADOWSOCKS"_s, u"SNELL"_s, u"VMESS"_s, u"VLESS"_s, u"TROJAN"_s, u"TUNNEL"_s, u"TUIC"_s, u"HYSTERIA2"_s,
          u"ANYTLS"_s, u"MIERU"_s, u"SUDOKU"_s, u"TRUSTTUNNEL"_s, u"SHADOWQUIC"_s}},
    };
    return table.value(ruleType);
}

ClashCompletionSource::ClashCompletionSource(YamlNode root) : _root(std::move(root)) {}

// Reads the whole document in one pass. The last entry has no line after it that would close it,
// hence the final close().
ClashCompletionSource::DocumentNames ClashCompletionSource::readNames(const CompletionDocument &document)
{
    NamesReader reader;
    const int count = document.lineCount();
    for (int row = 0; row < count; ++row)
        reader.read(row, document.line(row));
    reader.close();
    return std::move(reader.names);
}

std::optional<CompletionResult> ClashCompletionSource::complete(const CompletionRequest &request)
{
    if (!request.document)
        return std::nullopt;
    const QString before = request.lineText.left(request.column);
    // Nothing is suggested inside a comment.
    if (before.contains(u" #"_s) || trimmedStart(before).startsWith(u'#'))
        return std::nullopt;
    const QRegularExpressionMatch caret = caretLinePattern().match(before);
    const int spaces = int(caret.capturedLength(1));
    const int markerLength = int(caret.capturedLength(2));
    const QString typed = caret.captured(3);

    // The line index is built again only for a new version, so repeated requests on unchanged text
    // share it.
    if (_linesVersion != request.version) {
        _lines = YamlDocumentLines(request.document);
        _linesVersion = request.version;
    }
    // The column passed first is where the content begins: for "  - na" it is 2 + 2 = 4.
    const auto scope = _lines.mappingScope(request.caretLine, spaces + markerLength, spaces, markerLength > 0);
    const YamlNode node = scope ? resolve(scope->path) : YamlNode();
    if (!node)
        return words(request);

    switch (node->kind) {
    case YamlKind::scalar:
        if (node->scalar == YamlScalar::rule || node->scalar == YamlScalar::rulePayload)
            return rule(typed, node->scalar == YamlScalar::rule, request);
        return scalar(node, typed, request);
    case YamlKind::list:
        return std::nullopt;
    case YamlKind::map:
        break;
    }

    // The fields on offer can depend on the `type` already written in the same mapping.
    const YamlFields fields = node->fieldsFor(scope->sibling(u"type"_s));
    if (const QRegularExpressionMatch valued = valueTypedPattern().match(typed); valued.hasMatch()) {
        YamlNode keyNode = fields.value(unquoteYaml(valued.captured(1)));
        // A key that is not among the fields falls back to the node for the mapping's free keys,
        // as in resolve().
        if (!keyNode)
            keyNode = node->item;
        if (!keyNode)
            return words(request);
        return value(keyNode, valued.captured(2), request);
    }
    // Keys are not offered until something has been typed, nor for text that cannot be a plain
    // key.
    if (typed.isEmpty() || !keyTypedPattern().match(typed).hasMatch())
        return std::nullopt;
    if (fields.empty())
        return words(request);
    const bool restIsBlank = request.lineText.mid(request.column).trimmed().isEmpty();
    QList<CompletionSuggestion> suggestions;
    for (const auto &[key, field] : fields.entries()) {
        // A key the mapping already has is not offered a second time.
        if (!scope->hasSibling(key))
            suggestions.append(keySuggestion(key, field, markerLength, restIsBlank));
    }
    return CompletionResult{typed, rankSuggestions(typed, suggestions)};
}

// Walks from the root, one step per level: a key step needs a map and any other step needs a list.
// A step that does not fit gives a null node, which complete() answers with plain words.
YamlNode ClashCompletionSource::resolve(const QList<YamlStep> &path) const
{
    YamlNode node = _root;
    for (const YamlStep &step : path) {
        if (!node)
            return {};
        if (const auto *key = std::get_if<YamlKeyStep>(&step)) {
            if (node->kind != YamlKind::map)
                return {};
            const YamlFields fields = node->fieldsFor(std::nullopt);
            // An unknown key leads to the map's `item`, which describes the values under keys the
            // user chooses.
            node = fields.contains(key->key) ? fields.value(key->key) : node->item;
        } else {
            if (node->kind != YamlKind::list)
                return {};
            node = node->item;
        }
    }
    return node;
}

std::optional<CompletionResult> ClashCompletionSource::value(const YamlNode &node, const QString &typed,
                                                             const CompletionRequest &request)
{
    if (typed.startsWith(u'[') && node->kind == YamlKind::list && node->item) {
        // Keeps the list item being typed: "[DIRECT, Pro" is cut at the comma and gives "Pro". The
        // text starts with a bracket, so a cut is always found.
        const qsizetype cut = std::max(typed.lastIndexOf(u'['), typed.lastIndexOf(u','));
        const QString item = trimmedStart(typed.mid(cut + 1));
        if (node->item->kind != YamlKind::scalar)
            return std::nullopt;
        return scalar(node->item, item, request);
    }
    if (node->kind != YamlKind::scalar)
        return std::nullopt;
    // The opening quote is not part of the value and would keep it from matching a name.
    if (typed.startsWith(u'\'') || typed.startsWith(u'"'))
        return scalar(node, typed.mid(1), request);
    return scalar(node, typed, request);
}

std::optional<CompletionResult> ClashCompletionSource::scalar(const YamlNode &node, const QString &typed,
                                                              const CompletionRequest &request)
{
    // An empty value gets no suggestions; they start with the first character.
    if (typed.isEmpty())
        return std::nullopt;
    switch (node->scalar) {
    case YamlScalar::policy:
        return completeFrom(typed, policies(false, request));
    case YamlScalar::outbound:
        return completeFrom(typed, policies(true, request));
    case YamlScalar::proxyProvider:
        return completeFrom(typed, plain(namesOf(request).proxyProviders));
    case YamlScalar::ruleProvider:
        return completeFrom(typed, plain(namesOf(request).ruleProviders));
    case YamlScalar::subRule:
        return completeFrom(typed, plain(namesOf(request).subRules));
    default:
        // A node with fixed values offers those, and one without them offers the request's words.
        return completeFrom(typed, plain(node->values.isEmpty() ? request.words : QStringList(node->values)));
    }
}

// Lists groups, then proxies, then built-in targets; `withGlobal` picks the longer or shorter
// source for the last. A built-in name that a group also uses is left out, so it appears once,
// with the group's type.
QList<CompletionSuggestion> ClashCompletionSource::policies(bool withGlobal, const CompletionRequest &request)
{
    const DocumentNames &names = namesOf(request);
    QList<CompletionSuggestion> suggestions;
    QSet<QString> groupNames;
    for (const auto &[name, type] : names.groups) {
        suggestions.append({name, nonEmpty(type), std::nullopt});
        groupNames.insert(name);
    }
    for (const auto &[name, type] : names.proxies)
        suggestions.append({name, nonEmpty(type), std::nullopt});
    for (const QString &name : withGlobal ? ruleTargetNames() : baseTargetNames()) {
        if (!groupNames.contains(name))
            suggestions.append({name, std::nullopt, std::nullopt});
    }
    return suggestions;
}

// `full` is true for a whole rule with a target and false for a payload alone. Parentheses decide
// which part is being typed, as the commas inside them do not separate parts of the outer rule.
std::optional<CompletionResult> ClashCompletionSource::rule(const QString &typed, bool full,
                                                            const CompletionRequest &request)
{
    const QString type = typed.section(u',', 0, 0).trimmed().toUpper();
    if (!typed.contains(u'('))
        return ruleParts(typed, full, false, request);
    // Inside an open parenthesis the inner condition is completed by itself:
    // "AND,((DOMAIN,a),(NETWORK,u" has three opening and one closing, and "NETWORK,u" is passed
    // on.
    if (typed.count(u'(') > typed.count(u')'))
        return ruleParts(typed.mid(typed.lastIndexOf(u'(') + 1), false, true, request);
    // With the parentheses balanced, the target follows the last one: "AND,((DOMAIN,a)),Pro"
    // leaves ",Pro" and completes "Pro". A second comma means the target is finished.
    const QString rest = typed.mid(typed.lastIndexOf(u')') + 1);
    if (!full || !rest.startsWith(u',') || rest.count(u',') > 1)
        return std::nullopt;
    const QString target = trimmedStart(rest.mid(1));
    if (type == u"SUB-RULE")
        return completeFrom(target, plain(namesOf(request).subRules));
    return completeFrom(target, policies(true, request));
}

// The number of comma-separated parts tells what is being typed: type, payload, target, then
// option. Splitting yields at least one part, so first() and last() are valid even for empty text.
std::optional<CompletionResult> ClashCompletionSource::ruleParts(const QString &text, bool full, bool nested,
                                                                 const CompletionRequest &request)
{
    const QStringList parts = text.split(u',');
    const QString typing = trimmedStart(parts.last());
    const QString type = parts.first().trimmed().toUpper();
    const bool takesOptions = optionTypes().contains(type);
    switch (parts.size()) {
    case 1: {
        QList<CompletionSuggestion> suggestions;
        for (const auto &[ruleType, example] : ruleTypeExamples()) {
            // MATCH and SUB-RULE are offered at the start of a full rule and not inside a
            // condition or a payload.
            if ((nested || !full) && ruleType == u"MATCH")
                continue;
            if (!full && ruleType == u"SUB-RULE")
                continue;
            // The logic types insert "AND,(($0))", with the stop inside the parentheses, and the
            // others just a comma.
            const bool logic = ruleType == u"AND" || ruleType == u"OR" || ruleType == u"NOT";
            suggestions.append({ruleType, nonEmpty(example), ruleType + (logic ? u",(($0))"_s : u","_s)});
        }
        return completeFrom(typing, suggestions);
    }
    case 2:
        // MATCH has no payload, so its second part is already the target.
        if (type == u"MATCH")
            return full ? completeFrom(typing, policies(true, request)) : std::nullopt;
        if (type == u"RULE-SET")
            return completeFrom(typing, plain(namesOf(request).ruleProviders));
        return completeFrom(typing, plain(rulePayloadsFor(type)));
    case 3:
        if (full && !nested)
            return completeFrom(typing, policies(true, request));
        return takesOptions ? completeFrom(typing, plain({u"no-resolve"_s, u"src"_s})) : std::nullopt;
    case 4:
        return takesOptions ? completeFrom(typing, plain({u"no-resolve"_s, u"src"_s})) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Returns the names for the request's version: from the cache, by following the change since the
// cached version, or by reading the document again. The reference points into the cache, so a
// later call may change what it shows.
const ClashCompletionSource::DocumentNames &ClashCompletionSource::namesOf(const CompletionRequest &request)
{
    if (_namesVersion == request.version)
        return _names;
    // A negative version has nothing to follow, and a request need not supply `changedSince`.
    if (_namesVersion >= 0 && request.changedSince) {
        if (const auto change = request.changedSince(_namesVersion); change && follow(request, *change)) {
            _namesVersion = request.version;
            return _names;
        }
    }
    _names = readNames(*request.document);
    _namesVersion = request.version;
    ++_namesReads;
    return _names;
}

// Carries the names over an edit that cannot change them, moving the section
// marks after it; false when they must be read again.
bool ClashCompletionSource::follow(const CompletionRequest &request, const CompletionChange &change)
{
    const CompletionDocument &document = *request.document;
    const int count = document.lineCount();
    // At least one line must remain after the changed ones. With 10 lines, a change of 2 new lines
    // at 8 reaches the end and is read again.
    if (change.start + change.newCount >= count)
        return false;
    // The marks still carry the line numbers from before the change, so they are compared with the
    // old range, whose end is exclusive.
    const int oldEnd = change.start + change.oldCount;
    const DocumentNames::Mark *holder = nullptr;
    for (const DocumentNames::Mark &mark : _names.marks) {
        if (mark.line >= change.start && mark.line < oldEnd)
            return false;
        // The marks are in line order, so this ends as the section that holds the change, or null
        // above the first one.
        if (mark.line <= change.start)
            holder = &mark;
    }
    if (holder && holder->names)
        return false;
    // A new top-level line would start a section that has no mark. The line right after the change
    // is checked as well.
    for (int row = std::max(0, change.start); row <= change.start + change.newCount && row < count; ++row) {
        const QString text = document.line(row);
        if (yamlLeadingSpaces(text) == 0 && !yamlMarkerAt(text, 0) && YamlLine::parse(text))
            return false;
    }
    // Marks move only once all the checks have passed. Replacing one line at 5 by three gives a
    // delta of 2, so a mark at 9 moves to 11 and one at 3 stays.
    const int delta = change.newCount - change.oldCount;
    for (DocumentNames::Mark &mark : _names.marks) {
        if (mark.line >= oldEnd)
            mark.line += delta;
    }
    return true;
}
