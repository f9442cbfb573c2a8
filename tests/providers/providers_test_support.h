#pragma once

#include "tests/platform/cells/cells_test_support.h"

#include "app/foundation/text/message_lookup.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/providers/optimistic_store.h"
#include "platform/cells/cells.h"
#include "tests/database/database_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_print.h"
#include "tests/support/recording_dialogs.h"

#include <coroutine>
#include <vector>

// Counts the values a cell tells its listeners while this lives.
template <class Source>
class Heard
{
public:
    Heard(cells::ProviderContainer &container, const Source &source)
        : _subscription(container.listen(source, [this](const auto &) { ++_count; }))
    {
    }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    [[nodiscard]] int count() const { return _count; }

private:
    int _count = 0;
    cells::Subscription _subscription;
};

namespace providertest {

// A wait that the test ends by hand: writes and reads are held open on it.
class Gate
{
public:
    Gate() = default;
    // Nothing stays suspended on a gate that goes.
    ~Gate() { open(); }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    struct Awaiter
    {
        Gate *gate;
        [[nodiscard]] bool await_ready() const noexcept { return gate->_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter{this}; }

    void open()
    {
        _open = true;
        for (auto waiter : std::exchange(_waiters, {}))
            waiter.resume();
    }
    [[nodiscard]] bool holding() const { return !_waiters.empty(); }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// A credential store in memory whose writes wait on `writeGate` while one
// is set: a way to hold a profile's write open half-way.
class GatedCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return _memory.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override
    {
        return gatedWrite(this, std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { return _memory.remove(std::move(key)); }
    QCoro::Task<> removeAll() override { return _memory.removeAll(); }

    Gate *writeGate = nullptr;
    // The store behind the gate, to make it refuse.
    [[nodiscard]] MemoryCredentialStore &memory() { return _memory; }

private:
    static QCoro::Task<> gatedWrite(GatedCredentialStore *self, QString key, QString value)
    {
        if (self->writeGate)
            co_await *self->writeGate;
        co_await self->_memory.write(std::move(key), std::move(value));
    }

    MemoryCredentialStore _memory;
};

// The English texts of the messages these tests read.
class EnglishMessages
{
public:
    EnglishMessages()
    {
        installMessageLookup([](const QString &key, const QVariantList &) {
            if (key == u"databaseWriteFailedTip")
                return QStringLiteral("Failed to save the change; it has been rolled back");
            return key;
        });
    }
    ~EnglishMessages() { installMessageLookup({}); }
    EnglishMessages(const EnglishMessages &) = delete;
    EnglishMessages &operator=(const EnglishMessages &) = delete;
};

inline constexpr char refusalText[] = "refused by the test";
inline constexpr char writeFailedWarning[] = "[APP] Optimistic database write failed: ";

// Cells over a database in a fresh file, with the notices and the log of
// the run at hand.
class CellsOverDatabaseTest : public dbtest::DatabaseTest
{
protected:
    // The container, made on first use with `overrides`, this database and
    // `clock` (the system clock when null; it must outlive the container).
    cells::ProviderContainer &cells(QList<cells::Override> overrides = {}, cells::Clock *clock = nullptr)
    {
        if (!_cells) {
            overrides.append(optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys}));
            _cells = std::make_unique<cells::ProviderContainer>(overrides, clock);
        }
        return *_cells;
    }
    void dropCells() { _cells.reset(); }

    void execute(const QString &sql) { awaitTask(db().customStatement(sql)); }
    // Writes of the rows of `table` whose label begins with "refused", and
    // deletes of those whose label begins with "undeletable", fail as a
    // constraint would fail them.
    void refuseLabels(const QString &table)
    {
        const QString refuse = QStringLiteral("BEGIN SELECT RAISE(ABORT, '") + QLatin1String(refusalText)
                               + QStringLiteral("'); END");
        execute(QStringLiteral("CREATE TRIGGER refuse_insert_%1 BEFORE INSERT ON %1 WHEN NEW.label LIKE 'refused%' ")
                    .arg(table)
                + refuse);
        execute(QStringLiteral("CREATE TRIGGER refuse_update_%1 BEFORE UPDATE ON %1 WHEN NEW.label LIKE 'refused%' ")
                    .arg(table)
                + refuse);
        execute(QStringLiteral("CREATE TRIGGER refuse_delete_%1 BEFORE DELETE ON %1 "
                               "WHEN OLD.label LIKE 'undeletable%' ")
                    .arg(table)
                + refuse);
    }

    // The log lines that report a failed optimistic write.
    [[nodiscard]] QStringList writeFailures() const
    {
        QStringList out;
        for (const QString &line : log.lines()) {
            if (line.startsWith(QLatin1String(writeFailedWarning)))
                out.append(line);
        }
        return out;
    }

    std::shared_ptr<GatedCredentialStore> credentials = std::make_shared<GatedCredentialStore>();
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>(
        [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
            co_return PreferencesFile::open(path);
        },
        credentials);
    AgeSecretKeys keys{prefs};
    DialogsRecorder notices;
    LogCapture log;
    EnglishMessages english;

private:
    // Last: the cells go before everything they use.
    std::unique_ptr<cells::ProviderContainer> _cells;
};

// True when `error` is the refusal of the test's trigger.
inline bool isRefusal(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).contains(QLatin1String(refusalText));
    } catch (...) {
        return false;
    }
}

// The failure of `task`, or null when it succeeds.
inline std::exception_ptr failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace providertest

