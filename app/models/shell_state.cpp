/*
 * Computes the reduced views that the shell displays from settings and navigation entries. The
 * functions here are pure filters and lookups: they read their arguments, keep list entries in
 * their given order and share no mutable state. Making a message is the exception in one respect,
 * since each call draws a new random id; it takes its display time from the level and the presence
 * of an action.
 */
#include "app/models/shell_state.h"

#include "app/models/appearance_props.h"

#include <QUuid>

#include <cmath>

REC_INSTANTIATE(TrayState);
REC_INSTANTIATE(TrayTitleState);
REC_INSTANTIATE(NavigationItemsState);
REC_INSTANTIATE(NavigationState);
REC_INSTANTIATE(DashboardState);
REC_INSTANTIATE(MoreToolsSelectorState);
REC_INSTANTIATE(ProfilesState);
REC_INSTANTIATE(ThemeColorsSelectorState);
REC_INSTANTIATE(MessageActionState);
REC_INSTANTIATE(CommonMessage);
REC_INSTANTIATE(AppBarSearchState);
REC_INSTANTIATE(AppBarState);

OrderedMap<HotAction, HotKeyAction> TrayState::menuHotKeys(const QList<HotKeyAction> &bindings,
                                                           const OrderedSet<HotAction> &failed)
{
    using M = KeyboardModifier;
    OrderedMap<HotAction, HotKeyAction> keys;
    for (const HotKeyAction &binding : bindings) {
        const auto &mods = binding.modifiers;
        // A key without one of these four modifiers is left out of the map, even when its action
        // registered.
        const bool modified = mods.contains(M::control) || mods.contains(M::alt) || mods.contains(M::shift)
                              || mods.contains(M::meta);
        if (binding.key && modified && !failed.contains(binding.action))
            keys.insert(binding.action, binding);
    }
    return keys;
}

NavigationItemsState NavigationItemsState::forViewWidth(double viewWidth) const
{
    // A comparison with NaN is false, so without the explicit test an unknown width would fall to
    // mobile. Exactly 600 is mobile.
    const auto mode = std::isnan(viewWidth) || viewWidth > 600 ? NavigationItemMode::desktop : NavigationItemMode::mobile;
    NavigationItemsState shown;
    for (const NavigationItem &item : value) {
        if (item.modes.contains(mode))
            shown.value.append(item);
    }
    return shown;
}

SelectValue<QList<NavigationItem>> moreToolsItems(const QList<NavigationItem> &items, ViewMode viewMode)
{
    using M = NavigationItemMode;
    SelectValue<QList<NavigationItem>> kept;
    for (const NavigationItem &item : items) {
        const bool inMore = item.modes.contains(M::more) || item.modes.contains(M::moreFull);
        // An entry with both a desktop place and "more" is dropped in a desktop view, where it is
        // already reachable, and kept in a mobile one.
        if (inMore && (!item.modes.contains(M::desktop) || viewMode == ViewMode::mobile))
            kept.value.append(item);
    }
    return kept;
}

qint64 NavigationState::indexOf(const QList<NavigationItem> &items, PageLabel label)
{
    // Searching backwards makes the last duplicate win: labels A, B, A give 2 for A. A result of 0
    // can mean either the first entry or no match.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items.at(i).label == label)
            return i;
    }
    return 0;
}

ThemeColorsSelectorState ThemeColorsSelectorState::of(std::optional<qint64> primaryColor,
                                                      QList<qint64> primaryColors,
                                                      DynamicSchemeVariant schemeVariant)
{
    // Must be computed before the list is moved into the result below. The list comparison is
    // order-sensitive, so a reordered default palette counts as changed.
    const bool isDefault = primaryColor == defaultPrimaryColor && primaryColors == defaultPrimaryColors()
                           && schemeVariant == DynamicSchemeVariant::content;
    return ThemeColorsSelectorState{.primaryColor = primaryColor,
                                    .primaryColors = std::move(primaryColors),
                                    .schemeVariant = schemeVariant,
                                    .isDefault = isDefault};
}

std::chrono::microseconds CommonMessage::durationFor(MessageLevel level, bool hasAction)
{
    using std::chrono::seconds;
    seconds duration{3};
    if (level == MessageLevel::warning)
        duration = seconds{5};
    else if (level == MessageLevel::error)
        duration = seconds{6};
    // Only ever lengthens the time: a warning with an action goes from 5 s to 6 s, an error stays
    // at 6 s.
    if (hasAction)
        duration = std::max(duration, seconds{6});
    return duration;
}

CommonMessage CommonMessage::make(const QString &text, MessageLevel level,
                                  std::optional<MessageActionState> actionState)
{
    const auto duration = durationFor(level, actionState.has_value());
    return CommonMessage{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                         .text = text,
                         .level = level,
                         .duration = duration,
                         .actionState = std::move(actionState)};
}
