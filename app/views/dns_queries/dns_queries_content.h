#pragma once

// What the DNS queries page shows: the feed of queries, each as a record
// row (failed in the error tone), the fields of a query's detail view, the
// page's texts and the time in the scroll bar's hint.

#include "app/models/dns_query.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/lists/tracker_info_content.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

// The feed of DNS queries as the page takes it.
struct DnsQueriesContent
{
    // Oldest first.
    QList<DnsQueryPtr> queries;
    // Grows by one with every batch the feed takes in.
    qint64 version = 0;
    friend bool operator==(const DnsQueriesContent &, const DnsQueriesContent &) = default;
};

[[nodiscard]] DnsQueriesContent dnsQueriesContent(cells::Ref &ref);

struct DnsQueriesPageTexts
{
    QString title;
    // "DNS details".
    QString detailTitle;
    NullStatusContent empty;
    friend bool operator==(const DnsQueriesPageTexts &, const DnsQueriesPageTexts &) = default;
};

// A row's intents: a type or tag chip adds its text as a keyword; a tap on
// the row opens the query's details.
struct DnsRowActions
{
    std::function<void(const QString &)> onKeyword;
    std::function<void(const DnsQueryPtr &)> onOpen;
};

// A section of the detail view; the error's is drawn in the error colour.
struct DnsDetailSection
{
    QString title;
    QList<TrackerDetailField> fields;
    bool isError = false;
    friend bool operator==(const DnsDetailSection &, const DnsDetailSection &) = default;
};

namespace dnsqueries {

// "DNS queries", "DNS details", "No DNS queries yet" with the DNS illustration.
[[nodiscard]] DnsQueriesPageTexts pageTexts(const AppLocalizations &texts);
// The row: error tone when failed; the time, the type and "N ms" above the
// domain, the error (else the answers) and the result tags and upstream.
[[nodiscard]] RecordContent recordContent(const DnsQueryPtr &query, const DnsRowActions &actions);
[[nodiscard]] QList<QString> keysOf(const QList<DnsQueryPtr> &queries);
// The `showFull` time of the entry at `fraction` of the scroll range; none
// without entries.
[[nodiscard]] std::optional<QString> hintAt(const QList<DnsQueryPtr> &entries, double fraction);
// "Basic info" without empty values, "Error" only with an error, "Answers"
// with one field per answer; the error and the answers are labels without
// a value.
[[nodiscard]] QList<DnsDetailSection> detailSections(const DnsQuery &query, const AppLocalizations &texts);

} // namespace dnsqueries
