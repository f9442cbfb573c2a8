#include "app/state/global_state.h"

#include "app/core/errors/user_facing_error.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/base/stack_trace.h"
#include "app/common/net/request.h"
#include "app/common/tasks/task_pool.h"
#include "app/models/app_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <utility>
#include <vector>

namespace global_state_detail {

constexpr int batchCapacity = 4;

using Failures = QList<std::optional<UpdatingMessage>>;

// A server that answered with an error status (a 404, a 503) did what
// servers do: an outcome to tell, not a fault of the program to trace.
bool isExpectedOutcome(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        return http.kind() == HttpFailureKind::badResponse && http.response().has_value();
    } catch (...) {
    }
    return false;
}

// "<label> ===> <error>, <stack>", or without a label "<error>, <stack>";
// an expected outcome is one line at info without the stack.
void logFailure(const std::optional<QString> &label, const std::exception_ptr &error)
{
    const bool expected = isExpectedOutcome(error);
    QString line = compactError(error);
    if (!expected)
        line += QStringLiteral(", ") + stackTraceOf(error);
    if (label)
        line = *label + QStringLiteral(" ===> ") + line;
    commonPrint().log(line, expected ? LogLevel::info : LogLevel::warning);
}

void report(const std::exception_ptr &error, const std::optional<QString> &title, bool silence)
{
    logFailure(title, error);
    const QString text = userFacingErrorMessage(error);
    if (silence) {
        dialogs().showNotifier(text, MessageLevel::error);
        return;
    }
    MessageDialog dialog;
    dialog.text = text;
    dialog.title = title ? *title : lookupMessage(QStringLiteral("tip"));
    // A report asks nothing: one button.
    dialog.cancelable = false;
    cells::spawn(dialogs().showMessage(std::move(dialog)), QStringLiteral("message dialog"));
}

QCoro::Task<> runItem(std::shared_ptr<TaskPool> pool, std::shared_ptr<Failures> failures,
                      std::function<QCoro::Task<>(qsizetype)> run, std::function<QString(qsizetype)> labelOf,
                      qsizetype index)
{
    std::function<QCoro::Task<>()> operation = [run, index] { return run(index); };
    std::exception_ptr failure;
    try {
        co_await pool->run(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const QString label = labelOf(index);
    logFailure(label, failure);
    UpdatingMessage message;
    message.label = label;
    message.message = userFacingErrorMessage(failure);
    (*failures)[index] = std::move(message);
}

// Starts every item at once (each waits for its slot in the pool, in list
// order) and ends when all have ended.
QCoro::Task<> runAll(std::shared_ptr<TaskPool> pool, std::shared_ptr<Failures> failures,
                     std::function<QCoro::Task<>(qsizetype)> run, std::function<QString(qsizetype)> labelOf)
{
    std::vector<QCoro::Task<>> started;
    started.reserve(size_t(failures->size()));
    for (qsizetype index = 0; index < failures->size(); ++index)
        started.push_back(runItem(pool, failures, run, labelOf, index));
    for (QCoro::Task<> &task : started)
        co_await std::move(task);
}

} // namespace global_state_detail

using namespace global_state_detail;

GlobalState::GlobalState() = default;
GlobalState::~GlobalState() = default;

cells::ProviderContainer &GlobalState::container() const
{
    return *_container.get();
}

void GlobalState::setContainer(std::shared_ptr<cells::ProviderContainer> container)
{
    if (!container)
        throw std::logic_error("GlobalState.container was given no container");
    _container.set(std::move(container));
}

QCoro::Task<bool> GlobalState::runGuarded(std::function<QCoro::Task<>()> operation, SafeRunOptions options)
{
    if (options.onStart)
        options.onStart();
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            report(failure, options.title, options.silence);
        } catch (...) {
            if (options.onEnd)
                options.onEnd();
            throw;
        }
    }
    if (options.onEnd)
        options.onEnd();
    co_return !failure;
}

SafeRunOptions GlobalState::loadingOptions(std::optional<LoadingTag> tag, LoadingRunOptions options)
{
    SafeRunOptions out;
    out.title = std::move(options.title);
    out.silence = options.silence;
    if (tag) {
        // The run holds the flag it started, not the container: by the end
        // the flag's cell may be gone (unwatched and disposed, or with its
        // container, as when a screen goes while its command still runs),
        // and then there is nothing left to stop.
        auto held = std::make_shared<std::shared_ptr<Loading>>();
        out.onStart = [this, held, cells = options.cells, tag = *tag] {
            Loading &flag = (cells ? *cells : container()).notifier(loadingProvider(tag));
            flag.start();
            *held = std::static_pointer_cast<Loading>(flag.retain());
        };
        out.onEnd = [held] {
            const std::shared_ptr<Loading> flag = std::exchange(*held, nullptr);
            if (flag && flag->mounted())
                flag->stop();
        };
    }
    return out;
}

QCoro::Task<> GlobalState::runBatch(qsizetype count, std::function<QCoro::Task<>(qsizetype)> run,
                                    std::function<QString(qsizetype)> labelOf, std::optional<LoadingTag> tag,
                                    cells::ProviderContainer *cells)
{
    auto pool = std::make_shared<TaskPool>(batchCapacity);
    auto failures = std::make_shared<Failures>(count);
    std::function<QCoro::Task<>()> all = [pool, failures, run, labelOf] {
        return runAll(pool, failures, run, labelOf);
    };
    co_await loadingRun(std::move(all), tag, {.cells = cells});
    QList<UpdatingMessage> failed;
    for (const std::optional<UpdatingMessage> &failure : *failures) {
        if (failure)
            failed.append(*failure);
    }
    showFailures(failed);
}

QString GlobalState::ua() const
{
    const std::optional<QString> globalUa = container().read(patchClashConfigProvider).globalUa;
    return downloadUserAgent(globalUa, packageInfo().version);
}

GlobalState &globalState()
{
    static GlobalState *const instance = new GlobalState;
    return *instance;
}
