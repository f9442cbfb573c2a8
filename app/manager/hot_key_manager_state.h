#pragma once

// The hot-key manager's listener, a plain object so that it runs without
// widgets; `HotKeyManager` holds it for the window. Outside safe mode it
// keeps the native library's global hot keys in step with the user's
// bindings, runs the command of each pressed one and publishes the bindings
// the library rejected. In safe mode too it carries the window's two
// shortcuts: closing the window and going back.

#include "app/common/tasks/serial_queue.h"
#include "app/enum/key_enums.h"
#include "app/models/hot_key_action.h"
#include "app/foundation/records/collections.h"
#include "packages/tenlow/tenlow_records.h"
#include "packages/tenlow/tenlow_stream.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class HotKeyManagerActions;

// The native library's two hot-key entry points.
struct HotKeyLibrary
{
    // Replaces every registered hot key; one failure per rejected key.
    std::function<QCoro::Task<QList<HotKeyFailure>>(QList<HotKeySpec>)> setHotKeys;
    // The ids of pressed hot keys; raises TenlowStateError before the
    // library is initialised.
    std::function<tenlow::TenlowStream<quint32>()> hotKeyEvents;
};

// `setHotKeys` and `hotKeyEvents` of the loaded library.
[[nodiscard]] HotKeyLibrary tenlowHotKeyLibrary();

// The action of a hot-key id (its position in HotAction), none past the last.
[[nodiscard]] std::optional<HotAction> hotActionOfId(quint32 id);

// What a binding registers: none without a key, without a modifier or with
// a key that is no HID usage code; the id is the position of its action
// and the modifiers keep the binding's order.
[[nodiscard]] std::optional<HotKeySpec> toHotKeySpec(const HotKeyAction &binding);

class HotKeyManagerState final : public std::enable_shared_from_this<HotKeyManagerState>
{
public:
    using Failures = OrderedMap<HotAction, QString>;

    // `container` must outlive the state.
    [[nodiscard]] static std::shared_ptr<HotKeyManagerState> create(cells::ProviderContainer &container,
                                                                    std::shared_ptr<HotKeyManagerActions> actions,
                                                                    HotKeyLibrary library = tenlowHotKeyLibrary());
    ~HotKeyManagerState();
    HotKeyManagerState(const HotKeyManagerState &) = delete;
    HotKeyManagerState &operator=(const HotKeyManagerState &) = delete;

    // Reads safe mode once; outside it subscribes to the pressed hot keys
    // and registers the bindings now and after each change of them or of
    // the recording flag. Once.
    void setUp();
    // Ends the subscription and the listeners; updates still queued do
    // nothing and a running one publishes nothing. The registered hot keys
    // stay with the library. Safe to call twice.
    void dispose();
    [[nodiscard]] bool mounted() const { return _mounted; }

    // The window's close shortcut: hides the window, whatever the
    // minimise-on-exit setting.
    void closeWindow();
    // The window's back shortcut: pops the root navigator's top route when
    // something is open on it (a route over the first, a back layer, a
    // sub-page in a page's own navigator); with only the bare first route
    // it does nothing, so that the first route's back handler never closes
    // the application from here.
    void escapeBack();

private:
    HotKeyManagerState(cells::ProviderContainer &container, std::shared_ptr<HotKeyManagerActions> actions,
                       HotKeyLibrary library);

    void subscribeHotKeyEvents();
    void handleHotKeyEvent(quint32 id);
    void handleHotKeyAction(HotAction action);
    void scheduleUpdate();
    [[nodiscard]] static QCoro::Task<> runUpdate(std::weak_ptr<HotKeyManagerState> weak,
                                                std::unique_ptr<SerialQueue::Turn> turn);
    [[nodiscard]] QCoro::Task<> updateHotKeys();
    [[nodiscard]] QCoro::Task<Failures> registerHotKeys(QList<HotKeySpec> specs);

    cells::ProviderContainer &_container;
    std::shared_ptr<HotKeyManagerActions> _actions;
    HotKeyLibrary _library;
    bool _setUp = false;
    bool _mounted = false;
    // Registrations run one at a time, in the order they were asked for.
    SerialQueue _updates;
    tenlow::TenlowSubscription _events;
    std::vector<cells::Subscription> _subscriptions;
};
