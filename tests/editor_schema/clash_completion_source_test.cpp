/*
 * Checks what completion offers at a caret in a Clash profile: mapping keys, values, names defined
 * elsewhere in the document, and the parts of a rule line. Most tests insert one unfinished line
 * into a sample profile, ask a source built from a schema for the result, and compare labels,
 * details or snippets. The last two tests look at the names a source collects from the document,
 * and at when it may keep them after an edit instead of reading the document again.
 */
#include "app/editor_schema/clash_completion_source.h"
#include "app/editor_schema/editor_schema.h"
#include "tests/editor_schema/completion_document_fake.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using completiontest::LinesDocument;
using completiontest::labelsOf;

namespace {

// Picks one suggestion by its exact label, for checks that don't depend on where it ranks. Gives
// nothing both when there is no result and when the label isn't in it.
std::optional<CompletionSuggestion> find(const std::optional<CompletionResult> &result, const QString &label)
{
    if (result) {
        for (const CompletionSuggestion &suggestion : result->suggestions) {
            if (suggestion.label == label)
                return suggestion;
        }
    }
    return std::nullopt;
}

// A profile naming one of each kind of thing; the caret line is appended
// at `row` (or replaces nothing when -1 appends at the end).
const QStringList kProfile{
    u"proxies:"_s,                              // 0
    u"  - name: Cp"_s,                          // 1
    u"    type: ss"_s,                          // 2
    u"    server: a"_s,                         // 3
    u"  - {name: 'Flow', type: vmess}"_s,       // 4
    u"proxy-groups:"_s,                         // 5
    u"  - name: Cg"_s,                          // 6
    u"    type: select"_s,                      // 7
    u"    proxies:"_s,                          // 8
    u"      - Cp"_s,                            // 9
    u"  - name: DIRECT"_s,                      // 10
    u"    type: fallback"_s,                    // 11
    u"rule-providers:"_s,                       // 12
    u"  rp-ads:"_s,                             // 13
    u"    type: http"_s,                        // 14
    u"sub-rules:"_s,                            // 15
    u"  sr-one:"_s,                             // 16
    u"    - DOMAIN,a,DIRECT"_s,                 // 17
    u"listeners:"_s,                            // 18
    u"  - name: in"_s,                          // 19
    u"    type: mixed"_s,                       // 20
    u"rules:"_s,                                // 21
    u"  - DOMAIN,a,DIRECT"_s,                   // 22
    u"  - MATCH,DIRECT"_s,                      // 23
};

// One caret line with its expected labels. Only the start of the result is compared with `first`,
// so further labels may follow, and an empty `first` matches any result, leaving the check to
// `absent`.
struct Probe
{
    const char *name;
    int row;           // the caret line is inserted before this row
    QString line;
    QStringList first; // the labels the result starts with
    QStringList absent = {};
};

// Takes the lines by value, so inserting the caret line leaves kProfile as it was. The line pushes
// the row it names, and those after it, down by one: at row 4 it becomes the last line of the Cp
// entry, just before Flow. A column of -1 puts the caret at the end of the line.
std::optional<CompletionResult> completeAt(ClashCompletionSource &source, QStringList lines, int row,
                                           const QString &line, int column = -1, QStringList words = {})
{
    lines.insert(row, line);
    LinesDocument document(lines);
    return source.complete(document.at(row, column, std::move(words)));
}

} // namespace

