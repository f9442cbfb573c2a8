#pragma once

// Tolerant readers of stored JSON.
//
// A record is decoded strictly first. Only when that fails are its entries
// and items tried against the record's own strict decoder: what it accepts
// stays, the rest is dropped (its field takes its default), one warning names
// the dropped paths, and the strict decoder runs on what is left. Decoders
// that run inside another decoder's trials stay quiet.
//
// Each trial is a small document: a value is tried beside the entries its
// record cannot do without (its required keys, and the keys the caller names
// first), not beside everything kept so far, so the search stays linear in
// the size of the document. The record types tell which keys are required.

#include "app/foundation/text/common_print.h"
#include "app/foundation/records/json.h"
#include "app/foundation/records/record.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// What the salvage knows of the type a JSON value decodes to: the keys a
// record cannot do without, the types under a record's keys, and the type of
// a list's items or a map's values. Unknown types have the empty shape.
struct Shape;
using ShapeOf = const Shape &(*)();
struct Shape
{
    std::vector<std::string> required;
    std::vector<std::pair<std::string, ShapeOf>> keyed;
    ShapeOf element = nullptr;
};

template <class T>
const Shape &shapeOf();

namespace detail {

template <class T>
struct Unwrapped
{
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> : Unwrapped<T>
{
};
template <class T>
struct Unwrapped<std::shared_ptr<T>> : Unwrapped<T>
{
};

template <class T>
struct Layout
{
    static constexpr bool structured = rec::IsRecord<T>;
    static Shape make()
    {
        Shape shape;
        if constexpr (rec::IsRecord<T>) {
            rec::forEachField<T>([&](const auto &f) {
                using Member = typename std::remove_cvref_t<decltype(f)>::Type;
                if (f.required)
                    shape.required.emplace_back(f.key);
                if constexpr (Layout<typename Unwrapped<Member>::type>::structured)
                    shape.keyed.emplace_back(f.key, &shapeOf<Member>);
            });
        }
        return shape;
    }
};

template <class T>
struct ElementLayout
{
    static constexpr bool structured = true;
    static Shape make() { return Shape{.element = &shapeOf<T>}; }
};
template <class T>
struct Layout<QList<T>> : ElementLayout<T>
{
};
template <class T>
struct Layout<OrderedSet<T>> : ElementLayout<T>
{
};
template <class K, class V>
struct Layout<OrderedMap<K, V>> : ElementLayout<V>
{
};

} // namespace detail

// Built on first use; the children are looked up only when a salvage reaches
// them, so a record may hold lists of itself.
template <class T>
const Shape &shapeOf()
{
    using Plain = typename detail::Unwrapped<T>::type;
    static const Shape shape = detail::Layout<Plain>::make();
    return shape;
}

// Judges a candidate document; takes it by value so that each level of a
// trial moves its part in instead of copying it.
using Acceptance = std::function<bool(Json candidate)>;

// Rebuilds `document` keeping only what `accepts` takes; appends the paths of
// dropped values to `dropped`, in document order. Within each map, required
// entries are judged first, then the entries named in `firstKeys` (at the
// top only), then the rest.
[[nodiscard]] Json salvageDocument(const Json &document, const Acceptance &accepts, const Shape &shape,
                                   std::span<const char *const> firstKeys, QStringList &dropped);

void logDiscarded(const QString &label, const QStringList &dropped, const QString &error);
void logRestored(const QString &label, const QString &error);

} // namespace salvage

// Decodes `document` with `strict`, salvaging value by value when it fails.
// `firstKeys` names top-level entries that are judged right after the
// required ones, so that every other entry is judged beside them (a database
// row's own columns). Raises only when even the salvaged document is refused.
template <class Strict>
auto decodeSalvaging(const QString &label, const Json &document, Strict &&strict,
                     std::span<const char *const> firstKeys = {}) -> decltype(strict(document))
{
    using Result = std::remove_cvref_t<decltype(strict(document))>;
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
            [&](Json candidate) {
                try {
                    (void)strict(candidate);
                    return true;
                } catch (const std::exception &) {
                    return false;
                }
            },
            salvage::shapeOf<Result>(), firstKeys, dropped);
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
