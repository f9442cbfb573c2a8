// The action headers compile on their own, and each action can be replaced
// in its cell by a recording subclass: polymorphic with a virtual
// destructor, made from the container alone, and not copyable (a copy would
// slice the subclass). The cells hold the actions by shared pointer.

#include "app/actions/backup_action.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/common_action.h"
#include "app/actions/core_action.h"
#include "app/actions/geo_resource_action.h"
#include "app/actions/icon_sets_action.h"
#include "app/actions/profiles_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/resources_action.h"
#include "app/actions/scripts_action.h"
#include "app/actions/serial_task_scheduler.h"
#include "app/actions/setup_action.h"
#include "app/actions/store_action.h"
#include "app/actions/system_action.h"
#include "app/actions/theme_action.h"
#include "app/actions/updating_action.h"

#include <memory>
#include <type_traits>

namespace {

// Polymorphic with a virtual destructor means a subclass can override methods and still be
// destroyed through the base. The two container lines work as a pair: constructible but not
// convertible holds only for an explicit constructor, so a container never turns into an action
// silently. An abstract class fails too, since is_constructible is false for it.
template <class A>
constexpr bool replaceableAction = std::is_polymorphic_v<A> && std::has_virtual_destructor_v<A>
                                   && std::is_constructible_v<A, cells::ProviderContainer &>
                                   && !std::is_convertible_v<cells::ProviderContainer &, A>
                                   && !std::is_copy_constructible_v<A> && !std::is_copy_assignable_v<A>;

// decltype of a variable's name gives its declared type, const included, so is_same_v demands a
// const cell of exactly shared_ptr<A>. A cell declared without const, or one holding a pointer to
// a base or to a const action, does not match.
template <class A, class Cell>
constexpr bool heldBy = std::is_same_v<Cell, const cells::Provider<std::shared_ptr<A>>>;

// Each pair checks the class and then its cell, all at compile time: a broken rule stops the build
// and no test has to run. A new action needs its own line here, as nothing collects them.
static_assert(replaceableAction<SetupAction> && heldBy<SetupAction, decltype(setupActionProvider)>);
static_assert(replaceableAction<ProxiesAction> && heldBy<ProxiesAction, decltype(proxiesActionProvider)>);
static_assert(replaceableAction<CommonAction> && heldBy<CommonAction, decltype(commonActionProvider)>);
static_assert(replaceableAction<CoreAction> && heldBy<CoreAction, decltype(coreActionProvider)>);
static_assert(replaceableAction<ProfilesAction> && heldBy<ProfilesAction, decltype(profilesActionProvider)>);
static_assert(replaceableAction<ClashProvidersAction>
              && heldBy<ClashProvidersAction, decltype(clashProvidersActionProvider)>);
static_assert(replaceableAction<ScriptsAction> && heldBy<ScriptsAction, decltype(scriptsActionProvider)>);
static_assert(replaceableAction<IconSetsAction> && heldBy<IconSetsAction, decltype(iconSetsActionProvider)>);
static_assert(replaceableAction<ResourcesAction> && heldBy<ResourcesAction, decltype(resourcesActionProvider)>);
static_assert(replaceableAction<GeoResourceAction>
              && heldBy<GeoResourceAction, decltype(geoResourceActionProvider)>);
static_assert(replaceableAction<UpdatingAction> && heldBy<UpdatingAction, decltype(updatingActionProvider)>);
static_assert(replaceableAction<SystemAction> && heldBy<SystemAction, decltype(systemActionProvider)>);
static_assert(replaceableAction<StoreAction> && heldBy<StoreAction, decltype(storeActionProvider)>);
static_assert(replaceableAction<ThemeAction> && heldBy<ThemeAction, decltype(themeActionProvider)>);
static_assert(replaceableAction<BackupAction> && heldBy<BackupAction, decltype(backupActionProvider)>);

// Work that outlives the call (timers, debounced jobs, background starts)
// holds these through shared_from_this.
template <class A>
constexpr bool sharesItself = std::is_base_of_v<std::enable_shared_from_this<A>, A>;

// The base has to be enable_shared_from_this of the class itself; one inherited for another type
// does not count. shared_from_this also needs an object already owned by a shared pointer, which
// the cells checked above provide for the actions.
static_assert(sharesItself<SetupAction> && sharesItself<ProxiesAction> && sharesItself<CommonAction>
              && sharesItself<CoreAction> && sharesItself<ClashProvidersAction> && sharesItself<SystemAction>
              && sharesItself<StoreAction> && sharesItself<ThemeAction> && sharesItself<SystemExitCoordinator>);

} // namespace