TEST(ClashCompletionSource, KeysOfTheMappingAtTheCaret)
{
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    // The schema picks the keys from the entry's type: Cp is an ss proxy, so "ci" gives cipher,
    // and Cg is a select group, so it has default-selected. A new entry has no type yet and gets
    // the common keys. Keys the mapping already has are left out whether they stand above or below
    // the caret, so "prox" at the root leaves proxy-providers.
    const Probe probes[] = {
        {"an ss entry's cipher", 4, u"    ci"_s, {u"cipher"_s}},
        {"the common keys of a new entry", 4, u"  - dialer"_s, {u"dialer-proxy"_s}},
        {"a key below is left out", 2, u"    ty"_s, {}, {u"type"_s}},
        {"a key above is left out", 4, u"    na"_s, {}, {u"name"_s}},
        {"a group's select variant", 8, u"    default"_s, {u"default-selected"_s}},
        {"root keys", 21, u"allow-l"_s, {u"allow-lan"_s}, {u"proxies"_s}},
        {"root keys already written", 21, u"prox"_s, {u"proxy-providers"_s}, {u"proxies"_s, u"proxy-groups"_s}},
    };
    for (const Probe &probe : probes) {
        const auto result = completeAt(source, kProfile, probe.row, probe.line);
        const QStringList labels = labelsOf(result);
        EXPECT_EQ(labels.mid(0, probe.first.size()), probe.first) << probe.name << ": " << labels.join(u' ').toStdString();
        for (const QString &label : probe.absent)
            EXPECT_FALSE(labels.contains(label)) << probe.name << ": " << label.toStdString();
    }

    // The same prefix gives different keys under different types: alterId belongs to vmess and
    // must not appear for vless.
    const QStringList vless{u"proxies:"_s, u"  - name: v"_s, u"    type: vless"_s};
    EXPECT_TRUE(labelsOf(completeAt(source, vless, 3, u"    uu"_s)).contains(u"uuid"_s));
    EXPECT_FALSE(labelsOf(completeAt(source, vless, 3, u"    al"_s)).contains(u"alterId"_s));
    const QStringList vmess{u"proxies:"_s, u"  - name: v"_s, u"    type: vmess"_s};
    EXPECT_TRUE(labelsOf(completeAt(source, vmess, 3, u"    al"_s)).contains(u"alterId"_s));
}

TEST(ClashCompletionSource, KeySnippetsByKindAndWhatFollowsTheCaret)
{
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    const auto cipher = completeAt(source, kProfile, 4, u"    ci"_s);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->prefix, u"ci"_s);
    // The detail shows the key's offered values, and the snippet adds a colon and a space so that
    // the value can be typed next.
    EXPECT_EQ(cipher->suggestions.front(),
              (CompletionSuggestion{u"cipher"_s, u"aes-128-gcm | aes-192-gcm | aes-256-gcm | …"_s, u"cipher: "_s}));
    // Text after the caret: the bare key, no snippet.
    const auto bare = completeAt(source, kProfile, 4, u"    ci  x"_s, 6);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->suggestions.front().insertSnippet, std::nullopt);
    const auto spaces = completeAt(source, kProfile, 4, u"    ci   "_s, 6);
    EXPECT_EQ(spaces->suggestions.front().insertSnippet, u"cipher: "_s);

    // A map and a list key continue on the next line, padded to the entry's
    // content when the caret line has a marker.
    EXPECT_EQ(find(completeAt(source, kProfile, 4, u"  - ws-o"_s), u"ws-opts"_s)->insertSnippet, u"ws-opts:\n  \t"_s);
    EXPECT_EQ(find(completeAt(source, kProfile, 4, u"  - alp"_s), u"alpn"_s)->insertSnippet, u"alpn:\n  \t- "_s);
    EXPECT_EQ(find(completeAt(source, kProfile, 21, u"dn"_s), u"dns"_s)->insertSnippet, u"dns:\n\t"_s);

    // In a snippet, dollar signs, closing braces and backslashes have a meaning of their own. Each
    // gets a backslash in the inserted text, while the label keeps the plain key.
    ClashCompletionSource odd(yamlschema::map({{u"a$b}\\c"_s, yamlschema::text()}}));
    EXPECT_EQ(find(completeAt(odd, {}, 0, u"a"_s), u"a$b}\\c"_s)->insertSnippet, u"a\\$b\\}\\\\c: "_s);
}

