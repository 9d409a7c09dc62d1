#pragma once
// The C boundary of the native library. Requests are written into buffers the library
// allocates; answers start with an action byte (0 success, 1 error, 2 stream end, 3 panic).
// Asynchronous answers and stream items are posted to a receiving port through the
// posting function the application installs; the receiver frees them with kelvo_buffer_free.

#include <stdint.h>

#if defined(_WIN32)
#define KELVO_EXPORT __declspec(dllexport)
#else
#define KELVO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

typedef void (*kelvo_post_fn)(int64_t port, uint8_t* data, uint64_t len);

struct kelvo_answer {
  uint8_t* ptr;
  uint64_t len;
};

KELVO_EXPORT int32_t kelvo_content_hash(void);
KELVO_EXPORT void kelvo_runtime_init(kelvo_post_fn post);
KELVO_EXPORT void kelvo_runtime_shutdown(void);

KELVO_EXPORT uint8_t* kelvo_buffer_alloc(uint64_t capacity);
KELVO_EXPORT uint8_t* kelvo_buffer_grow(uint8_t* buffer, uint64_t capacity);
KELVO_EXPORT void kelvo_buffer_free(uint8_t* buffer);

// Both take ownership of the request buffer.
KELVO_EXPORT struct kelvo_answer kelvo_call_sync(int32_t function, uint8_t* request, uint64_t len);
KELVO_EXPORT void kelvo_call_async(int32_t function, int64_t port, uint8_t* request, uint64_t len);

KELVO_EXPORT void kelvo_ipc_server_incref(uint64_t handle);
KELVO_EXPORT void kelvo_ipc_server_decref(uint64_t handle);
KELVO_EXPORT void kelvo_rope_bridge_incref(uint64_t handle);
KELVO_EXPORT void kelvo_rope_bridge_decref(uint64_t handle);
KELVO_EXPORT void kelvo_rope_upload_incref(uint64_t handle);
KELVO_EXPORT void kelvo_rope_upload_decref(uint64_t handle);
}

// The interface version both sides were built with.
#define KELVO_CONTENT_HASH 1412991893
