#pragma once

// The long, growing lists of the connections, requests, DNS-queries and logs
// pages: the items with their keyword and search filter, and the holders
// the pages keep them in.
//
// Items are shared pointers to immutable records. The holders tell rows apart
// by identity (the very same object), and the search texts of connections
// and log lines are cached per object while it lives.

#include "app/foundation/base/fixed_list.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"

#include <QObject>

// A polled answer of connections as rows to show. A connection equal to
// the row of the same id in `previous` is that very row, so painted lists
// repaint only the rows that changed and search texts cached by identity
// stay; an answer equal to `previous` row for row is `previous` itself,
// whose shared storage tells watchers at once that nothing changed.
[[nodiscard]] QList<TrackerInfoPtr> keepUnchangedRows(const QList<TrackerInfoPtr> &previous,
                                                      QList<TrackerInfo> answer);

// Connections or requests, oldest first.
struct TrackerInfosState : Record<TrackerInfosState>
{
    using Item = TrackerInfoPtr;

    QList<TrackerInfoPtr> trackerInfos;
    // Every keyword must equal the process name or one of the chains.
    QList<QString> keywords;
    // The search text as typed.
    QString query;
    // Whether the list follows the newest entry.
    bool autoScrollToEnd = true;

    static auto fields()
    {
        using namespace rec;
        using S = TrackerInfosState;
        return rec::FieldList{
            field(&S::trackerInfos, "trackerInfos"),
            field(&S::keywords, "keywords"),
            field(&S::query, "query"),
            field(&S::autoScrollToEnd, "autoScrollToEnd"),
        };
    }
    static constexpr std::string_view typeName = "TrackerInfosState";
    static constexpr auto itemsMember() { return &TrackerInfosState::trackerInfos; }

    [[nodiscard]] bool isSearching() const;
    // The items to show: the held list itself (not copied) when there is no
    // keyword and no search term.
    [[nodiscard]] QList<TrackerInfoPtr> list() const;
};
REC_EXTERN(TrackerInfosState);

// DNS queries, oldest first; keywords match the query's tags.
struct DnsQueriesState : Record<DnsQueriesState>
{
    using Item = DnsQueryPtr;

    QList<DnsQueryPtr> dnsQueries;
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    static auto fields()
    {
        using namespace rec;
        using S = DnsQueriesState;
        return rec::FieldList{
            field(&S::dnsQueries, "dnsQueries"),
            field(&S::keywords, "keywords"),
            field(&S::query, "query"),
            field(&S::autoScrollToEnd, "autoScrollToEnd"),
        };
    }
    static constexpr std::string_view typeName = "DnsQueriesState";
    static constexpr auto itemsMember() { return &DnsQueriesState::dnsQueries; }

    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] QList<DnsQueryPtr> list() const;
};
REC_EXTERN(DnsQueriesState);

// Log lines, oldest first; keywords are level names ("error"), so two
// different ones let no line through.
struct LogsState : Record<LogsState>
{
    using Item = LogPtr;

    QList<LogPtr> logs;
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    static auto fields()
    {
        using namespace rec;
        using S = LogsState;
        return rec::FieldList{
            field(&S::logs, "logs"),
            field(&S::keywords, "keywords"),
            field(&S::query, "query"),
            field(&S::autoScrollToEnd, "autoScrollToEnd"),
        };
    }
    static constexpr std::string_view typeName = "LogsState";
    static constexpr auto itemsMember() { return &LogsState::logs; }

    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] QList<LogPtr> list() const;
};
REC_EXTERN(LogsState);

// The change notice of the list holders.
class LiveListSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The held state was replaced by an unequal one.
    void changed();
};

// Holds one list state. Setting an equal state (by value) changes nothing
// and tells nobody. Event-loop use only.
template <class State>
class LiveListController : public LiveListSignals
{
public:
    using Item = typename State::Item;

    [[nodiscard]] const State &state() const { return _state; }
    // The most items kept while the list does not follow its end.
    [[nodiscard]] qsizetype maxLength() const { return _maxLength; }

    // Replaces the items, keeping the filter. While the list does not
    // follow its end, rows the source has already dropped stay in front and
    // the merged list stops growing at `maxLength`.
    void setItems(const QList<Item> &items)
    {
        set(_state.copyWith([&](State &s) {
            auto &held = s.*State::itemsMember();
            held = s.autoScrollToEnd ? items : retainTrimmedHead(held, items, _maxLength);
        }));
    }
    void updateKeywords(const QList<QString> &keywords)
    {
        set(_state.copyWith([&](State &s) { s.keywords = keywords; }));
    }
    void search(const QString &query)
    {
        set(_state.copyWith([&](State &s) { s.query = query; }));
    }
    // The user scrolled away from the end.
    void setAutoScrollToEnd()
    {
        set(_state.copyWith([](State &s) { s.autoScrollToEnd = false; }));
    }
    // The user is back at the end: follow it again and show the whole
    // current list, without merge or cap.
    void resumeAutoScrollToEnd(const QList<Item> &items)
    {
        set(_state.copyWith([&](State &s) {
            s.autoScrollToEnd = true;
            s.*State::itemsMember() = items;
        }));
    }

protected:
    explicit LiveListController(qsizetype maxLength, QObject *parent)
        : LiveListSignals(parent)
        , _maxLength(maxLength)
    {
    }

private:
    void set(State next)
    {
        if (next == _state)
            return;
        _state = std::move(next);
        emit changed();
    }

    qsizetype _maxLength;
    State _state;
};

// The connections page and the requests page.
class TrackerInfoListController : public LiveListController<TrackerInfosState>
{
public:
    static constexpr qsizetype maxTrackerInfos = 4000;

    explicit TrackerInfoListController(QObject *parent = nullptr)
        : LiveListController(maxTrackerInfos, parent)
    {
    }

    void setTrackerInfos(const QList<TrackerInfoPtr> &trackerInfos) { setItems(trackerInfos); }
    // A new answer of the core: rows that did not change stay the objects
    // they were, and an unchanged answer tells nobody.
    void setAnswer(QList<TrackerInfo> answer)
    {
        setTrackerInfos(keepUnchangedRows(state().trackerInfos, std::move(answer)));
    }
};

// The DNS-queries page.
class DnsQueryListController : public LiveListController<DnsQueriesState>
{
public:
    static constexpr qsizetype maxDnsQueries = 6000;

    explicit DnsQueryListController(QObject *parent = nullptr)
        : LiveListController(maxDnsQueries, parent)
    {
    }

    void setDnsQueries(const QList<DnsQueryPtr> &dnsQueries) { setItems(dnsQueries); }
};

// The logs page.
class LogListController : public LiveListController<LogsState>
{
public:
    static constexpr qsizetype maxLogs = 10000;

    explicit LogListController(QObject *parent = nullptr)
        : LiveListController(maxLogs, parent)
    {
    }

    void setLogs(const QList<LogPtr> &logs) { setItems(logs); }
};