TEST(ClashCompletionSource, ValuesAndTheDocumentsNames)
{
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    const auto policy = completeAt(source, kProfile, 4, u"    dialer-proxy: C"_s);
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->prefix, u"C"_s);
    // Names from the document carry their type as detail, while the built-in COMPATIBLE has none.
    EXPECT_EQ(policy->suggestions, (QList<CompletionSuggestion>{{u"Cg"_s, u"select"_s, {}},
                                                                {u"Cp"_s, u"ss"_s, {}},
                                                                {u"COMPATIBLE"_s, {}, {}}}));
    // Where the name is used decides what is offered: dialer-proxy accepts GLOBAL, but a group's
    // member list does not. A quote or an open flow list before the caret isn't part of the
    // prefix, so 'Fl and [Cp, F both lead to Flow. At row 21 the line still falls under listeners,
    // because it is inserted before "rules:".
    const Probe probes[] = {
        {"an outbound offers GLOBAL", 4, u"    dialer-proxy: GL"_s, {u"GLOBAL"_s}},
        {"a quoted value", 4, u"    dialer-proxy: 'Fl"_s, {u"Flow"_s}},
        {"a group member has no GLOBAL", 10, u"      - GL"_s, {}, {u"GLOBAL"_s}},
        {"a group member", 10, u"      - F"_s, {u"Flow"_s}},
        {"a flow list of members", 10, u"    proxies: [Cp, F"_s, {u"Flow"_s}},
        {"a built-in used as a group name is offered once", 4, u"    dialer-proxy: DIR"_s, {u"DIRECT"_s}},
        {"offered values", 21, u"mode: g"_s, {u"global"_s}},
        {"a listener's sub-rule", 21, u"    rule: s"_s, {u"sr-one"_s}},
    };
    for (const Probe &probe : probes) {
        const auto result = completeAt(source, kProfile, probe.row, probe.line);
        const QStringList labels = labelsOf(result);
        EXPECT_EQ(labels.mid(0, probe.first.size()), probe.first) << probe.name << ": " << labels.join(u' ').toStdString();
        for (const QString &label : probe.absent)
            EXPECT_FALSE(labels.contains(label)) << probe.name << ": " << label.toStdString();
    }
    // A value that is already typed in full isn't offered again, but longer ones that begin with
    // it are.
    const QStringList types = labelsOf(completeAt(source, kProfile, 4, u"    type: ss"_s));
    EXPECT_TRUE(types.contains(u"ssr"_s) && types.contains(u"ssh"_s)) << types.join(u' ').toStdString();
    EXPECT_FALSE(types.contains(u"ss"_s));
    // The profile has a group called DIRECT, like the built-in. Comparing the whole list shows
    // that one entry remains and that it is the group's, with fallback as its detail.
    const auto direct = completeAt(source, kProfile, 4, u"    dialer-proxy: DIR"_s);
    EXPECT_EQ(direct->suggestions, (QList<CompletionSuggestion>{{u"DIRECT"_s, u"fallback"_s, {}}}));
}

