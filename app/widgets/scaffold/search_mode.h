#pragma once

// The frame's search mode and keywords as plain values. Search mode is on
// while the app-bar state's search state holds a query (always the empty
// text; the typed text lives in the field). Keywords are distinct texts in
// the order they were added.

#include "app/models/shell_state.h"

#include <QKeyCombination>
#include <QStringList>

#include <optional>

// The longest text either search field takes, typed or pasted.
inline constexpr int searchTextLimit = 256;

// The state with search mode on; unchanged without a search state.
[[nodiscard]] AppBarState enteringSearch(const AppBarState &state);
// The state with search mode off.
[[nodiscard]] AppBarState leavingSearch(const AppBarState &state);

// The list with the text appended, or none when it is listed already.
[[nodiscard]] std::optional<QStringList> withKeyword(const QStringList &keywords, const QString &text);
// The list without the text, or none when it is not listed.
[[nodiscard]] std::optional<QStringList> withoutKeyword(const QStringList &keywords, const QString &text);

// F with exactly the primary modifier (Control here; Qt maps it to Command
// on macOS).
[[nodiscard]] bool isSearchShortcut(QKeyCombination combination);

struct SearchShortcutContext
{
    bool hasSearch = false;
    bool searching = false;
    bool sorting = false;
    bool bottomSheet = false;
    bool frontmost = false;
};

enum class SearchShortcutResponse {
    // Not handled: the event travels on.
    ignore,
    enterSearch,
    // Focus the search field and select all of its text.
    focusField,
};

[[nodiscard]] SearchShortcutResponse searchShortcutResponse(QKeyCombination combination, bool autoRepeat,
                                                            const SearchShortcutContext &context);
