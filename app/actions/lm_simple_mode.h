#pragma once

// The account portal's simple mode: the program shrinks to the simple home
// and the tools page. The flag is on by default and kept in the preferences
// under `lmSimpleMode`; it takes effect only while the account portal is set
// up, since without a portal there is no managed profile and a program
// without its Profiles page could never get one.
//
// One `LmSimpleMode` lives in each container (`lmSimpleModeProvider`); its
// flag is published in `lmSimpleModeFlagProvider`, and it is the page
// table's `SimpleModeFlag` (`simpleModeFlagOverride()`). Every change of the
// flag computes the page table again.
//
//   cells::spawn(container.read(lmSimpleModeProvider)->init(), u"simple mode"_s);
//   co_await action(lmSimpleModeProvider)->update(false);

#include "app/providers/state/navigation_state.h"

#include "platform/cells/notifier.h"
#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>

// The stored flag as this run knows it; true until `init` reads otherwise.
class LmSimpleModeFlagNotifier : public cells::Notifier<bool>
{
public:
    bool build(cells::Ref &ref) override;
};

class LmSimpleMode final : public SimpleModeFlag, public std::enable_shared_from_this<LmSimpleMode>
{
public:
    explicit LmSimpleMode(cells::ProviderContainer &container);

    // The flag while the account portal is set up; off without a portal.
    [[nodiscard]] bool isOn() const override;
    // The flag itself, whether or not it takes effect.
    [[nodiscard]] bool flag() const { return _flag; }

    // Reads the stored flag; a different one is published and the page
    // table computed again. A failed read keeps the flag.
    [[nodiscard]] QCoro::Task<> init();
    // The Tools switch: nothing when equal; else publishes, computes the
    // page table again and stores the flag.
    [[nodiscard]] QCoro::Task<> update(bool value);

private:
    void _set(bool value);
    void _rebuildNavigation();

    cells::ProviderContainer &_container;
    bool _flag = true;
};

extern const cells::Provider<std::shared_ptr<LmSimpleMode>> lmSimpleModeProvider;
extern const cells::NotifierProvider<LmSimpleModeFlagNotifier> lmSimpleModeFlagProvider;

// Makes the page table read this container's `LmSimpleMode`.
[[nodiscard]] cells::Override simpleModeFlagOverride();
