#pragma once
// The C boundary of the native library. Requests are written into buffers the library
// allocates; answers start with an action byte (`kelvo::abi::AnswerKind`). Asynchronous
// answers and stream items are posted to a receiving port through the posting function
// the application installs; the receiver frees them with kelvo_buffer_free.
// Both sides include this header, so the numbers below exist once.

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

namespace kelvo::abi {

// The interface version both sides were built with; `kelvo_content_hash` answers it.
inline constexpr int32_t kContentHash = 0x3E7A41C2;

// The operation named by the `function` argument of the two dispatchers. The numbers are
// the wire contract: never renumber or reuse one.
enum class Function : int32_t {
  ipcServerBind = 1,
  ipcServerClose = 2,
  ipcServerEvents = 3,
  ipcServerSend = 4,
  ropeBridgeCachedLinesRange = 5,
  ropeBridgeCharToLine = 6,
  ropeBridgeCreate = 7,
  ropeBridgeFromUtf8 = 8,
  ropeBridgeGetText = 9,
  ropeBridgeInsert = 10,
  ropeBridgeLenChars = 11,
  ropeBridgeLenLines = 12,
  ropeBridgeLine = 13,
  ropeBridgeLineToChar = 14,
  ropeBridgeOpenFile = 15,
  ropeBridgeRemove = 16,
  ropeBridgeSameText = 17,
  ropeBridgeSlice = 18,
  ropeBridgeSnapshot = 19,
  ropeBridgeUtf8Bytes = 20,
  ropeUploadFinish = 21,
  ropeUploadNew = 22,
  ropeUploadPush = 23,
  evaluateScript = 24,
  foldsComputeAll = 25,
  foldsFindMatchingBracket = 26,
  guidesComputeViewport = 27,
  hotKeyEvents = 28,
  initApp = 29,
  setHotKeys = 30,
  transcodeCharset = 31,
  wordsExtract = 32,
  ipcServerDropClient = 33,
  ipcServerBindPolled = 34,
  ipcServerPump = 35,
};

// The first byte of every answer and stream item.
enum class AnswerKind : uint8_t {
  success = 0,
  error = 1,
  close = 2,  // streams only: the stream ends
  panic = 3,
};

template <typename E>
struct NamedValue {
  E value;
  const char* name;
};

// Every function, in number order.
inline constexpr NamedValue<Function> kFunctions[] = {
    {Function::ipcServerBind, "ipcServerBind"},
    {Function::ipcServerClose, "ipcServerClose"},
    {Function::ipcServerEvents, "ipcServerEvents"},
    {Function::ipcServerSend, "ipcServerSend"},
    {Function::ropeBridgeCachedLinesRange, "ropeBridgeCachedLinesRange"},
    {Function::ropeBridgeCharToLine, "ropeBridgeCharToLine"},
    {Function::ropeBridgeCreate, "ropeBridgeCreate"},
    {Function::ropeBridgeFromUtf8, "ropeBridgeFromUtf8"},
    {Function::ropeBridgeGetText, "ropeBridgeGetText"},
    {Function::ropeBridgeInsert, "ropeBridgeInsert"},
    {Function::ropeBridgeLenChars, "ropeBridgeLenChars"},
    {Function::ropeBridgeLenLines, "ropeBridgeLenLines"},
    {Function::ropeBridgeLine, "ropeBridgeLine"},
    {Function::ropeBridgeLineToChar, "ropeBridgeLineToChar"},
    {Function::ropeBridgeOpenFile, "ropeBridgeOpenFile"},
    {Function::ropeBridgeRemove, "ropeBridgeRemove"},
    {Function::ropeBridgeSameText, "ropeBridgeSameText"},
    {Function::ropeBridgeSlice, "ropeBridgeSlice"},
    {Function::ropeBridgeSnapshot, "ropeBridgeSnapshot"},
    {Function::ropeBridgeUtf8Bytes, "ropeBridgeUtf8Bytes"},
    {Function::ropeUploadFinish, "ropeUploadFinish"},
    {Function::ropeUploadNew, "ropeUploadNew"},
    {Function::ropeUploadPush, "ropeUploadPush"},
    {Function::evaluateScript, "evaluateScript"},
    {Function::foldsComputeAll, "foldsComputeAll"},
    {Function::foldsFindMatchingBracket, "foldsFindMatchingBracket"},
    {Function::guidesComputeViewport, "guidesComputeViewport"},
    {Function::hotKeyEvents, "hotKeyEvents"},
    {Function::initApp, "initApp"},
    {Function::setHotKeys, "setHotKeys"},
    {Function::transcodeCharset, "transcodeCharset"},
    {Function::wordsExtract, "wordsExtract"},
    {Function::ipcServerDropClient, "ipcServerDropClient"},
    {Function::ipcServerBindPolled, "ipcServerBindPolled"},
    {Function::ipcServerPump, "ipcServerPump"},
};

inline constexpr NamedValue<AnswerKind> kAnswerKinds[] = {
    {AnswerKind::success, "success"},
    {AnswerKind::error, "error"},
    {AnswerKind::close, "close"},
    {AnswerKind::panic, "panic"},
};

constexpr int32_t number(Function f) { return static_cast<int32_t>(f); }
constexpr uint8_t number(AnswerKind k) { return static_cast<uint8_t>(k); }

}  // namespace kelvo::abi