TEST(ClashCompletionSource, RuleLines)
{
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    // Commas and parentheses before the caret decide which part of the rule is being typed. DOMAIN
    // has a payload and then a target, so its third field offers policies, while MATCH has no
    // payload and takes its target second. An option such as no-resolve comes after the target and
    // only for types that allow it. With "((DOMAIN,a),C" the outer parenthesis is still open, so
    // no target fits; with "((DOMAIN,a)),C" it is closed and Cg is offered.
    const Probe probes[] = {
        {"rule types by score", 23, u"  - DOM"_s,
         {u"DOMAIN"_s, u"DOMAIN-REGEX"_s, u"DOMAIN-SUFFIX"_s, u"DOMAIN-KEYWORD"_s, u"DOMAIN-WILDCARD"_s}},
        {"a payload", 23, u"  - GEOIP,C"_s, {u"CN"_s}},
        {"an option after the target", 23, u"  - IP-CIDR,10.0.0.0/8,DIRECT,n"_s, {u"no-resolve"_s}},
        {"no option for a domain", 23, u"  - DOMAIN,a,DIRECT,n"_s, {}, {u"no-resolve"_s}},
        {"the target", 23, u"  - DOMAIN,a,C"_s, {u"Cg"_s, u"Cp"_s, u"COMPATIBLE"_s}},
        {"the target of MATCH", 23, u"  - MATCH,GL"_s, {u"GLOBAL"_s}},
        {"a rule set's providers", 23, u"  - RULE-SET,rp"_s, {u"rp-ads"_s}},
        {"top level offers MATCH and SUB-RULE", 23, u"  - SUB"_s, {u"SUB-RULE"_s}},
        {"nested types leave out MATCH", 23, u"  - AND,((DOMAIN,a),(MA"_s, {}, {u"MATCH"_s}},
        {"nested types leave out SUB-RULE", 23, u"  - AND,((DOMAIN,a),(SU"_s, {}, {u"SUB-RULE"_s}},
        {"a nested payload", 23, u"  - AND,((NETWORK,t"_s, {u"tcp"_s}},
        {"after a logic rule's parentheses", 23, u"  - AND,((DOMAIN,a)),C"_s, {u"Cg"_s}},
        {"no target inside a logic rule", 23, u"  - AND,((DOMAIN,a),C"_s, {}, {u"Cg"_s}},
        {"a sub-rule's name", 23, u"  - SUB-RULE,(NETWORK,tcp),s"_s, {u"sr-one"_s}},
        {"a sub-rule's own rules", 18, u"    - DOMAIN,a,F"_s, {u"Flow"_s}},
    };
    for (const Probe &probe : probes) {
        const auto result = completeAt(source, kProfile, probe.row, probe.line);
        const QStringList labels = labelsOf(result);
        EXPECT_EQ(labels.mid(0, probe.first.size()), probe.first) << probe.name << ": " << labels.join(u' ').toStdString();
        for (const QString &label : probe.absent)
            EXPECT_FALSE(labels.contains(label)) << probe.name << ": " << label.toStdString();
    }
    const auto logic = completeAt(source, kProfile, 23, u"  - AND"_s);
    ASSERT_TRUE(logic);
    // The $0 puts the caret inside the inner parentheses, ready for the first nested rule. The
    // detail is a sample of the finished form.
    EXPECT_EQ(logic->suggestions.front(),
              (CompletionSuggestion{u"AND"_s, u"((DOMAIN,…),(NETWORK,udp))"_s, u"AND,(($0))"_s}));
    // A plain rule type ends in a comma, which leads straight on to the payload.
    EXPECT_EQ(find(completeAt(source, kProfile, 23, u"  - GEOS"_s), u"GEOSITE"_s)->insertSnippet, u"GEOSITE,"_s);

    // A payload-only rule set offers no target, MATCH or SUB-RULE.
    const QStringList provider{u"payload:"_s};
    EXPECT_EQ(labelsOf(completeAt(source, {u"rule-providers:"_s, u"  a:"_s, u"    payload:"_s}, 3, u"      - MA"_s)),
              QStringList{});
    ClashCompletionSource providerFile(schemaRoot(EditorSchema::provider));
    EXPECT_EQ(labelsOf(completeAt(providerFile, provider, 1, u"  - DOMAIN,a,DI"_s)), QStringList{});
    // Without a target the option follows the payload directly, so no-resolve is valid as the
    // third field here, where a rule in a profile would have its target.
    EXPECT_TRUE(labelsOf(completeAt(providerFile, provider, 1, u"  - IP-CIDR,1.0.0.0/8,n"_s)).contains(u"no-resolve"_s));

    // With this schema the whole document is the list, so rules start at the left edge with no key
    // above them.
    ClashCompletionSource rules(schemaRoot(EditorSchema::rules));
    EXPECT_EQ(labelsOf(completeAt(rules, {u"- MATCH,DIRECT"_s}, 0, u"- DOMAIN-S"_s)), QStringList{u"DOMAIN-SUFFIX"_s});
}

