#pragma once

// The one process-wide object through which code that is not a screen
// reaches the state container, with the start-up facts several parts read
// and the standard ways of running a user command:
//
//   // A failure is logged, shown as an error notice and answered as none.
//   const std::optional<Profile> updated = co_await globalState().safeRun(
//       [=] { return updateProfile(id); }, {.title = label});
//   // The same with the tag's busy flag on, a failure shown as a dialog.
//   co_await globalState().loadingRun([=] { return backup(); }, LoadingTag::backup_restore);
//   // Four at a time, one notice for the items that failed.
//   co_await globalState().batchRun(profiles, update, labelOf, LoadingTag::profiles);
//
// No command failure escapes these, and none is reported twice.

#include "app/enum/key_enums.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace cells {
class ProviderContainer;
}

// The application's package as the platform reports it.
struct PackageInfo
{
    QString appName;
    QString version;
    QString buildNumber;

    bool operator==(const PackageInfo &) const = default;
};

// A value given once: reading it before, or giving it again, is a
// programming error and fails.
template <class T>
class SetOnce
{
public:
    explicit SetOnce(const char *name)
        : _name(name)
    {
    }

    [[nodiscard]] const T &get() const
    {
        if (!_value)
            throw std::logic_error(std::string(_name) + " was read before it was set");
        return *_value;
    }
    void set(T value)
    {
        if (_value)
            throw std::logic_error(std::string(_name) + " was set twice");
        _value.emplace(std::move(value));
    }
    [[nodiscard]] bool isSet() const { return _value.has_value(); }

private:
    const char *_name;
    std::optional<T> _value;
};

struct SafeRunOptions
{
    // Names the command in the log line and titles its dialog.
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
    // A failure is shown as an error notice; false: as a message dialog.
    bool silence = true;
};

struct LoadingRunOptions
{
    std::optional<QString> title;
    // Unlike `safeRun`, a failure is shown as a dialog unless this is true.
    bool silence = false;
    // Where the busy flag is set, when not in `container()`: a screen's
    // command sets it in the container the screen watches and took its
    // action from. It need only be there when the run starts: a flag whose
    // cell is gone when the run ends (its container too) is left alone.
    cells::ProviderContainer *cells = nullptr;
};

class GlobalState
{
public:
    GlobalState();
    ~GlobalState();
    GlobalState(const GlobalState &) = delete;
    GlobalState &operator=(const GlobalState &) = delete;

    // The build channel: "stable".
    [[nodiscard]] const QString &appEnv() const { return _appEnv.get(); }
    void setAppEnv(QString env) { _appEnv.set(std::move(env)); }

    [[nodiscard]] const PackageInfo &packageInfo() const { return _packageInfo.get(); }
    [[nodiscard]] bool hasPackageInfo() const { return _packageInfo.isSet(); }
    void setPackageInfo(PackageInfo info) { _packageInfo.set(std::move(info)); }

    // Every state cell of the application; held for the life of this object.
    [[nodiscard]] cells::ProviderContainer &container() const;
    [[nodiscard]] bool hasContainer() const { return _container.isSet(); }
    // The container for holders that must not keep it alive past this
    // object (weak) or must keep it while they run.
    [[nodiscard]] std::shared_ptr<cells::ProviderContainer> containerHandle() const { return _container.get(); }
    void setContainer(std::shared_ptr<cells::ProviderContainer> container);

    // Cleared by the first start that initialises the running state.
    bool firstStart = true;
    // The MD5 of the last final configuration sent to the core.
    std::optional<QString> lastConfigMd5;
    // Start-up has attached: log lines also reach the in-app log list.
    bool attached = false;

