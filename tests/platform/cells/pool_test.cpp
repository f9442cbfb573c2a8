#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define LARKMOOR_POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKMOOR_POOL_TEST_ASAN 1
#endif
#endif
#if defined(LARKMOOR_POOL_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace pooltest {

using cells::ProviderContainer;
using cells::Ref;

// The element of an auto-dispose cell after a read, and the same element
// after the event loop has disposed of it.
const cells::Provider<int> pooledCell{"pooled", [](Ref &) { return 7; }};

cells::detail::NodeBase *elementOf(const ProviderContainer &container)
{
    return cells::detail::ContainerAccess::find(container, pooledCell.definition(), pooledCell.key());
}

// Reads one word of a freed element, as a dangling pointer would. The
// type check of member access would stop at the freed element's vtable
// first; the address sanitizer's report is what is tested.
[[gnu::noinline]] __attribute__((no_sanitize("vptr"))) const volatile std::uint64_t *versionOf(
    const cells::detail::NodeBase *element)
{
    return &element->version;
}

[[gnu::noinline]] std::uint64_t readVersion(const cells::detail::NodeBase *element)
{
    return *versionOf(element);
}

// A freed element's slot is the next one handed out. Under the address
// sanitizer the pool runs too, and the slot is poisoned until then, so a use
// after free is reported.
TEST(ElementPool, AFreedElementIsPoisonedUntilItsSlotIsReused)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(pooledCell), 7);
    cells::detail::NodeBase *element = elementOf(container);
    ASSERT_NE(element, nullptr);
    turnEventLoop();
    ASSERT_FALSE(container.exists(pooledCell));
#if defined(LARKMOOR_POOL_TEST_ASAN)
    EXPECT_TRUE(__asan_address_is_poisoned(element));
    EXPECT_TRUE(__asan_address_is_poisoned(versionOf(element)));
    EXPECT_DEATH(readVersion(element), "use-after-poison");
#endif

    EXPECT_EQ(container.read(pooledCell), 7);
    ASSERT_EQ(elementOf(container), element) << "the freed slot is the next one handed out";
#if defined(LARKMOOR_POOL_TEST_ASAN)
    EXPECT_FALSE(__asan_address_is_poisoned(&element->version));
#endif
    EXPECT_EQ(readVersion(element), 1U) << "a new element, built once";
}

} // namespace pooltest
