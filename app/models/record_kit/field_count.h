#pragma once

// The number of fields a record lists. The list is defined in the record's
// .cpp, so a unit elsewhere (a test that checks every field has a case)
// declares the count with `REC_FIELD_COUNT_EXTERN(Sample);` and calls
// `rec::fieldCount<Sample>()`, which the record's .cpp compiles with
// `REC_FIELD_COUNT(Sample);`.

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace rec {

template <class R>
std::size_t fieldCount()
{
    return std::tuple_size_v<std::remove_cvref_t<decltype(R::fields())>>;
}

} // namespace rec

#define REC_FIELD_COUNT_EXTERN(R) extern template std::size_t rec::fieldCount< ::R>()
#define REC_FIELD_COUNT(R) template std::size_t rec::fieldCount< ::R>()
