#pragma once

// What the shell shows (tray, navigation, dashboard, tools, profiles and
// theme pages, the app bar, status messages), each record a projection of
// larger state so that its watcher rebuilds only when these fields change.
// In memory only.

#include "app/enum/core_enums.h"
#include "app/enum/key_enums.h"
#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/enum/ui_enums.h"
#include "app/models/app_state.h"
#include "app/models/hot_key_action.h"
#include "app/models/message_action_state.h"
#include "app/models/profile.h"

#include <chrono>
#include <optional>

// Group name to member name to its latest delay in milliseconds: positive
// for a result, -1 for a timeout, below 1 otherwise for a failed test;
// members without a result are absent.
using TrayDelays = OrderedMap<QString, OrderedMap<QString, qint64>>;

struct TrayState : Record<TrayState>
{
    Mode mode = Mode::rule;
    qint64 port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    // As stored, not the effective value.
    bool tunEnable = false;
    bool isStart = false;
    QList<Group> groups;
    // Not shown in the menu, but a new selection must rebuild it.
    OrderedMap<QString, QString> selectedMap;
    bool showTrayTitle = false;
    bool safeMode = false;
    OrderedMap<HotAction, HotKeyAction> hotKeys;

    static auto fields()
    {
        using namespace rec;
        using T = TrayState;
        return rec::FieldList{
            field(&T::mode, "mode"),
            field(&T::port, "port"),
            field(&T::autoLaunch, "autoLaunch"),
            field(&T::systemProxy, "systemProxy"),
            field(&T::tunEnable, "tunEnable"),
            field(&T::isStart, "isStart"),
            field(&T::groups, "groups"),
            field(&T::selectedMap, "selectedMap"),
            field(&T::showTrayTitle, "showTrayTitle"),
            field(&T::safeMode, "safeMode"),
            field(&T::hotKeys, "hotKeys"),
        };
    }
    static constexpr std::string_view typeName = "TrayState";

    // The bindings the tray shows as shortcuts: those with a key and at least
    // one of control, alt, shift and meta whose action registered; the later
    // binding of an action wins.
    [[nodiscard]] static OrderedMap<HotAction, HotKeyAction> menuHotKeys(const QList<HotKeyAction> &bindings,
                                                                         const OrderedSet<HotAction> &failed);
};
REC_EXTERN(TrayState);

struct TrayTitleState : Record<TrayTitleState>
{
    // The latest sample; zero when there is none.
    Traffic traffic;
    bool showTrayTitle = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&TrayTitleState::traffic, "traffic"),
                              field(&TrayTitleState::showTrayTitle, "showTrayTitle")};
    }
    static constexpr std::string_view typeName = "TrayTitleState";
};
REC_EXTERN(TrayTitleState);

struct NavigationItemsState : Record<NavigationItemsState>
{
    QList<NavigationItem> value;

    static auto fields() { return rec::FieldList{rec::field(&NavigationItemsState::value, "value")}; }
    static constexpr std::string_view typeName = "NavigationItemsState";

    // The entries of the layout for this view width: desktop above 600 (or
    // when the width is not a number), mobile otherwise.
    [[nodiscard]] NavigationItemsState forViewWidth(double viewWidth) const;
};
REC_EXTERN(NavigationItemsState);

struct NavigationState : Record<NavigationState>
{
    PageLabel pageLabel = PageLabel::dashboard;
    QList<NavigationItem> navigationItems;
    ViewMode viewMode = ViewMode::mobile;
    // None follows the system.
    std::optional<QString> locale;
    qint64 currentIndex = 0;

    static auto fields()
    {
        using namespace rec;
        using N = NavigationState;
        return rec::FieldList{
            field(&N::pageLabel, "pageLabel"),   field(&N::navigationItems, "navigationItems"),
            field(&N::viewMode, "viewMode"),     field(&N::locale, "locale"),
            field(&N::currentIndex, "currentIndex"),
        };
    }
    static constexpr std::string_view typeName = "NavigationState";

    // The index of the last entry for `label`; 0 when there is none.
    [[nodiscard]] static qint64 indexOf(const QList<NavigationItem> &items, PageLabel label);
};
REC_EXTERN(NavigationState);

struct DashboardState : Record<DashboardState>
{
    QList<DashboardWidget> dashboardWidgets;

    static auto fields() { return rec::FieldList{rec::field(&DashboardState::dashboardWidgets, "dashboardWidgets")}; }
    static constexpr std::string_view typeName = "DashboardState";
};
REC_EXTERN(DashboardState);

struct MoreToolsSelectorState : Record<MoreToolsSelectorState>
{
    QList<NavigationItem> navigationItems;

    static auto fields()
    {
        return rec::FieldList{rec::field(&MoreToolsSelectorState::navigationItems, "navigationItems")};
    }
    static constexpr std::string_view typeName = "MoreToolsSelectorState";
};
REC_EXTERN(MoreToolsSelectorState);

struct ProfilesState : Record<ProfilesState>
{
    QList<Profile> profiles;
    std::optional<qint64> currentProfileId;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&ProfilesState::profiles, "profiles"),
                              field(&ProfilesState::currentProfileId, "currentProfileId")};
    }
    static constexpr std::string_view typeName = "ProfilesState";
};
REC_EXTERN(ProfilesState);

struct ThemeColorsSelectorState : Record<ThemeColorsSelectorState>
{
    // ARGB.
    std::optional<qint64> primaryColor;
    QList<qint64> primaryColors;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    // The colour, the palette (in its order) and the variant are the defaults.
    bool isDefault = false;

