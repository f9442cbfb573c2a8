#pragma once

// Loading the stored settings at start-up, and bringing the stored data of an
// older installation up to the current data version (1).
//
// Version 0 kept the settings and the general core options under two
// preference keys ("config" and "clash_config") and the lists inside the
// settings document; its data is converted into the current document and
// database rows. Passwords found in a stored document (the WebDAV password,
// the proxy listener's password) are moved to the credential store. The
// version moves to 1 only once the converted settings were saved, so a run
// that fails before that converts again at the next start. The converted
// rows are written once: the database records, with them, which legacy
// document gave them and under which ids, and converting that document
// again gives the same ids and writes no rows.
//
//   const Config settings = co_await migration().run();

#include "app/foundation/base/message_exception.h"
#include "app/foundation/records/json.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class LegacyIdMap;
class MigrationStore;
struct Config;
struct LegacyConversionResult;
struct MigrationData;

// Stored data that this version cannot start with; start-up ends and shows
// its error screen.
class StateError : public MessageException
{
public:
    using MessageException::MessageException;
};

class Migration
{
public:
    // Converts a legacy settings document (on a worker), keeping the ids of
    // `ids` for the legacy ids they hold.
    using LegacyConversion = std::function<QCoro::Task<LegacyConversionResult>(Json document, LegacyIdMap ids)>;

    static constexpr int currentVersion = 1;

    Migration(std::shared_ptr<MigrationStore> store, LegacyConversion convert);

    void setStore(std::shared_ptr<MigrationStore> store);
    void setLegacyConversion(LegacyConversion convert);

    // The settings to start with. Raises `StateError` for stored data of a
    // newer version and for converted or moved data that could not be
    // saved; failures of the conversion and of the database pass through.
    [[nodiscard]] QCoro::Task<Config> run();

private:
    // Version 1: the stored document as it is, its passwords moved out of it.
    static QCoro::Task<Config> loadCurrent(std::shared_ptr<MigrationStore> store, Json document, Config settings);
    // Version 0 (or below, without the overlay): converted, stored, and the
    // version set.
    static QCoro::Task<Config> convert(std::shared_ptr<MigrationStore> store, LegacyConversion conversion,
                                       std::optional<Json> document, bool withOverlay);

    std::shared_ptr<MigrationStore> _store;
    LegacyConversion _convert;
};

// The process-wide migration over the app's preferences and database.
Migration &migration();
