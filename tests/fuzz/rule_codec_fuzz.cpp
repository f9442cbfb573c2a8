// The rule-list codec on any text: a text is refused at a line, or its
// rules encode to a text that decodes to the same rules (ids kept) and
// encodes again to the same text.

#include "app/models/clash_config/rule_text.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 64 * 1024)
        return -1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<Rule> rules;
    try {
        for (const DecodedRule &decoded : decodeRuleList(text, {}))
            rules.append(decoded.rule);
    } catch (const RuleLineException &) {
        return 0;
    }
    const QString encoded = encodeRuleList(rules);
    QList<DecodedRule> again;
    try {
        again = decodeRuleList(encoded, rules);
    } catch (const RuleLineException &) {
        fail("an accepted text is refused once encoded", text);
    }
    if (again.size() != rules.size())
        fail("the encoded text holds another number of rules", text);
    QList<Rule> rulesAgain;
    for (qsizetype i = 0; i < again.size(); ++i) {
        if (!(again[i].rule == rules[i]))
            fail("a rule reads back as another rule", text);
        rulesAgain.append(again[i].rule);
    }
    if (encodeRuleList(rulesAgain) != encoded)
        fail("the encoded text changes when encoded again", text);
    return 0;
}
