#pragma once

// Keeps the WebDAV client of the current account and whether its server
// answers. A plain object the backup page owns: `update` with every change
// of the account, `dispose` when the page goes.
//
// The value is none while a check runs (or before the first), true when the
// server answered the last check, false when it failed or no account is
// bound. Only the newest check sets it: each check notes the counter, and a
// newer check or a disposal raises it, so an older answer is dropped.

#include "app/models/dav_props.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class DAVClient;

class DAVConnectionController
{
public:
    using ClientFactory = std::function<std::shared_ptr<const DAVClient>(const DAVProps &props)>;

    // The DAVClient constructor unless the caller gives another factory.
    explicit DAVConnectionController(ClientFactory factory = {});
    ~DAVConnectionController();
    DAVConnectionController(const DAVConnectionController &) = delete;
    DAVConnectionController &operator=(const DAVConnectionController &) = delete;

    // Builds the client for `props` at once (so a new file name reaches the
    // next upload); checks the server only when the account (address, user,
    // password) changed or on the first call. Ends when that check ends.
    [[nodiscard]] QCoro::Task<> update(std::optional<DAVProps> props);
    // Drops the listeners and every running check's result; the value
    // stays as it is.
    void dispose();

    [[nodiscard]] std::optional<bool> value() const;
    [[nodiscard]] std::shared_ptr<const DAVClient> client() const;
    // Called after each change of the value, until `dispose`.
    void addListener(std::function<void()> listener);

private:
    struct State;
    // Shared with the running checks, which may outlive the controller.
    std::shared_ptr<State> _state;
};
