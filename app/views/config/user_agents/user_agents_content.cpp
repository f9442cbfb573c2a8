/*
 * Turns the stored user agents and the current choice into the values a page shows, and works out
 * the list and choice to store after a change. The content is built first, by merging both
 * settings; the functions in the namespace take it and hand back new values, leaving their input
 * as it was. An unset choice means the default, which the radio group knows as the empty text.
 */
#include "app/views/config/user_agents/user_agents_content.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <QSet>

namespace useragents {

QStringList visibleUserAgents(const QStringList &list, const std::optional<QString> &choice)
{
    QStringList entries;
    QSet<QString> seen;
    for (const QString &entry : list) {
        if (seen.contains(entry))
            continue;
        seen.insert(entry);
        entries.append(entry);
    }
    // Stored A, B, A with the choice C gives A, B, C; with the choice B it gives A, B.
    if (choice && !seen.contains(*choice))
        entries.append(*choice);
    return entries;
}

QList<UserAgentRowContent> rows(const UserAgentsContent &content, const AppLocalizations &texts)
{
    QList<UserAgentRowContent> out{
        {.value = QString(), .title = texts.defaultText(), .selected = !content.choice, .isDefault = true}};
    // An unset choice compares unequal to every text, so then only the default row is selected.
    for (const QString &entry : content.entries)
        out.append({.value = entry, .title = entry, .selected = content.choice == entry});
    return out;
}

bool offersSort(const UserAgentsContent &content)
{
    return content.entries.size() >= 2;
}

QString radioValue(const UserAgentsContent &content)
{
    return content.choice.value_or(QString());
}

std::optional<QString> choiceOf(const QString &radioValue)
{
    if (radioValue.isEmpty())
        return std::nullopt;
    return radioValue;
}

std::optional<QString> checkUserAgent(const QString &text, const QStringList &entries,
                                      const std::optional<QString> &editing, const AppLocalizations &texts)
{
    const QString trimmed = text.trimmed();
    const QString label = texts.userAgent();
    if (trimmed.isEmpty())
        return texts.emptyTip(label);
    // When adding, `editing` is unset and differs from any text, so every match is a repeat. When
    // editing, the entry's own text passes, and edited() then returns none for it.
    if (trimmed != editing && entries.contains(trimmed))
        return texts.existsTip(label);
    return std::nullopt;
}

UserAgentsChange added(const UserAgentsContent &content, const QString &text)
{
    QStringList entries = content.entries;
    entries.append(text);
    return {.entries = entries};
}

std::optional<UserAgentsChange> edited(const UserAgentsContent &content, const QString &old, const QString &text)
{
    if (text == old)
        return std::nullopt;
    UserAgentsChange change{.entries = content.entries};
    for (QString &entry : change.entries)
        if (entry == old)
            entry = text;
    if (content.choice == old)
        change.choice = std::optional<QString>(text);
    return change;
}

UserAgentsChange deleted(const UserAgentsContent &content, const QString &entry)
{
    UserAgentsChange change{.entries = content.entries};
    change.entries.removeAll(entry);
    // The outer optional is set and the inner one is empty, which means "clear the choice".
    // Assigning a bare nullopt would empty the outer one, which means "leave the choice alone".
    if (content.choice == entry)
        change.choice = std::optional<QString>();
    return change;
}

std::optional<UserAgentsChange> reordered(const UserAgentsContent &content, int from, int to)
{
    // An empty list fails this test for every index.
    if (from < 0 || from >= content.entries.size() || to < 0 || to >= content.entries.size())
        return std::nullopt;
    return UserAgentsChange{.entries = ListExt::copyAndReorder(content.entries, from, to)};
}

} // namespace useragents

UserAgentsContent userAgentsContent(cells::Ref &ref)
{
    const QStringList stored = ref.watch(appSettingProvider).userAgents;
    const std::optional<QString> choice = ref.watch(patchClashConfigProvider).globalUa;
    return {.stored = stored, .choice = choice, .entries = useragents::visibleUserAgents(stored, choice)};
}
