#pragma once

// What the user-agent page shows and the lists it stores: the visible
// entries (the stored list without repeats, then a choice that the list
// lacks), the rows under the one radio group ("Default" first), whether
// sort mode is offered, the dialog's check, and the list and choice after
// an add, edit, delete or reorder. Everything here only reads.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppLocalizations;
namespace cells {
class Ref;
} // namespace cells

struct UserAgentRowContent
{
    // The radio value: the entry's text, empty for "Default".
    QString value;
    QString title;
    bool selected = false;
    // "Default" has no edit button and no menu.
    bool isDefault = false;

    friend bool operator==(const UserAgentRowContent &, const UserAgentRowContent &) = default;
};

struct UserAgentsContent
{
    // The stored list and the choice, as stored.
    QStringList stored;
    std::optional<QString> choice;
    // What the page shows, edits and saves.
    QStringList entries;

    friend bool operator==(const UserAgentsContent &, const UserAgentsContent &) = default;
};

// A list after an edit, with the choice to store when it moves.
struct UserAgentsChange
{
    QStringList entries;
    // Set when the choice changes with the list: the new choice (none for
    // "Default").
    std::optional<std::optional<QString>> choice;

    friend bool operator==(const UserAgentsChange &, const UserAgentsChange &) = default;
};

namespace useragents {

inline constexpr int kMaxLength = 512;

// The stored list without repeats (the first kept, order kept), then the
// choice when it is set and missing.
[[nodiscard]] QStringList visibleUserAgents(const QStringList &list, const std::optional<QString> &choice);
// "Default" first, then one row per visible entry.
[[nodiscard]] QList<UserAgentRowContent> rows(const UserAgentsContent &content, const AppLocalizations &texts);
// Sort mode from two entries.
[[nodiscard]] bool offersSort(const UserAgentsContent &content);
// The radio group's value: the choice, or the empty text for "Default".
[[nodiscard]] QString radioValue(const UserAgentsContent &content);
// The choice a radio value stands for.
[[nodiscard]] std::optional<QString> choiceOf(const QString &radioValue);

// The dialog's check on the trimmed text: empty, or another visible entry.
[[nodiscard]] std::optional<QString> checkUserAgent(const QString &text, const QStringList &entries,
                                                    const std::optional<QString> &editing,
                                                    const AppLocalizations &texts);

[[nodiscard]] UserAgentsChange added(const UserAgentsContent &content, const QString &text);
// Every entry equal to `old` becomes `text`, in place; the choice follows.
// None when `text` is `old`.
[[nodiscard]] std::optional<UserAgentsChange> edited(const UserAgentsContent &content, const QString &old,
                                                     const QString &text);
// Without `entry`; a deleted choice returns to "Default".
[[nodiscard]] UserAgentsChange deleted(const UserAgentsContent &content, const QString &entry);
// The visible entry at `from` moved to `to`, its final index; none for an
// index outside the list.
[[nodiscard]] std::optional<UserAgentsChange> reordered(const UserAgentsContent &content, int from, int to);

} // namespace useragents

[[nodiscard]] UserAgentsContent userAgentsContent(cells::Ref &ref);
