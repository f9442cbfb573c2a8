/*
 * Computes search-mode, keyword and shortcut decisions as pure functions: inputs stay untouched,
 * and the caller applies what comes back.
 */
#include "app/widgets/scaffold/search_mode.h"

AppBarState enteringSearch(const AppBarState &state)
{
    AppBarState next = state;
    if (next.searchState) {
        // An empty query still counts as present, and its presence is what turns the mode on.
        next.searchState->query = QString();
    }
    return next;
}

AppBarState leavingSearch(const AppBarState &state)
{
    AppBarState next = state;
    if (next.searchState) {
        // Removes the query alone; the search state stays, so the mode can be entered again.
        next.searchState->query.reset();
    }
    return next;
}

std::optional<QStringList> withKeyword(const QStringList &keywords, const QString &text)
{
    if (keywords.contains(text)) {
        // None tells the caller that nothing changed.
        return std::nullopt;
    }
    QStringList next = keywords;
    next.append(text);
    return next;
}

std::optional<QStringList> withoutKeyword(const QStringList &keywords, const QString &text)
{
    if (!keywords.contains(text)) {
        return std::nullopt;
    }
    QStringList next = keywords;
    next.removeAll(text);
    return next;
}

bool isSearchShortcut(QKeyCombination combination)
{
    // The keypad flag says where the key sits, not which modifier is held.
    const Qt::KeyboardModifiers held = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    // Equality rejects further modifiers: Control+Shift+F does not match.
    return combination.key() == Qt::Key_F && held == Qt::ControlModifier;
}

SearchShortcutResponse searchShortcutResponse(QKeyCombination combination, bool autoRepeat,
                                              const SearchShortcutContext &context)
{
    if (autoRepeat || !context.hasSearch || context.sorting || !context.frontmost || !isSearchShortcut(combination)) {
        return SearchShortcutResponse::ignore;
    }
    // A bottom sheet has its docked field at all times, and a searching page has its title field,
    // so both only need the focus.
    if (!context.searching && !context.bottomSheet) {
        return SearchShortcutResponse::enterSearch;
    }
    return SearchShortcutResponse::focusField;
}
