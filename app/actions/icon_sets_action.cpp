/*
 * Turns icon-set text, from a file or a download, into rows of iconSetsProvider and refreshes
 * those rows later. Both imports and sync parse before they put, so text that fails to parse
 * leaves the stored sets as they were. importUrl hands a URL that is already stored to sync, which
 * reads the row before and after its download to see what changed meanwhile. Changes to sets go
 * through the provider's notifier, while icon records are queried and deleted through a DAO.
 */
#include "app/actions/icon_sets_action.h"

#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/base/snowflake.h"
#include "app/common/net/request.h"
#include "app/models/icon_set.h"
#include "app/foundation/records/format_exception.h"
#include "app/providers/icon_sets.h"
#include "app/providers/optimistic_store.h"
#include "app/database/scripts_dao.h"
#include "platform/cells/clock.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

const cells::Provider<std::shared_ptr<IconSetsAction>> iconSetsActionProvider{
    "iconSetsActionProvider", [](cells::Ref &ref) { return std::make_shared<IconSetsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

namespace icon_sets_action_detail {

// `name` without its last extension; a dot in front does not start one.
QString withoutExtension(const QString &name)
{
    // "mini.v2.json" gives "mini.v2"; ".json" has its dot at 0 and stays whole, as does a name
    // without a dot, where the index is -1.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString lastPathSegment(const QString &url)
{
    // The path excludes query and fragment, and empty parts are skipped, so "/sets/mini.json/"
    // still gives "mini.json".
    const QStringList segments = QUrl(url).path().split(u'/', Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

std::optional<IconSet> withId(const QList<IconSet> &sets, qint64 id)
{
    for (const IconSet &set : sets) {
        if (set.id == id)
            return set;
    }
    return std::nullopt;
}

} // namespace icon_sets_action_detail

ParsedIconSet IconSetsAction::_parse(const QString &text)
{
    try {
        return parseIconSet(text);
    } catch (const FormatException &) {
        // Only a FormatException becomes the message for the user; other exceptions pass through.
        throw MessageException(lookupMessage(QStringLiteral("invalidIconSet")));
    }
}

QCoro::Task<ParsedIconSet> IconSetsAction::_download(QString url)
{
    const HttpTextResponse response = co_await request().getTextResponseForUrl(url);
    co_return _parse(response.body);
}

QString IconSetsAction::_nameOf(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return lookupMessage(QStringLiteral("iconSets"));
}

QCoro::Task<std::optional<IconSet>> IconSetsAction::_storedRow(qint64 id)
{
    const QList<IconSet> sets = co_await _container.future(iconSetsProvider);
    co_return icon_sets_action_detail::withId(sets, id);
}

IconSet IconSetsAction::importContent(const QString &fileName, const QString &text)
{
    const ParsedIconSet parsed = _parse(text);
    // A name inside the text wins over the file's name.
    const IconSet iconSet{
        .id = Snowflake::shared().id(),
        .name = _nameOf({parsed.name, icon_sets_action_detail::withoutExtension(fileName)}),
        .icons = parsed.icons,
        .lastUpdateTime = _container.clock().currentDateTime(),
    };
    _container.notifier(iconSetsProvider).put(iconSet);
    return iconSet;
}

QCoro::Task<IconSet> IconSetsAction::importUrl(QString url, QString name)
{
    const QList<IconSet> stored = co_await _container.future(iconSetsProvider);
    // The match is on the exact string, so a URL that differs only by a trailing slash counts as
    // another set.
    const auto found = std::find_if(stored.cbegin(), stored.cend(), [&](const IconSet &set) { return set.url == url; });
    if (found != stored.cend()) {
        // The new name travels in this copy; sync sees that it differs from the stored one and
        // keeps it.
        IconSet entry = *found;
        if (!name.isEmpty())
            entry.name = name;
        co_return co_await sync(entry);
    }
    const ParsedIconSet parsed = co_await _download(url);
    const IconSet iconSet{
        .id = Snowflake::shared().id(),
        .name = _nameOf({name, parsed.name,
                         icon_sets_action_detail::withoutExtension(icon_sets_action_detail::lastPathSegment(url))}),
        .url = url,
        .icons = parsed.icons,
        .lastUpdateTime = _container.clock().currentDateTime(),
    };
    _container.notifier(iconSetsProvider).put(iconSet);
    co_return iconSet;
}

QCoro::Task<IconSet> IconSetsAction::sync(IconSet iconSet)
{
    const std::optional<IconSet> first = co_await _storedRow(iconSet.id);
    const ParsedIconSet parsed = co_await _download(iconSet.url);
    const std::optional<IconSet> second = co_await _storedRow(iconSet.id);
    // Putting a row that was deleted during the download would bring it back. A row that was
    // missing from the start passes on and is stored.
    if (first && !second)
        co_return iconSet;
    // The downloaded icons belong to the old URL, so they must not land in a row that now has
    // another.
    if (first && second && second->url != first->url)
        co_return *second;

    IconSet next = iconSet;
    if (first && second) {
        // Starting from the later row keeps what else changed during the download. For the name, a
        // caller's change wins: with "A" stored first and "B" later, passing "A" keeps "B", and
        // passing "C" stores "C".
        next = *second;
        next.url = iconSet.url;
        if (iconSet.name == first->name)
            next.name = second->name;
        else
            next.name = iconSet.name;
    }
    next.icons = parsed.icons;
    next.lastUpdateTime = _container.clock().currentDateTime();
    _container.notifier(iconSetsProvider).put(next);
    co_return next;
}

void IconSetsAction::rename(const IconSet &iconSet, const QString &name)
{
    _container.notifier(iconSetsProvider).put(iconSet.copyWith([&](IconSet &set) { set.name = name; }));
}

void IconSetsAction::remove(qint64 id)
{
    _container.notifier(iconSetsProvider).del(id);
}

void IconSetsAction::reorder(int from, int to)
{
    _container.notifier(iconSetsProvider).order(from, to);
}

QCoro::Task<QList<IconRecord>> IconSetsAction::iconRecords()
{
    const IconRecordsDao records(*_container.read(optimisticStoreProvider).database);
    co_return co_await records.query();
}

QCoro::Task<> IconSetsAction::forgetIconRecord(QString url)
{
    const IconRecordsDao records(*_container.read(optimisticStoreProvider).database);
    // The count is dropped, so a URL without a record is no error.
    const qint64 removed = co_await records.del(std::move(url));
    (void)removed;
}
