/*
 * Checks the conversion between a list of rules and its text form, a YAML list with one rule per
 * line. Encoding quotes just the lines YAML would misread; decoding is looser about headers,
 * indentation, comments and quoting, and returns each rule with its line number. Rules passed as
 * the second argument of decodeRuleList lend their ids to equal lines. The first line that cannot
 * be kept raises RuleLineException with its number and fault, so no partial list comes back.
 * Further tests send accepted text through encoding again and watch the heap during repeated
 * refusals.
 */
#include "app/models/clash_config/rule_text.h"

#include "tests/support/heap_watch.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Each pair gives the id first and the line second, the reverse of the argument order of
// Rule::parse.
QList<Rule> parsed(std::initializer_list<std::pair<qint64, const char *>> lines)
{
    QList<Rule> rules;
    for (const auto &[id, line] : lines)
        rules.append(Rule::parse(QString::fromUtf8(line), id));
    return rules;
}

struct EncodeCase
{
    const char *line;
    const char *encoded;
};

TEST(RuleListEncode, QuotesLinesYamlWouldReadOtherwise)
{
    // In a plain YAML scalar a colon followed by a blank or at the end marks a map key, and a
    // number sign after a blank starts a comment, so those lines are quoted. "a#b" and "it's" are
    // harmless and stay plain. A single quote is doubled only once the line is quoted for another
    // reason, as in "it''s: b".
    const EncodeCase cases[] = {
        {"DOMAIN,lan,DIRECT", "- DOMAIN,lan,DIRECT\n"},
        {"DOMAIN-KEYWORD,a: b,DIRECT", "- 'DOMAIN-KEYWORD,a: b,DIRECT'\n"},
        {"DOMAIN-KEYWORD,it's: b,DIRECT", "- 'DOMAIN-KEYWORD,it''s: b,DIRECT'\n"},
        {"DOMAIN,a,DIRECT:", "- 'DOMAIN,a,DIRECT:'\n"},
        {"DOMAIN,a #b,DIRECT", "- 'DOMAIN,a #b,DIRECT'\n"},
        {"DOMAIN,a#b,DIRECT", "- DOMAIN,a#b,DIRECT\n"},
        {"DOMAIN,it's,DIRECT", "- DOMAIN,it's,DIRECT\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeRuleList({Rule::parse(QString::fromUtf8(c.line), 1)}), QString::fromUtf8(c.encoded))
            << c.line;
    }
    // QString compares null and empty as equal, so this asks for no text but does not tell the two
    // apart.
    EXPECT_EQ(encodeRuleList({}), QString());
    EXPECT_EQ(encodeRuleList(parsed({{1, "MATCH,Proxy"}, {2, "GEOIP,CN,DIRECT"}})),
              QStringLiteral("- MATCH,Proxy\n- GEOIP,CN,DIRECT\n"));
}

struct DecodeCase
{
    const char *name;
    const char *text;
    QList<std::pair<qint64, const char *>> rules; // line number, rule line
};

TEST(RuleListDecode, ReadsItemsWithTheirLineNumbers)
{
    const DecodeCase cases[] = {
        {"empty", "", {}},
        {"header and item forms",
         "rules:\n- DOMAIN,a,DIRECT\n  - DOMAIN,b,DIRECT\r\n-DOMAIN,c,DIRECT\n\n# note\n\t- MATCH,Proxy",
         {{2, "DOMAIN,a,DIRECT"}, {3, "DOMAIN,b,DIRECT"}, {4, "DOMAIN,c,DIRECT"}, {7, "MATCH,Proxy"}}},
        {"upper-case header with blank", "RULES :\n- DOMAIN,a,DIRECT", {{2, "DOMAIN,a,DIRECT"}}},
        {"full-width colon", "rules\uFF1A\n- DOMAIN,a,DIRECT", {{2, "DOMAIN,a,DIRECT"}}},
        {"indented header with a tab", "  Rules\t:\n- DOMAIN,a,DIRECT", {{2, "DOMAIN,a,DIRECT"}}},
        {"trailing comment", "- DOMAIN,lan,DIRECT # note", {{1, "DOMAIN,lan,DIRECT"}}},
        {"number sign inside an item", "- DOMAIN,a#b,DIRECT", {{1, "DOMAIN,a#b,DIRECT"}}},
        {"number sign inside quotes", "- 'DOMAIN,a #b,DIRECT'", {{1, "DOMAIN,a #b,DIRECT"}}},
        {"comment after quotes", "- 'DOMAIN,a,DIRECT' # note", {{1, "DOMAIN,a,DIRECT"}}},
        {"doubled single quote", "- 'DOMAIN-KEYWORD,it''s: b,DIRECT'", {{1, "DOMAIN-KEYWORD,it's: b,DIRECT"}}},
        {"double-quoted escape", "- \"DOMAIN,\\x41,DIRECT\"", {{1, "DOMAIN,A,DIRECT"}}},
        {"not a list item", "DOMAIN,a,DIRECT", {{1, "DOMAIN,a,DIRECT"}}},
        {"case and blanks", "- domain , lan , DIRECT , no-resolve", {{1, "DOMAIN,lan,DIRECT"}}},
        {"logic payload", "- AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT",
         {{1, "AND,((DOMAIN,lan),(NETWORK,udp)),REJECT"}}},
    };
    for (const auto &c : cases) {
        const auto decoded = decodeRuleList(QString::fromUtf8(c.text), {});
        // Asserted instead of expected, because the loop below indexes both lists with the same i.
        ASSERT_EQ(decoded.size(), c.rules.size()) << c.name;
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i].line, c.rules[i].first) << c.name;
            EXPECT_EQ(decoded[i].rule.rawValue(), QString::fromUtf8(c.rules[i].second)) << c.name;
            // The text carries neither a profile id nor an order key, so both must stay unset for
            // the caller to fill in.
            EXPECT_FALSE(decoded[i].rule.profileId.has_value()) << c.name;
            EXPECT_FALSE(decoded[i].rule.order.has_value()) << c.name;
        }
    }
}

