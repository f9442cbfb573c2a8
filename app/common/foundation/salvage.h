#pragma once

// Tolerant readers of stored JSON.
//
// A record is decoded strictly first. Only when that fails are its entries
// and items tried one by one against the record's own strict decoder: what it
// accepts stays, the rest is dropped (its field takes its default), one
// warning names the dropped paths, and the strict decoder runs on what is
// left. Decoders that run inside another decoder's trials stay quiet.

#include "app/common/foundation/common_print.h"
#include "app/models/record_kit/json.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>

namespace salvage {

// Raised while a salvage attempt or its final decode runs on this thread.
class ProbeScope
{
public:
    ProbeScope();
    ~ProbeScope();
    ProbeScope(const ProbeScope &) = delete;
    ProbeScope &operator=(const ProbeScope &) = delete;
};

[[nodiscard]] int probingDepth();

using Acceptance = std::function<bool(const Json &candidate)>;

// Rebuilds `document` keeping only what `accepts` takes; appends the paths of
// dropped values to `dropped`.
[[nodiscard]] Json salvageDocument(const Json &document, const Acceptance &accepts, QStringList &dropped);

void logDiscarded(const QString &label, const QStringList &dropped, const QString &error);
void logRestored(const QString &label, const QString &error);

} // namespace salvage

// Decodes `document` with `strict`, salvaging value by value when it fails.
// Raises only when even the salvaged document is refused.
template <class Strict>
auto decodeSalvaging(const QString &label, const Json &document, Strict &&strict) -> decltype(strict(document))
{
    QString firstError;
    try {
        return strict(document);
    } catch (const std::exception &e) {
        firstError = compactError(e);
    }

    QStringList dropped;
    Json salvaged;
    {
        salvage::ProbeScope probing;
        salvaged = salvage::salvageDocument(
            document,
            [&](const Json &candidate) {
                try {
                    (void)strict(candidate);
                    return true;
                } catch (const std::exception &) {
                    return false;
                }
            },
            dropped);
    }
    salvage::logDiscarded(label, dropped, firstError);

    salvage::ProbeScope probing;
    return strict(salvaged);
}

// The tolerant reader of a record: null (no stored object) gives the record's
// default quietly; anything else is decoded with salvaging.
template <class R>
R decodeSalvagingOrDefault(const QString &label, const Json &document, R (*strict)(const Json &) = &R::fromJson)
{
    if (document.is_null())
        return R{};
    return decodeSalvaging(label, document, strict);
}

// Runs `decode`; when it fails, logs and returns what `restore` gives.
template <class Decode, class Restore>
auto decodeOrRestoreDefault(const QString &label, Decode &&decode, Restore &&restore) -> decltype(decode())
{
    try {
        return decode();
    } catch (const std::exception &e) {
        salvage::logRestored(label, compactError(e));
    }
    return restore();
}
