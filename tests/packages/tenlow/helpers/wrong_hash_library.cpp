// A library with the C functions of libtenlow but built for another
// interface: its hash differs, and the bindings must refuse it.

#include <cstdint>

extern "C" {

struct Bytes
{
    uint8_t *data;
    int32_t length;
};

uint32_t tenlow_interface_hash(void)
{
    return 0x0badf00du;
}

void tenlow_install_post(void (*)(int64_t, const uint8_t *, int32_t)) {}

uint8_t *tenlow_alloc(int32_t)
{
    return nullptr;
}

Bytes tenlow_call_sync(int32_t, uint8_t *, int32_t)
{
    return Bytes{nullptr, 0};
}

void tenlow_call_async(int32_t, int64_t, uint8_t *, int32_t) {}

void tenlow_free(Bytes) {}
}
