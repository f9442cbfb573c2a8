/*
 * Keeps one flag in step in three places: the object's own field, the published cell and the
 * stored preference. The read at start and the user's change both go through `_set`, which also
 * has the page table computed again; only the user's change is written back to the store.
 */
#include "app/actions/lm_simple_mode.h"

#include "app/common/settings/preferences.h"
#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/actions/store_action.h"

#include "platform/cells/cells.h"

bool LmSimpleModeFlagNotifier::build(cells::Ref &)
{
    return true;
}

const cells::NotifierProvider<LmSimpleModeFlagNotifier> lmSimpleModeFlagProvider{"lmSimpleModeFlagProvider",
                                                                                 cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<LmSimpleMode>> lmSimpleModeProvider{
    "lmSimpleModeProvider", [](cells::Ref &ref) { return std::make_shared<LmSimpleMode>(ref.container()); },
    cells::Lifetime::keepAlive};

cells::Override simpleModeFlagOverride()
{
    return simpleModeFlagProvider.overrideWith(
        [](cells::Ref &ref) { return std::shared_ptr<const SimpleModeFlag>(ref.read(lmSimpleModeProvider)); });
}

LmSimpleMode::LmSimpleMode(cells::ProviderContainer &container)
    : _container(container)
{
}

bool LmSimpleMode::isOn() const
{
    // The portal's half is read at each call, so the answer can change without `_set` running.
    return _flag && _container.read(lmAccountStateProvider).setUp;
}

QCoro::Task<> LmSimpleMode::init()
{
    // The task does not keep the object alive over the read: after it resumes, members are reached
    // only through the locked `self`.
    const std::weak_ptr<LmSimpleMode> weak = weak_from_this();
    const std::shared_ptr<Preferences> preferences = _container.read(preferencesStoreProvider);
    bool stored = _flag;
    try {
        stored = co_await preferences->getLmSimpleMode();
    } catch (...) {
        co_return;
    }
    const std::shared_ptr<LmSimpleMode> self = weak.lock();
    if (!self || stored == self->_flag)
        co_return;
    self->_set(stored);
}

QCoro::Task<> LmSimpleMode::update(bool value)
{
    if (value == _flag)
        co_return;
    _set(value);
    const std::shared_ptr<Preferences> preferences = _container.read(preferencesStoreProvider);
    co_await preferences->saveLmSimpleMode(value);
}

void LmSimpleMode::_set(bool value)
{
    // The field comes first, because a page table computed again asks `isOn`, which reads it;
    // invalidated earlier, it could be built from the old value.
    _flag = value;
    _container.notifier(lmSimpleModeFlagProvider).setValue(value);
    _rebuildNavigation();
}

void LmSimpleMode::_rebuildNavigation()
{
    try {
        _container.invalidate(navigationItemsStateProvider);
    } catch (...) {
        // No page table in this container yet: nothing to compute again.
    }
}
