#pragma once

// What the selection sheet shows, from its sections of labels and subtitles,
// its query and the values already taken: a pure function of plain values.
// The sheet over values of any type reduces them to this form; a value is
// known by its label (labels are unique within a sheet).

#include "app/foundation/text/search_query.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace form {

struct SelectionItemContent
{
    QString label;
    std::optional<QString> subtitle;
    // The value equals the current one.
    bool current = false;
    friend bool operator==(const SelectionItemContent &, const SelectionItemContent &) = default;
};

struct SelectionSectionContent
{
    std::optional<QString> title;
    QList<SelectionItemContent> items;
    friend bool operator==(const SelectionSectionContent &, const SelectionSectionContent &) = default;
};

enum class SelectionBody {
    // The caller's status view replaces everything.
    status,
    // A search without hits: "No matching results".
    noResults,
    // No values: the empty text with the data illustration.
    emptyText,
    // No values and no empty text: an empty list.
    emptyList,
    list,
};

// A matching section: its place among the given sections and the indexes
// of its matching values there.
struct SelectionMatch
{
    int section = 0;
    std::optional<QString> title;
    QList<int> items;
    friend bool operator==(const SelectionMatch &, const SelectionMatch &) = default;
};

// Where the current value stands among the matching sections.
struct SelectionLocation
{
    int section = 0;
    int item = 0;
    // Its row among every header and row of the list.
    int row = 0;
    friend bool operator==(const SelectionLocation &, const SelectionLocation &) = default;
};

struct SelectionContent
{
    QList<SelectionMatch> sections;
    int count = 0;
    std::optional<SelectionLocation> current;
    bool offerSearch = false;
    SelectionBody body = SelectionBody::emptyList;
    friend bool operator==(const SelectionContent &, const SelectionContent &) = default;
};

struct SelectionInput
{
    QList<SelectionSectionContent> sections;
    // Braced: a designated initializer that omits it would otherwise
    // copy-initialise it, which its explicit constructor refuses (clang).
    SearchQuery query{};
    // Labels of the values that have left the list (add-several).
    QSet<QString> taken;
    bool hasStatus = false;
    bool hasEmptyText = false;
};

[[nodiscard]] SelectionContent selectionContent(const SelectionInput &input);

// The search text of a value: its label and subtitle.
[[nodiscard]] QString selectionSearchText(const SelectionItemContent &item);

// In add-several mode: whether taking `label` leaves nothing to take, every
// given value being it, taken or leaving.
[[nodiscard]] bool selectionExhausted(const QList<SelectionSectionContent> &sections, const QSet<QString> &taken,
                                      const QSet<QString> &leaving, const QString &label);

} // namespace form