struct FailureCase
{
    const char *name;
    // Owns its characters, unlike the other case structs, since one text is built at run time.
    std::string text;
    qint64 line;
    RuleLineFault fault;
};

// Each bracket opens another nested flow sequence, so this makes a YAML reader descend 100000
// levels. The decoder has to answer with the ordinary unknownType refusal instead of running out
// of stack.
const std::string deepFlow = "- 'a': " + std::string(100000, '[');

// The first line the list cannot write back as the core reads it is refused
// with its reason rather than changed on the next save.
TEST(RuleListDecode, RefusesTheFirstLineItCannotWriteBack)
{
    using enum RuleLineFault;
    const FailureCase cases[] = {
        {"list item holding a comment", "- # note", 1, unknownType},
        {"header with a comment", "rules: # note", 1, unknownType},
        {"header with text after the colon", "rules:x", 1, unknownType},
        {"longer word before the colon", "rulesx:", 1, unknownType},
        {"header without colon", "rules", 1, unknownType},
        {"flow list", "[DOMAIN,lan,DIRECT]", 1, unknownType},
        {"unclosed quote", "- 'DOMAIN,lan,DIRECT", 1, unknownType},
        {"quoted key of a map", "- 'DOMAIN,lan': DIRECT", 1, unknownType},
        {"unknown type", "- FOO,lan,DIRECT", 1, unknownType},
        {"deeply nested quoted item", deepFlow, 1, unknownType},
        {"fifth line", "- DOMAIN,a,b\n\n# x\n- DOMAIN,c,d\n- FOO,x,y\n- BAR,x,y", 5, unknownType},
        {"bare hyphen", "-", 1, missingType},
        {"empty quoted item", "- ''", 1, missingType},
        {"blank quoted item", "- \" \"", 1, missingType},
        {"nothing before the first comma", "- ,DOMAIN,a,DIRECT", 1, missingType},
        {"payload of a comma alone", "- OR,,,", 1, emptyItem},
        {"sub-rule payload ending in a comma", "- SUB-RULE,(OR,,", 1, emptyItem},
        {"empty payload before a target", "- DOMAIN,,DIRECT", 1, emptyItem},
        {"blank payload before a target", "- AND,\f,<", 1, emptyItem},
        {"empty target before a parameter", "- IP-CIDR,10.0.0.0/8,,no-resolve", 1, emptyItem},
        {"logic payload without a target", "- AND,((DOMAIN,a)),((NETWORK,udp)),", 1, emptyItem},
        {"comma payload item without a target", "- DOMAIN-REGEX,^a$,", 1, emptyItem},
        {"parameter the rule does not keep", "- IP-CIDR,10.0.0.0/8,DIRECT,NO-RESOLVE", 1, changesWhenWritten},
        {"line break inside quotes", "- \"DOMAIN,a\\nb,DIRECT\"", 1, changesWhenWritten},
        {"after good lines", "- DOMAIN,a,DIRECT\n- MATCH,Proxy\n- NOT,x,", 3, emptyItem},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)decodeRuleList(QString::fromStdString(c.text), {});
            // Reached only if nothing was thrown. An exception of another type passes the handler
            // below and is reported by GoogleTest as a failure.
            ADD_FAILURE() << "decoded";
        } catch (const RuleLineException &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.fault(), c.fault) << e.what();
        }
    }
}

