/*
 * Converts DNS queries into plain values that the list page and the detail view draw.
 * dnsQueriesContent() takes the feed from its cell; recordContent() makes one row, keysOf() the
 * matching row keys, hintAt() the scroll bar's time and detailSections() the detail fields. Apart
 * from reading the feed, the functions hold no state, and user intents come in as callbacks that
 * are copied into the rows.
 */
#include "app/views/dns_queries/dns_queries_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "platform/cells/ref.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

DnsQueriesContent dnsQueriesContent(cells::Ref &ref)
{
    const FixedList<DnsQueryPtr> &feed = ref.watch(dnsQueriesProvider);
    return {.queries = feed.list(), .version = feed.version()};
}

namespace dnsqueries {

namespace {

QString delayText(const DnsQuery &query)
{
    return QString::number(query.delay) + QStringLiteral(" ms");
}

// The key is the object's address in hexadecimal, so an entry at 0x1f40 gives "1f40". It stays the
// same while that object lives and tells apart two queries with equal domain and time. It says
// nothing lasting: a freed address can be used again by a later query.
QString keyOf(const DnsQueryPtr &query)
{
    return QString::number(quintptr(query.get()), 16);
}

} // namespace

DnsQueriesPageTexts pageTexts(const AppLocalizations &texts)
{
    return {.title = texts.dnsQueries(),
            .detailTitle = texts.details(QStringLiteral("DNS")),
            .empty = {.title = texts.nullTip(texts.dnsQueries()), .illustration = NullStatusIllustration::dns}};
}

RecordContent recordContent(const DnsQueryPtr &query, const DnsRowActions &actions)
{
    RecordContent content;
    content.key = keyOf(query);
    content.timestamp = DateTimeExtension::showFull(query->time);
    content.tone = query->isFailed() ? RecordTone::error : RecordTone::neutral;
    // Without a keyword callback the result is an empty function, which leaves the label or chip
    // with no tap handler. Otherwise the callback is copied, since the row can outlive the actions
    // passed in.
    const auto keyword = [&actions](const QString &text) -> std::function<void()> {
        if (!actions.onKeyword)
            return {};
        return [onKeyword = actions.onKeyword, text] { onKeyword(text); };
    };
    content.labels.append({.text = query->type, .tone = RecordTone::neutral, .onTap = keyword(query->type)});
    content.trailingText = delayText(*query);
    content.body.append({.text = query->domain, .kind = RecordTextKind::bodyStrong});
    const QString result = query->error.isEmpty() ? QStringList(query->answers).join(QStringLiteral(", ")) : query->error;
    if (!result.isEmpty())
        content.body.append({.text = result, .kind = RecordTextKind::accent, .maxLines = 2});
    for (const QString &tag : query->resultTags()) {
        RecordChipContent chip{.text = tag, .onTap = keyword(tag)};
        // The failing response code is the last result tag.
        if (query->hasFailureRcode() && tag == query->rcode)
            chip.tone = RecordTone::error;
        content.chips.append(chip);
    }
    if (!query->upstream.isEmpty())
        content.footer.append({.text = query->upstream, .kind = RecordTextKind::faint});
    // The handler captures the query pointer by value, so a tap opens this very entry whatever the
    // list holds by then.
    if (actions.onOpen)
        content.onTap = [onOpen = actions.onOpen, query] { onOpen(query); };
    return content;
}

// Keys come out in the order of the entries, so key i belongs to row i.
QList<QString> keysOf(const QList<DnsQueryPtr> &queries)
{
    QList<QString> keys;
    keys.reserve(queries.size());
    for (const DnsQueryPtr &query : queries)
        keys.append(keyOf(query));
    return keys;
}

std::optional<QString> hintAt(const QList<DnsQueryPtr> &entries, double fraction)
{
    // NaN has to be turned away here: clamping would pass it through and rounding it gives no
    // usable index.
    if (entries.isEmpty() || !std::isfinite(fraction))
        return std::nullopt;
    const qsizetype last = entries.size() - 1;
    // Maps the fraction to the nearest entry: with 5 entries, 0.65 gives 0.65 * 4 = 2.6 and so
    // index 3. A fraction outside 0 to 1 lands on the first or last entry.
    const auto index = qsizetype(std::clamp<long long>(std::llround(std::clamp(fraction, 0.0, 1.0) * double(last)), 0,
                                                       last));
    return DateTimeExtension::showFull(entries[index]->time);
}

QList<DnsDetailSection> detailSections(const DnsQuery &query, const AppLocalizations &texts)
{
    QList<DnsDetailSection> sections;
    DnsDetailSection basic{.title = texts.basicInfo()};
    // Leaves out fields with an empty value. The cache and delay fields below always have text, so
    // the basic section is never empty.
    const auto add = [&basic](const QString &label, const QString &value) {
        if (!value.isEmpty())
            basic.fields.append({label, value});
    };
    add(texts.time(), DateTimeExtension::showFull(query.time));
    add(texts.domain(), query.domain);
    add(texts.recordType(), query.type);
    if (query.initiator)
        add(texts.initiator(), label(*query.initiator));
    add(texts.source(), query.upstream);
    add(texts.cache(), query.cached ? texts.yes() : texts.no());
    add(texts.responseCode(), query.rcode);
    add(texts.delay(), delayText(query));
    sections.append(basic);
    // The error text goes in as the label with an empty value, and isError tells the detail view
    // to draw it as an error.
    if (!query.error.isEmpty())
        sections.append({.title = texts.error(), .fields = {{query.error, QString()}}, .isError = true});
    if (!query.answers.isEmpty()) {
        DnsDetailSection answers{.title = texts.answers()};
        for (const QString &answer : query.answers)
            answers.fields.append({answer, QString()});
        sections.append(answers);
    }
    return sections;
}

} // namespace dnsqueries
