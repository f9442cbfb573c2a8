#pragma once

// Bringing forward the data of installations older than data version 1.
// Those kept everything in one settings document: the profiles, scripts and
// rules and each profile's "overwrite" section lived inside it, ids were
// texts, and several sections had other names. The conversion gives the
// document with its sections under the current keys, the rows for the
// database, and writes the script and profile files under their new ids.
//
//   MigrationData data = (co_await oldToNowTask(document, LegacyIdMap())).data;
//   co_await db.restore(data.profiles, data.scripts, ...);
//   Config settings = Config::realFromJson(data.configMap->json());
//
// A legacy key is left in the document; the settings reader ignores it.

#include "app/foundation/base/message_exception.h"
#include "app/models/migration_data.h"
#include "app/foundation/records/json.h"

#include <QHash>

#include <QCoro/QCoroTask>

#include <optional>

// The legacy document holds a value of the wrong kind where the conversion
// reads one (a list that is not a list, an id that is not a text).
class LegacyDataError : public MessageException
{
public:
    using MessageException::MessageException;
};

// The new ids of one conversion, shared by scripts, rules and profiles: a
// legacy id text gets a fresh id the first time it is met and the same id
// every later time, in any kind of record.
class LegacyIdMap
{
public:
    LegacyIdMap() = default;
    // Starts with the ids an earlier conversion of the same document gave,
    // so that converting it again names the same rows and files.
    explicit LegacyIdMap(QHash<QString, qint64> known);

    [[nodiscard]] qint64 map(const QString &legacyId);
    // The id given to `legacyId`, nothing when it was never met.
    [[nodiscard]] std::optional<qint64> find(const QString &legacyId) const;
    [[nodiscard]] const QHash<QString, qint64> &all() const { return _ids; }

    friend bool operator==(const LegacyIdMap &, const LegacyIdMap &) = default;

private:
    QHash<QString, qint64> _ids;
};

// A conversion's data and every id it gave.
struct LegacyConversionResult
{
    MigrationData data;
    LegacyIdMap ids;
};

// Converts `document`, reading profile files under `sourceRoot` and writing
// the script and profile files under `targetRoot` (both data folders; they
// may be the same). Blocking: runs on the thread that calls it. Raises
// `LegacyDataError` for a document of the wrong shape and
// `FileSystemException` for a file that cannot be written; files already
// written stay.
[[nodiscard]] MigrationData migrateLegacyConfigNow(Json document, const QString &sourceRoot,
                                                   const QString &targetRoot);
// The same, giving the legacy ids in `ids` the ids they hold there.
[[nodiscard]] LegacyConversionResult migrateLegacyConfigNow(Json document, const QString &sourceRoot,
                                                            const QString &targetRoot, LegacyIdMap ids);

// The same on a worker thread.
[[nodiscard]] QCoro::Task<LegacyConversionResult> migrateLegacyConfig(Json document, QString sourceRoot,
                                                                      QString targetRoot, LegacyIdMap ids = {});

// The conversion of the data folder's own legacy document: the home folder
// is both source and target.
[[nodiscard]] QCoro::Task<LegacyConversionResult> oldToNowTask(Json document, LegacyIdMap ids);

// Whether converting `document` may give rows: it has a list of scripts,
// rules or profiles that is not empty.
[[nodiscard]] bool legacyDocumentHoldsRows(const Json &document);