QString outsideInput(const char *name)
{
    QFile file(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
    // An ASSERT macro returns without a value and so cannot be used in a function returning
    // QString. If the file does not open, the failure is recorded with its name and the test goes
    // on with empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The lines that once came back changed: "AND,\f,<" was written "AND,<",
// the empty line "DOMAIN,DIRECT" (a payload where the target was) and
// "AND,,," "AND,,". Each is refused, as a line and as a quoted item.
TEST(RuleListDecode, RefusesTheLinesThatOnceCameBackChanged)
{
    const std::pair<const char *, RuleLineFault> inputs[] = {
        {"rule-line-and-empty-part.txt", RuleLineFault::emptyItem},
        {"rule-line-empty.txt", RuleLineFault::missingType},
        {"rule-line-and-commas.txt", RuleLineFault::emptyItem},
    };
    for (const auto &[name, fault] : inputs) {
        SCOPED_TRACE(name);
        const QString line = outsideInput(name);
        // The fault is first checked on the line alone, then through the list decoder, which must
        // report the same one.
        EXPECT_EQ(ruleLineFault(line), fault);
        QString quoted = line;
        // Inside single quotes YAML writes a quote as two, so the line has to be escaped before it
        // is wrapped.
        quoted.replace(u'\'', QLatin1String("''"));
        for (const QString &text : {QStringLiteral("- DOMAIN,a,DIRECT\n") + line,
                                    QStringLiteral("- DOMAIN,a,DIRECT\n- '") + quoted + u'\''}) {
            // Only the unquoted form is skipped. Wrapped in quotes, the same blank line is an item
            // and must be refused with missingType.
            if (line.trimmed().isEmpty() && !text.endsWith(u'\''))
                continue; // a blank line of the text is no item
            try {
                (void)decodeRuleList(text, {});
                ADD_FAILURE() << text.toStdString() << " decoded";
            } catch (const RuleLineException &e) {
                EXPECT_EQ(e.line(), 2);
                EXPECT_EQ(e.fault(), fault) << e.what();
            }
        }
    }
}

// A quoted item goes through the YAML loader, where runs of "''" once lost
// 32 bytes for every byte of the item.
TEST(RuleListDecode, ReadsQuotedItemsWithoutLosingMemory)
{
    const QString quotes = outsideInput("yaml-leak-escaped-quotes.yaml");
    // The 102400 inner quotes pair up into 51200 escaped ones, so the item is closed properly and
    // its content is nothing but quotes. At 32 bytes lost per byte, one decode would lose about
    // 3.3 MB and 200 of them about 655 MB, far above the limit below.
    const QString large = QStringLiteral("- '") + QString(100 * 1024, u'\'') + u'\'';
    // Taken after both inputs are built, so their own memory does not count as growth.
    const std::size_t before = heapwatch::liveBytes();
    for (const QString &text : {QStringLiteral("- ") + quotes, large}) {
        for (int i = 0; i < 200; ++i) {
            try {
                (void)decodeRuleList(text, {});
                ADD_FAILURE() << "decoded";
            } catch (const RuleLineException &e) {
                ASSERT_EQ(e.fault(), RuleLineFault::unknownType);
            }
        }
    }
    const std::size_t after = heapwatch::liveBytes();
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number whenever less
    // memory is live afterwards than before.
    EXPECT_LT(after > before ? after - before : 0, std::size_t(50) * 1024 * 1024);
    EXPECT_FALSE(heapwatch::leaksFound());
}

// Every rule-line form of the codec's and the parser's tests: either the
// text is refused, or its rules encode to a text that decodes to the same
// rules, ids and all, and encodes again to the same text.
TEST(RuleListDecode, EveryAcceptedTextIsStableThroughEncoding)
{
    const char *const lines[] = {
        // the parser's lines
        "", "   ", ",x,y", ",DOMAIN,a,DIRECT", "domain-suffix, lan ,DIRECT", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
        "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", "IP-CIDR,10.0.0.0/8,DIRECT,src,NO-RESOLVE",
        "DOMAIN,lan,DIRECT,no-resolve", "RULE-SET,ads,REJECT", "AND,((DOMAIN, a), (NETWORK, UDP)),REJECT",
        "AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT", "OR,((PROCESS-NAME,my app)),DIRECT",
        "SUB-RULE,(NETWORK,tcp),sub1", "DOMAIN-REGEX,^a{1,3}$,DIRECT", "DOMAIN-REGEX,Proxy", "DOMAIN,Proxy",
        "MATCH,PROXY", "match,Proxy", "MATCH", "MATCH,Proxy,no-resolve", "GEOIP,CN", "DOMAIN,,DIRECT", "DOMAIN,lan,",
        "FOO,bar,DIRECT", "d\xc3\xb6main,bar,DIRECT", "\xc5\xbfrc-port,80,DIRECT", "NOT,((DOMAIN,a)),REJECT,no-resolve",
        "IP-CIDR6,::1/128,DIRECT,src", "PROCESS-PATH-REGEX,.*/a,b,c", "DOMAIN,lan,DIRECT",
        // the codec's lines
        "DOMAIN-KEYWORD,a: b,DIRECT", "DOMAIN-KEYWORD,it's: b,DIRECT", "DOMAIN,a,DIRECT:", "DOMAIN,a #b,DIRECT",
        "DOMAIN,a#b,DIRECT", "DOMAIN,it's,DIRECT", "GEOIP,CN,DIRECT", "DOMAIN,a #b,Proxy:",
        "AND,((DOMAIN,a),(NETWORK,udp)),REJECT", "DST-PORT,80/443,Proxy", "DST-PORT,80,443,Proxy",
        // the ones that did not survive
        "OR,,,", "SUB-RULE,(OR,,", "AND,\f,<", "AND,,,", "AND,,<",
    };
    QStringList texts;
    // Each line is tried bare, as a plain item and as a single-quoted item, because the three take
    // different ways through the decoder and may differ in whether they are accepted.
    for (const char *line : lines) {
        texts.append(QString::fromUtf8(line));
        texts.append(QStringLiteral("- ") + QString::fromUtf8(line));
        texts.append(QStringLiteral("- '") + QString::fromUtf8(line).replace(u'\'', QLatin1String("''")) + u'\'');
    }
    for (const char *text :
         {"rules:\n- DOMAIN,a,DIRECT\n  - DOMAIN,b,DIRECT\r\n-DOMAIN,c,DIRECT\n\n# note\n\t- MATCH,Proxy",
          "RULES :\n- DOMAIN,a,DIRECT", "rules\uFF1A\n- DOMAIN,a,DIRECT", "  Rules\t:\n- DOMAIN,a,DIRECT",
          "- DOMAIN,lan,DIRECT # note", "- DOMAIN,a#b,DIRECT", "- 'DOMAIN,a #b,DIRECT'", "- 'DOMAIN,a,DIRECT' # note",
          "- 'DOMAIN-KEYWORD,it''s: b,DIRECT'", "- \"DOMAIN,\\x41,DIRECT\"", "DOMAIN,a,DIRECT",
          "- domain , lan , DIRECT , no-resolve", "- AND, ((DOMAIN, lan), (NETWORK, udp)), REJECT", "- # note",
          "rules: # note", "rules:x", "rulesx:", "rules", "[DOMAIN,lan,DIRECT]", "-", "- 'DOMAIN,lan,DIRECT",
          "- 'DOMAIN,lan': DIRECT", "- FOO,lan,DIRECT", "- DOMAIN,a,b\n\n# x\n- DOMAIN,c,d\n- FOO,x,y\n- BAR,x,y",
          "- \"DOMAIN,a\\rb,DIRECT\"", "- \"DOMAIN,a\\tb: c,DIRECT\"", "- \"DOMAIN,a\\u2028b,DIRECT\""})
        texts.append(QString::fromUtf8(text));

    qsizetype accepted = 0;
    for (const QString &text : texts) {
        QList<DecodedRule> decoded;
        try {
            decoded = decodeRuleList(text, {});
        } catch (const RuleLineException &) {
            // A refusal is a permitted outcome for the original text; only accepted texts have to
            // be stable.
            continue;
        }
        ++accepted;
        QList<Rule> rules;
        for (const DecodedRule &entry : decoded)
            rules.append(entry.rule);
        const QString encoded = encodeRuleList(rules);
        QList<DecodedRule> again;
        try {
            // Passing the first result as the existing rules lets equal lines take their ids
            // again. With an empty list here the ids would not be tied to the first pass, and the
            // comparison of whole rules below could fail.
            again = decodeRuleList(encoded, rules);
        } catch (const RuleLineException &e) {
            // Here a refusal is a failure, since the encoder must not write what the decoder
            // cannot read.
            ADD_FAILURE() << text.toStdString() << " encoded as " << encoded.toStdString()
                          << " is refused: " << e.what();
            continue;
        }
        ASSERT_EQ(again.size(), rules.size()) << text.toStdString();
        for (qsizetype i = 0; i < again.size(); ++i) {
            // Encoded text has no header, blank lines or comments, so the rule at index i stands
            // on line i + 1.
            EXPECT_EQ(again[i].line, i + 1) << text.toStdString();
            EXPECT_TRUE(again[i].rule == rules[i]) << text.toStdString() << " encoded as " << encoded.toStdString()
                                                   << " reads back as " << again[i].rule.toString().toStdString()
                                                   << ", not " << rules[i].toString().toStdString();
        }
        QList<Rule> rulesAgain;
        for (const DecodedRule &entry : again)
            rulesAgain.append(entry.rule);
        EXPECT_EQ(encodeRuleList(rulesAgain), encoded) << text.toStdString();
    }
    // Refused texts are skipped above, so a decoder that refused everything would pass the loop.
    // This demands more accepted texts than there are entries in lines, each of which contributes
    // three.
    EXPECT_GT(accepted, qsizetype(std::size(lines))) << "most forms are accepted";
}

TEST(RuleListDecode, EqualLinesTakeTheExistingIdsInOrder)
{
    // The two equal lines hold ids 5 and 9, so the first two matching items take them in that
    // order. The third copy finds none left, and DOMAIN,c does not inherit the 7 of DOMAIN,b
    // although that id is free. New ids lie above 9, the highest existing one.
    const QList<Rule> existing = parsed({{5, "DOMAIN,a,DIRECT"}, {7, "DOMAIN,b,DIRECT"}, {9, "DOMAIN,a,DIRECT"}});
    const auto decoded = decodeRuleList(
        QStringLiteral("- DOMAIN,a,DIRECT\n- domain , a,DIRECT\n- DOMAIN,c,DIRECT\n- DOMAIN,a,DIRECT"), existing);
    ASSERT_EQ(decoded.size(), 4);
    EXPECT_EQ(decoded[0].rule.id, 5);
    EXPECT_EQ(decoded[1].rule.id, 9) << "reformatted lines keep their ids";
    for (const qsizetype surplus : {2, 3}) {
        EXPECT_GT(decoded[surplus].rule.id, 9) << "a changed line and a surplus copy get new ids";
    }
    EXPECT_NE(decoded[2].rule.id, decoded[3].rule.id);
}

TEST(RuleListDecode, ReadsBackWhatWasEncoded)
{
    QList<Rule> rules = parsed({{1, "DOMAIN-KEYWORD,it's: b,DIRECT"},
                                {2, "IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"},
                                {3, "AND,((DOMAIN,a),(NETWORK,udp)),REJECT"},
                                {4, "DOMAIN,a #b,Proxy:"},
                                {5, "RULE-SET,ads,REJECT"},
                                {6, "MATCH,Proxy"}});
    // A stored port list with commas.
    rules.append(Rule{.id = 8, .ruleAction = RuleAction::DST_PORT, .content = "80,443", .ruleTarget = "Proxy"});

    // Ids are matched by the written line, not by the stored fields: rule 8 holds "80,443" but is
    // written with "80/443" and still gets its id back. No rule has id 7, so an id taken from the
    // line number would be caught at the last item. For the same reason the loop compares rawValue
    // and not whole rules.
    const auto decoded = decodeRuleList(encodeRuleList(rules), rules);
    ASSERT_EQ(decoded.size(), rules.size());
    for (qsizetype i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(decoded[i].line, i + 1);
        EXPECT_EQ(decoded[i].rule.id, rules[i].id);
        EXPECT_EQ(decoded[i].rule.rawValue(), rules[i].rawValue());
    }
    EXPECT_EQ(decoded.back().rule.content, "80/443");
    EXPECT_EQ(decoded.back().rule.ruleTarget, "Proxy");
}

} // namespace
