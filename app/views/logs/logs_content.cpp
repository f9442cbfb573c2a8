/*
 * Turns the watched log feed into plain values for the page. Each line's payload is parsed and
 * laid out in one of two shapes, a plain message or a routed connection, under a label that
 * carries its level. Keys come from the line objects themselves, so equal texts in two lines still
 * make two rows.
 */
#include "app/views/logs/logs_content.h"

#include "app/foundation/base/log_payload.h"
#include "app/foundation/records/enum_table.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "platform/cells/ref.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

LogsContent logsContent(cells::Ref &ref)
{
    const FixedList<LogPtr> &feed = ref.watch(logsProvider);
    return {.logs = feed.list(), .version = feed.version()};
}

namespace logs {

LogsPageTexts pageTexts(const AppLocalizations &texts)
{
    return {.title = texts.logs(),
            .exportTooltip = texts.exportLogs(),
            .empty = {.title = texts.nullTip(texts.logs()), .illustration = NullStatusIllustration::logs}};
}

RecordTone toneOf(LogLevel level)
{
    // Without a default case, a compiler that checks switches can report a level added later;
    // until it is handled, it comes out muted.
    switch (level) {
    case LogLevel::warning:
        return RecordTone::warning;
    case LogLevel::error:
        return RecordTone::error;
    case LogLevel::info:
        return RecordTone::neutral;
    case LogLevel::debug:
    case LogLevel::silent:
        break;
    }
    return RecordTone::muted;
}

// The key is the object's address in hex, for example 255 gives "ff". `recordContent` uses the
// same formula, and the two must change together or a row's key and its content's key differ.
QList<QString> keysOf(const QList<LogPtr> &logs)
{
    QList<QString> keys;
    keys.reserve(logs.size());
    for (const LogPtr &log : logs)
        keys.append(QString::number(quintptr(log.get()), 16));
    return keys;
}

RecordContent recordContent(const LogPtr &log, const std::function<void(const QString &)> &onKeyword)
{
    RecordContent content;
    content.key = QString::number(quintptr(log.get()), 16);
    content.timestamp = log->dateTime;
    content.tone = toneOf(log->logLevel);
    const QString level = enumName(log->logLevel);
    RecordLabelContent label{.text = level, .tone = content.tone};
    if (onKeyword)
        label.onTap = [onKeyword, level] { onKeyword(level); };
    content.labels.append(label);

    const LogPayload parsed = LogPayload::parse(log->payload);
    // No route means a plain message: the text first, then the tag if there is one.
    if (!parsed.route) {
        content.body.append({.text = parsed.payload, .kind = RecordTextKind::body});
        if (!parsed.tag.isEmpty())
            content.body.append({.text = parsed.tag, .kind = RecordTextKind::faint});
        return content;
    }
    const LogRoute &route = *parsed.route;
    content.body.append({.text = route.destination, .kind = RecordTextKind::bodyStrong});
    if (!route.error.isEmpty())
        content.body.append({.text = route.error, .kind = RecordTextKind::accent});
    // With a rule the line reads "rule → outbound"; without one the arrow is left out too.
    RecordBodyLine path{.kind = RecordTextKind::detail};
    if (!route.rule.isEmpty()) {
        path.text = route.rule;
        path.tail = QStringLiteral(" → ");
        path.tailKind = RecordTextKind::faintMono;
    }
    path.runs.append({.text = route.outbound, .kind = RecordTextKind::primaryStrong});
    if (!path.fullText().isEmpty())
        content.body.append(path);
    // Empty parts are skipped before joining, so no separator stands alone: tag "a", no source and
    // process "c" give "a  ·  c".
    QStringList origin;
    for (const QString &part : {parsed.tag, route.source, route.process})
        if (!part.isEmpty())
            origin.append(part);
    if (!origin.isEmpty())
        content.body.append({.text = origin.join(QStringLiteral("  ·  ")), .kind = RecordTextKind::faint});
    return content;
}

std::optional<QString> hintAt(const QList<LogPtr> &entries, double fraction)
{
    // NaN has to go here, as the clamp below would let it through to the rounding.
    if (entries.isEmpty() || !std::isfinite(fraction))
        return std::nullopt;
    const qsizetype last = entries.size() - 1;
    // With 5 entries `last` is 4: fraction 0.6 gives 2.4 and index 2, 0.625 gives 2.5 and index 3,
    // and 1.7 is held to 1 and gives index 4.
    const auto index = qsizetype(std::clamp<long long>(std::llround(std::clamp(fraction, 0.0, 1.0) * double(last)), 0,
                                                       last));
    return entries[index]->dateTime;
}

} // namespace logs