TEST(ClashCompletionSource, NoneAndTheDocumentsWords)
{
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    const QStringList words{u"alpha"_s, u"alps"_s, u"beta"_s};
    // Expected fallback for the prefix "al": "beta" doesn't match, and "alps" comes before the
    // longer "alpha".
    const CompletionResult alWords{u"al"_s, {{u"alps"_s}, {u"alpha"_s}}};
    struct Case
    {
        const char *name;
        QStringList lines;
        int row;
        QString line;
        std::optional<CompletionResult> result;
    };
    // Two kinds of outcome: nullopt where nothing should be offered, such as in a comment or
    // before a character is typed, and the document's words where the schema has nothing to say.
    // In "a-b alp" the prefix is only the last word, "alp", not the whole value.
    const Case cases[] = {
        {"nothing typed after a key", kProfile, 4, u"    dialer-proxy: "_s, std::nullopt},
        {"right after a comma", kProfile, 23, u"  - DOMAIN,"_s, std::nullopt},
        {"a comment before the caret", kProfile, 4, u"    server: x #al"_s, std::nullopt},
        {"a comment line", kProfile, 21, u"  # al"_s, std::nullopt},
        {"a list node without a marker", kProfile, 24, u"  DOM"_s, std::nullopt},
        {"other typed text", kProfile, 21, u"{al"_s, std::nullopt},
        {"under a scalar value", {u"mode: rule"_s}, 1, u"  al"_s, alWords},
        {"a key the schema does not know", {u"x-extra:"_s}, 1, u"  al"_s, alWords},
        {"the value of a key the schema does not know", kProfile, 21, u"x-extra: al"_s, alWords},
        {"the word at the caret", kProfile, 21, u"x-extra: a-b alp"_s,
         CompletionResult{u"alp"_s, {{u"alps"_s}, {u"alpha"_s}}}},
        {"a value without offered values", kProfile, 4, u"    server: al"_s, alWords},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completeAt(source, c.lines, c.row, c.line, -1, words), c.result) << c.name;

    ClashCompletionSource links(schemaRoot(EditorSchema::shareLinks));
    EXPECT_EQ(completeAt(links, {u"ss://alpha"_s}, 1, u"al"_s, -1, words), alWords);
    // A prefix may contain a hyphen. When no word matches, the result is still present with its
    // prefix and an empty list, which is not the same as nullopt.
    EXPECT_EQ(completeAt(links, {}, 0, u"mixed-p"_s, -1, words), (CompletionResult{u"mixed-p"_s, {}}));
}

TEST(ClashCompletionSource, ReadsNamesInOnePass)
{
    LinesDocument document(kProfile);
    const auto names = ClashCompletionSource::readNames(document);
    using Named = QList<std::pair<QString, QString>>;
    // Each pair is a name and its type. Flow is found although it is written as a flow mapping
    // with a quoted name.
    EXPECT_EQ(names.groups, (Named{{u"Cg"_s, u"select"_s}, {u"DIRECT"_s, u"fallback"_s}}));
    EXPECT_EQ(names.proxies, (Named{{u"Cp"_s, u"ss"_s}, {u"Flow"_s, u"vmess"_s}}));
    EXPECT_EQ(names.ruleProviders, QStringList{u"rp-ads"_s});
    EXPECT_EQ(names.subRules, QStringList{u"sr-one"_s});
    EXPECT_EQ(names.proxyProviders, QStringList{});
    using Mark = ClashCompletionSource::DocumentNames::Mark;
    // A mark is the row of a top-level key and whether names are collected from its section. That
    // is true for proxies, proxy-groups, rule-providers and sub-rules, and false for listeners and
    // rules.
    EXPECT_EQ(names.marks, (QList<Mark>{{0, true}, {5, true}, {12, true}, {15, true}, {18, false}, {21, false}}));

    // Items at the key's indent, a quoted name, nested lists and keys that
    // only look like names.
    LinesDocument odd({u"proxies:"_s, u"- name: \"a b\""_s, u"  type: ss"_s, u"  plugin-opts:"_s,
                       u"    name: inner"_s, u"  alpn:"_s, u"    - name: nested"_s, u"- type: http"_s,
                       u"- name: a b"_s, u"proxy-providers:"_s, u"  # note"_s, u"  pp:"_s, u"    url: x"_s,
                       u"  pq:"_s});
    const auto read = ClashCompletionSource::readNames(odd);
    // Only a name directly in the entry counts, so "inner" and "nested" are skipped, as is the
    // entry with no name. The second "a b" is dropped as a duplicate and the first keeps its type,
    // ss.
    EXPECT_EQ(read.proxies, (Named{{u"a b"_s, u"ss"_s}}));
    // Provider names are the keys one level down: the comment line and the deeper "url" are passed
    // over.
    EXPECT_EQ(read.proxyProviders, (QStringList{u"pp"_s, u"pq"_s}));
}

