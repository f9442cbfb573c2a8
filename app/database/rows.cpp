/*
 * Supplies the out-of-line members of the row records: bound columns for writing, JSON and text
 * output, and decoding by column name or by position. One macro stamps them out per record,
 * forwarding to the generic helpers, which walk the record's field list.
 */
#include "app/database/rows.h"

#include "app/database/sql_codec.h"
#include "app/foundation/records/record_json.h"

// Pairs with the `REC_EXTERN` line in the header; a new row record needs both.
REC_INSTANTIATE(RawProfile);
REC_INSTANTIATE(RawScript);
REC_INSTANTIATE(RawRule);
REC_INSTANTIATE(RawDisabledRule);
REC_INSTANTIATE(RawProxyGroup);
REC_INSTANTIATE(IconRecord);
REC_INSTANTIATE(RawIconSet);
REC_INSTANTIATE(RawClashProvider);
REC_INSTANTIATE(RawCustomProxy);
REC_INSTANTIATE(RawProxyDialer);

namespace rec {

// JSON fields of rows are written in their own JSON form.
template <class T>
struct Codec<Shared<T>>
{
    // Both forms unwrap the shared value, so the wrapper leaves no trace in the JSON.
    static Json write(const Shared<T> &v) { return writeValue(*v); }
    static void append(std::string &out, const Shared<T> &v) { appendValue(out, *v); }
};

} // namespace rec

// A new record needs an entry in the list below.
#define LARKMOOR_ROW_RECORD_DEFINITIONS(Type)                                                         \
    SqlColumns Type::toColumns() const { return dbschema::rowColumns(*this); }                        \
    REC_JSON_WRITERS(Type)                                                                            \
    QString Type::toString() const { return rec::recordText(*this); }                                 \
    Type Type::decode(const SqlRow &row, const QString &prefix) { return dbschema::decodeRow<Type>(row, prefix); } \
    Type Type::decodeAt(const SqlRow &row, qsizetype offset) { return dbschema::decodeRowAt<Type>(row, offset); }

LARKMOOR_ROW_RECORD_DEFINITIONS(RawProfile)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawScript)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawRule)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawDisabledRule)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawProxyGroup)
LARKMOOR_ROW_RECORD_DEFINITIONS(IconRecord)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawIconSet)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawClashProvider)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawCustomProxy)
LARKMOOR_ROW_RECORD_DEFINITIONS(RawProxyDialer)

#undef LARKMOOR_ROW_RECORD_DEFINITIONS