    static auto fields()
    {
        using namespace rec;
        using T = ThemeColorsSelectorState;
        return rec::FieldList{
            field(&T::primaryColor, "primaryColor"),
            field(&T::primaryColors, "primaryColors"),
            field(&T::schemeVariant, "schemeVariant"),
            field(&T::isDefault, "isDefault"),
        };
    }
    static constexpr std::string_view typeName = "ThemeColorsSelectorState";

    // The state of these settings, `isDefault` computed.
    [[nodiscard]] static ThemeColorsSelectorState of(std::optional<qint64> primaryColor, QList<qint64> primaryColors,
                                                     DynamicSchemeVariant schemeVariant);
};
REC_EXTERN(ThemeColorsSelectorState);

struct CommonMessage : Record<CommonMessage>
{
    // A random version-4 UUID: two messages of equal text stay apart.
    QString id;
    QString text;
    MessageLevel level = MessageLevel::info;
    std::chrono::microseconds duration{0};
    std::optional<MessageActionState> actionState;

    static auto fields()
    {
        using namespace rec;
        using M = CommonMessage;
        return rec::FieldList{
            field(&M::id, "id"),       field(&M::text, "text"),
            field(&M::level, "level"), field(&M::duration, "duration"),
            field(&M::actionState, "actionState"),
        };
    }
    static constexpr std::string_view typeName = "CommonMessage";

    // How long a message stays: info and success 3 s, warning 5 s, error
    // 6 s, and at least 6 s when it offers an action.
    [[nodiscard]] static std::chrono::microseconds durationFor(MessageLevel level, bool hasAction);
    // A new message with a fresh id and the duration of its level.
    [[nodiscard]] static CommonMessage make(const QString &text, MessageLevel level,
                                            std::optional<MessageActionState> actionState = std::nullopt);
};
REC_EXTERN(CommonMessage);

struct AppBarSearchState : Record<AppBarSearchState>
{
    Callback<void(const QString &query)> onSearch;
    // None while the search field is closed.
    std::optional<QString> query;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&AppBarSearchState::onSearch, "onSearch"),
                              field(&AppBarSearchState::query, "query")};
    }
    static constexpr std::string_view typeName = "AppBarSearchState";
};
REC_EXTERN(AppBarSearchState);

// The app bar's edit mode, which no page sets.
struct AppBarEditState
{
};

struct AppBarState : Record<AppBarState>
{
    std::optional<AppBarSearchState> searchState;
    // Never set; it takes no part in equality, hash or the text form.
    std::optional<AppBarEditState> editState;

    // The edit state is never set and takes no part in equality.
    using Unlisted = std::tuple<std::optional<AppBarEditState>>;
    static auto fields() { return rec::FieldList{rec::field(&AppBarState::searchState, "searchState")}; }
    static constexpr std::string_view typeName = "AppBarState";

    // The search field is open.
    [[nodiscard]] bool isSearching() const { return searchState && searchState->query; }
};
REC_EXTERN(AppBarState);

namespace shell_state_detail {

// The name of a type argument in the text form of `SelectValue`.
template <class T>
struct TypeArg
{
    static QString name()
    {
        if constexpr (std::is_same_v<T, QString>)
            return QStringLiteral("String");
        else if constexpr (std::is_same_v<T, bool>)
            return QStringLiteral("bool");
        else if constexpr (std::is_integral_v<T>)
            return QStringLiteral("int");
        else if constexpr (std::is_floating_point_v<T>)
            return QStringLiteral("double");
        else if constexpr (TabledEnum<T>)
            return enumTypeName<T>();
        else
            return QString::fromUtf8(T::typeName.data(), qsizetype(T::typeName.size()));
    }
};
template <class T>
struct TypeArg<QList<T>>
{
    static QString name() { return QStringLiteral("List<") + TypeArg<T>::name() + u'>'; }
};
template <class T>
struct TypeArg<OrderedSet<T>>
{
    static QString name() { return QStringLiteral("Set<") + TypeArg<T>::name() + u'>'; }
};
template <class K, class V>
struct TypeArg<OrderedMap<K, V>>
{
    static QString name()
    {
        return QStringLiteral("Map<") + TypeArg<K>::name() + QStringLiteral(", ") + TypeArg<V>::name() + u'>';
    }
};
template <class T>
struct TypeArg<std::optional<T>>
{
    static QString name() { return TypeArg<T>::name() + u'?'; }
};

} // namespace shell_state_detail

// A value computed anew on every evaluation (a list, set or map) wrapped so
// that an equal new collection notifies nobody. Values of different type
// arguments are different types and never compare.
template <class T>
struct SelectValue
{
    T value;

    friend bool operator==(const SelectValue &a, const SelectValue &b) { return rec::valueEquals(a.value, b.value); }
    friend size_t qHash(const SelectValue &s, size_t seed = 0)
    {
        return rec::valueHash(s.value, rec::combineHash(seed, qHash(typeName())));
    }
    [[nodiscard]] static QString typeName()
    {
        return QStringLiteral("SelectValue<") + shell_state_detail::TypeArg<T>::name() + u'>';
    }
    [[nodiscard]] QString toString() const
    {
        return typeName() + QStringLiteral("(value: ") + rec::textOf(value) + u')';
    }
};

// The entries the tools page lists as further tools: those shown under
// "more" or "moreFull" that have no desktop place, or all of them while the
// view is mobile; in their order.
[[nodiscard]] SelectValue<QList<NavigationItem>> moreToolsItems(const QList<NavigationItem> &items, ViewMode viewMode);
