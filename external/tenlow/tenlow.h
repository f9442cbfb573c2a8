#ifndef TENLOW_H
#define TENLOW_H

/*
 * The C interface of libtenlow. Every function is called by its id with one
 * argument buffer; results travel as envelopes (README.md has the formats).
 *
 * Argument buffers come from tenlow_alloc and belong to the library once they
 * are handed to tenlow_call_sync or tenlow_call_async, on every path.
 * A synchronous result belongs to the caller until it hands it back to
 * tenlow_free. Asynchronous results and stream items are posted, one envelope
 * a call, through the callback given to tenlow_install_post; the callee copies
 * the bytes before it returns.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TENLOW_BUILDING)
#define TENLOW_EXPORT __attribute__((visibility("default")))
#else
#define TENLOW_EXPORT
#endif

typedef struct TenlowBytes
{
    uint8_t *data;
    int32_t length;
} TenlowBytes;

/* Called from any thread of the library; must copy the bytes and return. */
typedef void (*TenlowPost)(int64_t port, const uint8_t *data, int32_t length);

/* The hash of the function list this library was built with. */
TENLOW_EXPORT uint32_t tenlow_interface_hash(void);

/* Installs the post callback; asynchronous calls need it in place first. */
TENLOW_EXPORT void tenlow_install_post(TenlowPost post);

/* A buffer for the arguments of one call; NULL when length is 0 or negative. */
TENLOW_EXPORT uint8_t *tenlow_alloc(int32_t length);

/* Runs a synchronous function on the calling thread. */
TENLOW_EXPORT TenlowBytes tenlow_call_sync(int32_t function, uint8_t *arguments, int32_t length);

/* Starts an asynchronous function; its one envelope goes to `port`. */
TENLOW_EXPORT void tenlow_call_async(int32_t function, int64_t port, uint8_t *arguments, int32_t length);

/* Frees the bytes of a synchronous result. */
TENLOW_EXPORT void tenlow_free(TenlowBytes bytes);

/* One strong reference more or less on an object, given its address. */
TENLOW_EXPORT void tenlow_ipc_server_retain(const void *object);
TENLOW_EXPORT void tenlow_ipc_server_release(const void *object);
TENLOW_EXPORT void tenlow_rope_bridge_retain(const void *object);
TENLOW_EXPORT void tenlow_rope_bridge_release(const void *object);

/* Tests only: the number of live objects of a handle type ("IpcServer",
 * "RopeBridge"); -1 for an unknown type. */
TENLOW_EXPORT int64_t tenlow_test_live_objects(const char *type);

/* Tests only: 1 when the rope's tree is balanced and its counts add up,
 * 0 when not, -1 when the address is no live rope. */
TENLOW_EXPORT int32_t tenlow_test_rope_well_formed(const void *rope);

/* Tests only: presses the registered hot key with this HID key code and
 * these modifiers (bit n set for the HotKeyModifier at position n) as if the
 * display had reported it. Its id, or -1 when no hot key is registered so. */
TENLOW_EXPORT int64_t tenlow_test_press_hot_key(uint32_t key_code, uint32_t modifiers);

/* Tests only: the time limit, heap cap and result cap of script runs from
 * now on; 0 or less restores a default (10 s, 512 MiB, 64 MiB). */
TENLOW_EXPORT void tenlow_test_set_script_limits(int64_t time_ms, int64_t heap_bytes, int64_t result_bytes);

#ifdef __cplusplus
}
#endif

#endif