TEST(ClashCompletionSource, NamesCarryOverEditsThatCannotChangeThem)
{
    // The rules and ntp sections define no names, so edits there can leave the collected names
    // valid.
    LinesDocument document({u"proxy-groups:"_s,       // 0
                            u"  - name: G1"_s,        // 1
                            u"    type: select"_s,    // 2
                            u"rules:"_s,              // 3
                            u"  - DOMAIN,a,DIRECT"_s, // 4
                            u"  - DOMAIN,b,G"_s,      // 5
                            u"  - MATCH,DIRECT"_s,    // 6
                            u"ntp:"_s,                // 7
                            u"  enable: true"_s});    // 8
    ClashCompletionSource source(schemaRoot(EditorSchema::config));
    // The target of the rule "DOMAIN,b,G", wherever it stands now.
    const auto ruleRow = [&] {
        int row = 0;
        while (!document.line(row).startsWith(u"  - DOMAIN,b,"_s))
            ++row;
        return row;
    };
    const auto askTarget = [&] { return labelsOf(source.complete(document.at(ruleRow()))); };
    using Mark = ClashCompletionSource::DocumentNames::Mark;

    EXPECT_EQ(askTarget(), (QStringList{u"G1"_s, u"GLOBAL"_s}));
    // Asking again without an edit must reuse the names, so the count stays at one read.
    EXPECT_EQ(askTarget(), (QStringList{u"G1"_s, u"GLOBAL"_s}));
    EXPECT_EQ(source.namesReads(), 1);

    // Two rule lines more: carried forward, the ntp mark moves by two.
    document.edit(4, 1, {u"  - DOMAIN,a,DIRECT"_s, u"  - DOMAIN,c,DIRECT"_s, u"  - DOMAIN,d,DIRECT"_s});
    EXPECT_EQ(askTarget(), (QStringList{u"G1"_s, u"GLOBAL"_s}));
    EXPECT_EQ(source.namesReads(), 1);
    // One line became three, so ntp moves from row 7 to 9, while the marks above the edit stay
    // where they were.
    EXPECT_EQ(source.names().marks, (QList<Mark>{{0, true}, {3, false}, {9, false}}));

    struct Edit
    {
        const char *name;
        int start;
        int oldCount;
        QStringList lines;
    };
    // Each of these must cause a new read. They are applied one after another, so the rows refer
    // to the document as the previous edit left it: row 10 is the last line after the insertion
    // above, and row 8 is the MATCH rule.
    const Edit rereads[] = {
        {"reaching the last line", 10, 1, {u"  enable: false"_s}},
        {"adding a top-level key", 8, 1, {u"  - MATCH,DIRECT"_s, u"dns:"_s}},
        {"inside proxy-groups", 2, 1, {u"    type: select"_s, u"  - name: G2"_s}},
    };
    int reads = source.namesReads();
    for (const Edit &edit : rereads) {
        document.edit(edit.start, edit.oldCount, edit.lines);
        std::ignore = askTarget();
        // Raising the expected count by one per edit catches both a missed read and a second,
        // needless one.
        EXPECT_EQ(source.namesReads(), ++reads) << edit.name;
    }
    EXPECT_EQ(askTarget(), (QStringList{u"G1"_s, u"G2"_s, u"GLOBAL"_s}));
    // The new "dns:" line added a mark, and the line for G2 then moved everything below by one:
    // rules from 3 to 4, dns from 9 to 10, ntp from 10 to 11.
    EXPECT_EQ(source.names().marks, (QList<Mark>{{0, true}, {4, false}, {10, false}, {11, false}}));

    // An editor that cannot tell what changed: read again.
    CompletionRequest unknown = document.at(ruleRow());
    unknown.version += 1;
    unknown.changedSince = [](qint64) { return std::optional<CompletionChange>(); };
    EXPECT_EQ(labelsOf(source.complete(unknown)), (QStringList{u"G1"_s, u"G2"_s, u"GLOBAL"_s}));
    EXPECT_EQ(source.namesReads(), reads + 1);
}