    // Runs `operation` (no arguments, a QCoro::Task). On success `onEnd`
    // runs and the value is answered (true for a task without a value). On
    // failure it is logged at warning ("<title> ===> <error>, <stack>"),
    // shown in the current language as an error notice (or, with `silence`
    // false, as a dialog titled with the title or "Tip", not awaited),
    // `onEnd` runs and none (false) is answered. Only a failure of the
    // reporting itself reaches the caller, after `onEnd`.
    template <class Operation>
    auto safeRun(Operation operation, SafeRunOptions options = {})
    {
        using T = typename std::invoke_result_t<Operation &>::value_type;
        if constexpr (std::is_void_v<T>) {
            std::function<QCoro::Task<>()> erased = std::move(operation);
            return runGuarded(std::move(erased), std::move(options));
        } else {
            return valueOf<T>(std::function<QCoro::Task<T>()>(std::move(operation)), std::move(options));
        }
    }

    // `safeRun` with the busy flag of `tag` on while it runs (the flag stays
    // on for at least a second); no tag, no flag.
    template <class Operation>
    auto loadingRun(Operation operation, std::optional<LoadingTag> tag, LoadingRunOptions options = {})
    {
        return safeRun(std::move(operation), loadingOptions(tag, std::move(options)));
    }

    // Runs `run` for every item, at most four at once and in list order of
    // starting, under one busy flag; every failure is logged
    // ("<label> ===> <error>, <stack>") and the failed items are reported
    // together, in list order, once all have ended. `cells`: where the busy
    // flag is set, as in LoadingRunOptions.
    template <class T, class Run, class LabelOf>
    QCoro::Task<> batchRun(QList<T> items, Run run, LabelOf labelOf, std::optional<LoadingTag> tag,
                           cells::ProviderContainer *cells = nullptr)
    {
        auto shared = std::make_shared<const QList<T>>(std::move(items));
        std::function<QCoro::Task<>(qsizetype)> runAt = [shared, run = std::move(run)](qsizetype index) {
            return run(shared->at(index));
        };
        std::function<QString(qsizetype)> labelAt = [shared, labelOf = std::move(labelOf)](qsizetype index) {
            return labelOf(shared->at(index));
        };
        return runBatch(shared->size(), std::move(runAt), std::move(labelAt), tag, cells);
    }

    // The user agent of downloads: the core overlay's global user agent,
    // trimmed, when it is not blank; else the application's own,
    // "Larkmoor/v<version> zivir-irovu Platform/macos".
    [[nodiscard]] QString ua() const;

    // No crash test is offered in this system.
    [[nodiscard]] bool canCrashCore() const { return false; }

private:
    template <class T>
    QCoro::Task<std::optional<T>> valueOf(std::function<QCoro::Task<T>()> operation, SafeRunOptions options)
    {
        auto result = std::make_shared<std::optional<T>>();
        std::function<QCoro::Task<>()> erased = [operation = std::move(operation), result] {
            return store(operation, result);
        };
        const bool succeeded = co_await runGuarded(std::move(erased), std::move(options));
        const std::optional<T> answer = succeeded ? *result : std::nullopt;
        co_return answer;
    }

    template <class T>
    static QCoro::Task<> store(std::function<QCoro::Task<T>()> operation, std::shared_ptr<std::optional<T>> into)
    {
        into->emplace(co_await operation());
    }

    [[nodiscard]] QCoro::Task<bool> runGuarded(std::function<QCoro::Task<>()> operation, SafeRunOptions options);
    [[nodiscard]] SafeRunOptions loadingOptions(std::optional<LoadingTag> tag, LoadingRunOptions options);
    [[nodiscard]] QCoro::Task<> runBatch(qsizetype count, std::function<QCoro::Task<>(qsizetype)> run,
                                         std::function<QString(qsizetype)> labelOf, std::optional<LoadingTag> tag,
                                         cells::ProviderContainer *cells);

    SetOnce<QString> _appEnv{"GlobalState.appEnv"};
    SetOnce<PackageInfo> _packageInfo{"GlobalState.packageInfo"};
    SetOnce<std::shared_ptr<cells::ProviderContainer>> _container{"GlobalState.container"};
};

// The process-wide object, made on first use and kept until the process ends.
[[nodiscard]] GlobalState &globalState();
