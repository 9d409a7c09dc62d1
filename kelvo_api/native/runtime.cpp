// The library's side of the boundary: buffers, the dispatcher of function numbers,
// counted handles and the posting of asynchronous answers and stream items.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "kelvo_api/native/hotkeys.h"
#include "kelvo_api/native/ipc_server.h"
#include "kelvo_api/native/kelvo_abi.h"
#include "kelvo_api/native/rope.h"
#include "kelvo_api/native/wire.h"

namespace kelvo::native {
namespace {

using abi::AnswerKind;
using abi::Function;

// Null before kelvo_runtime_init and after kelvo_runtime_shutdown. Atomic because the detached
// threads of kelvo_call_async load it while those two store.
std::atomic<kelvo_post_fn> g_post{nullptr};

// A failure the caller is expected to handle. It does not derive from std::exception, so answer()
// can tell it apart and send an error, where a plain exception becomes a panic.
struct TextError {
  std::string message;
};
// Like TextError, but the answer carries the kind as an i32 before the message. The kinds count
// from 0 in the order listed below.
struct OpenError {
  int32_t kind;  // notFound, notUtf8, unreadable
  std::string message;
};

// Text gathered over several calls before a rope is built from it. Pushes may run on different
// threads, so bytes is touched under the mutex.
struct Upload {
  std::mutex mutex;
  // The announced size in bytes; it serves only to size the reservation in ropeUploadNew.
  uint64_t total = 0;
  std::string bytes;
};

// What a handle points to. refs counts the references held across the boundary, while the
// shared_ptr keeps the object itself alive, so a box can be deleted while a running call still
// uses its object.
template <typename T>
struct Box {
  std::atomic<int> refs{1};
  std::shared_ptr<T> object;
};

// The handle is the box's address as an integer and starts with one reference, which passes to
// whoever receives the answer. The number carries no type: later calls must use the same T.
template <typename T>
uint64_t newHandle(std::shared_ptr<T> object) {
  auto* box = new Box<T>();
  box->object = std::move(object);
  return reinterpret_cast<uint64_t>(box);
}
// The caller must already hold a reference, otherwise the box may be gone. Zero is ignored.
template <typename T>
void incref(uint64_t h) {
  if (h != 0) reinterpret_cast<Box<T>*>(h)->refs.fetch_add(1);
}
template <typename T>
void decref(uint64_t h) {
  if (h == 0) return;
  auto* box = reinterpret_cast<Box<T>*>(h);
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  if (box->refs.fetch_sub(1) == 1) delete box;
}
// Takes the reference the caller lent for this call.
template <typename T>
std::shared_ptr<T> take(wire::Reader& r) {
  const uint64_t h = r.u64();
  if (h == 0) throw std::runtime_error("null handle");
  // The shared_ptr is copied before the reference is dropped, because decref may delete the box.
  // With refs at 1, the box goes here and the object lives until the call lets go of the copy.
  auto object = reinterpret_cast<Box<T>*>(h)->object;
  decref<T>(h);
  return object;
}

// A reader must consume the trailing i32 as well; ipcServerBindPolled writes its descriptor right
// behind it.
void writeHandle(wire::Writer& w, uint64_t h) {
  w.u64(h);
  w.i32(0);
}

// Allocates with malloc because the receiver releases the buffer through kelvo_buffer_free. Empty
// input still gets one byte, since malloc(0) may return null; the length travels separately.
uint8_t* copyOut(const std::string& s) {
  auto* p = static_cast<uint8_t*>(std::malloc(s.size() == 0 ? 1 : s.size()));
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  return p;
}

void post(int64_t port, const std::string& answer) {
  // Loaded once, so a shutdown between the check and the call cannot turn the pointer null.
  // Without a posting function the answer is dropped before a buffer is allocated.
  auto fn = g_post.load();
  if (fn == nullptr) return;
  fn(port, copyOut(answer), answer.size());
}

// The action byte comes first, then the encoded value; a close answer is that byte alone.
std::string answerOf(AnswerKind kind, const std::string& value = {}) {
  return std::string(1, static_cast<char>(abi::number(kind))) + value;
}
std::string ok(wire::Writer& w) { return answerOf(AnswerKind::success, w.out); }

// Optional fields are a flag followed by the value only when present. An event with neither pid
// nor error is kind, false, data, false.
void encodeEvent(wire::Writer& w, const IpcEvent& e) {
  w.i32(static_cast<int32_t>(e.kind));
  w.boolean(e.pid.has_value());
  if (e.pid) w.u32(*e.pid);
  w.bytes(e.data);
  w.boolean(e.error.has_value());
  if (e.error) w.text(*e.error);
}

std::shared_ptr<Rope> ropeFromBytes(std::string bytes) {
  if (!isValidUtf8(bytes)) throw OpenError{1, "the text is not valid UTF-8"};
  return std::make_shared<Rope>(bytes);
}

// Runs one operation; the answer without the action byte is written into `w`.
void run(int32_t fn, wire::Reader& r, wire::Writer& w) {
  // No default: a function of the table without a case here does not compile.
  switch (static_cast<Function>(fn)) {
    case Function::ipcServerBind: {
      const std::string address = r.text();
      std::shared_ptr<IpcServer> server;
      try {
        server = IpcServer::bind(address);
      } catch (const std::exception& e) {
        // Rethrown as TextError so that a failed bind reaches the caller as an error; left alone
        // it would be answered as a panic.
        throw TextError{e.what()};
      }
      writeHandle(w, newHandle(server));
      return;
    }
    case Function::ipcServerClose: take<IpcServer>(r)->close(); return;
    case Function::ipcServerEvents: {
      auto server = take<IpcServer>(r);
      // The port number arrives as decimal text. Text that is no number makes stoll throw, which
      // ends in a panic answer.
      const int64_t sink = std::stoll(r.text());
      // Captures the port number alone, not the server, so the sink does not keep its own server
      // alive. A null event marks the end of the stream.
      server->setSink([sink](const IpcEvent* e) {
        if (e == nullptr) {
          post(sink, answerOf(AnswerKind::close));
          return;
        }
        wire::Writer item;
        encodeEvent(item, *e);
        post(sink, ok(item));
      });
      return;
    }
    case Function::ipcServerSend: {
      auto server = take<IpcServer>(r);
      const std::string data = r.bytes();
      try {
        server->send(data);
      } catch (const std::exception& e) {
        throw TextError{e.what()};
      }
      return;
    }
    case Function::ropeBridgeCachedLinesRange: {
      auto rope = take<Rope>(r);
      // Declarators are evaluated left to right, so a is read before b, as the request lays them
      // out.
      const uint64_t a = r.u64(), b = r.u64();
      const auto lines = rope->linesRange(a, b);
      w.i32(static_cast<int32_t>(lines.size()));
      for (const auto& l : lines) w.text(l);
      return;
    }
    case Function::ropeBridgeCharToLine: { auto rope = take<Rope>(r); w.u64(rope->charToLine(r.u64())); return; }
    case Function::ropeBridgeCreate: writeHandle(w, newHandle(std::make_shared<Rope>(r.text()))); return;
    case Function::ropeBridgeFromUtf8: writeHandle(w, newHandle(ropeFromBytes(r.bytes()))); return;
    case Function::ropeBridgeGetText: w.text(take<Rope>(r)->text()); return;
    case Function::ropeBridgeInsert: {
      auto rope = take<Rope>(r);
      // Read in its own statement: inside one argument list the order of the two reads would be
      // unspecified.
      const uint64_t at = r.u64();
      rope->insert(at, r.text());
      return;
    }
    case Function::ropeBridgeLenChars: w.u64(take<Rope>(r)->lenChars()); return;
    case Function::ropeBridgeLenLines: w.u64(take<Rope>(r)->lenLines()); return;
    case Function::ropeBridgeLine: { auto rope = take<Rope>(r); w.text(rope->line(r.u64())); return; }
    case Function::ropeBridgeLineToChar: { auto rope = take<Rope>(r); w.u64(rope->lineToChar(r.u64())); return; }
    case Function::ropeBridgeOpenFile: {
      const std::string path = r.text();
      // The path is UTF-8: a narrow stream would read it in the ANSI code page on Windows.
      const std::filesystem::path file(std::u8string(path.begin(), path.end()));
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        // The error_code overload does not throw. Kind 0 needs a lookup that succeeded and found
        // nothing; a file that exists but will not open, or a lookup that failed, gives kind 2.
        std::error_code status;
        const bool exists = std::filesystem::exists(file, status);
        if (!status && !exists) throw OpenError{0, "file not found: " + path};
        throw OpenError{2, "cannot read " + path};
      }
      std::ostringstream ss;
      // An empty file sets failbit on ss because nothing was inserted; str() is then empty and
      // goes on as an empty text.
      ss << in.rdbuf();
      if (in.bad()) throw OpenError{2, "cannot read " + path};
      writeHandle(w, newHandle(ropeFromBytes(ss.str())));
      return;
    }
    case Function::ropeBridgeRemove: {
      auto rope = take<Rope>(r);
      const uint64_t a = r.u64(), b = r.u64();
      rope->remove(a, b);
      return;
    }
    case Function::ropeBridgeSameText: {
      auto rope = take<Rope>(r);
      // Each take uses up a reference, so comparing a rope with itself needs two.
      auto other = take<Rope>(r);
      const uint64_t s = r.u64(), len = r.u64();
      w.boolean(rope->sameText(*other, s, len, r.text()));
      return;
    }
    case Function::ropeBridgeSlice: {
      auto rope = take<Rope>(r);
      const uint64_t a = r.u64(), b = r.u64();
      w.text(rope->slice(a, b));
      return;
    }
    case Function::ropeBridgeSnapshot: writeHandle(w, newHandle(take<Rope>(r)->snapshot())); return;
    case Function::ropeBridgeUtf8Bytes: w.bytes(take<Rope>(r)->text()); return;
    case Function::ropeUploadFinish: {
      auto upload = take<Upload>(r);
      // Copied under the lock, then validated and built into a rope outside it, so a long text
      // does not hold up other calls on this upload.
      std::string bytes;
      {
        std::lock_guard lock(upload->mutex);
        bytes = upload->bytes;
      }
      writeHandle(w, newHandle(ropeFromBytes(std::move(bytes))));
      return;
    }
    case Function::ropeUploadNew: {
      auto upload = std::make_shared<Upload>();
      upload->total = r.u64();
      // The reservation stops at 1 GiB (1 << 30 bytes) whatever total says; a longer upload grows
      // as chunks arrive.
      upload->bytes.reserve(static_cast<size_t>(std::min<uint64_t>(upload->total, 1u << 30)));
      writeHandle(w, newHandle(upload));
      return;
    }
    case Function::ropeUploadPush: {
      auto upload = take<Upload>(r);
      const std::string chunk = r.bytes();
      std::lock_guard lock(upload->mutex);
      // Chunks are joined in order of arrival and not checked here, so one may end inside a code
      // point: C3 in one push and A9 in the next still make one character when ropeUploadFinish
      // validates the whole.
      upload->bytes += chunk;
      return;
    }
    case Function::evaluateScript: throw TextError{"scripts are evaluated by the application"};
    case Function::foldsComputeAll: {
      auto rope = take<Rope>(r);
      const auto folds = foldsComputeAll(*rope, r.u64());
      w.i32(static_cast<int32_t>(folds.size()));
      for (const auto& f : folds) { w.i32(f.startLine); w.i32(f.endLine); }
      return;
    }
    case Function::foldsFindMatchingBracket: {
      auto rope = take<Rope>(r);
      const auto m = foldsFindMatchingBracket(*rope, r.u64());
      w.boolean(m.has_value());
      if (m) w.u64(*m);
      return;
    }
    case Function::guidesComputeViewport: {
      auto rope = take<Rope>(r);
      const uint64_t a = r.u64(), b = r.u64(), tab = r.u64();
      const auto guides = guidesComputeViewport(*rope, a, b, tab);
      w.i32(static_cast<int32_t>(guides.size()));
      for (const auto& g : guides) { w.i32(g.startLine); w.i32(g.endLine); w.i32(g.indentLevel); w.i32(g.leadingColumns); }
      return;
    }
    case Function::hotKeyEvents: {
      const int64_t sink = std::stoll(r.text());
      try {
        // A failed subscription is reported twice: as an item on the sink for the stream's
        // listener, and as the answer to this call.
        HotKeys::instance().subscribe([sink](uint32_t id) {
          wire::Writer item;
          item.u32(id);
          post(sink, ok(item));
        });
      } catch (const std::exception& e) {
        wire::Writer item;
        item.text(e.what());
        post(sink, answerOf(AnswerKind::error, item.out));
        throw TextError{e.what()};
      }
      return;
    }
    case Function::initApp: return;
    case Function::setHotKeys: {
      // Layout: a count, then for each binding id, key, modifier count and modifiers. Two bindings
      // with one and no modifiers take 1 + 4 + 3 = 8 numbers.
      const int32_t n = r.i32();
      std::vector<HotKeyBinding> decls;
      for (int32_t i = 0; i < n; ++i) {
        HotKeyBinding s;
        s.id = r.u32();
        s.key = r.u32();
        const int32_t m = r.i32();
        for (int32_t k = 0; k < m; ++k) s.modifiers.push_back(static_cast<HotKeyModifier>(r.i32()));
        decls.push_back(std::move(s));
      }
      std::vector<HotKeyFailure> failures;
      try {
        failures = HotKeys::instance().set(decls);
      } catch (const std::exception& e) {
        throw TextError{e.what()};
      }
      // Bindings that failed one by one are listed in a success answer; only an exception from
      // set() turns the whole call into an error.
      w.i32(static_cast<int32_t>(failures.size()));
      for (const auto& f : failures) { w.u32(f.id); w.text(f.message); }
      return;
    }
    case Function::transcodeCharset: {
      const std::string bytes = r.bytes();
      const std::string label = r.text();
      const bool lossy = r.boolean();
      const auto out = transcodeCharset(bytes, label, lossy);
      // An unknown label or failed conversion is a success answer holding just false.
      w.boolean(out.has_value());
      if (out) w.bytes(*out);
      return;
    }
    case Function::wordsExtract: {
      const auto words = wordsExtract(*take<Rope>(r));
      w.i32(static_cast<int32_t>(words.size()));
      for (const auto& word : words) w.text(word);
      return;
    }
    case Function::ipcServerDropClient: take<IpcServer>(r)->dropClient(); return;
    case Function::ipcServerBindPolled: {
      const std::string address = r.text();
      std::shared_ptr<IpcServer> server;
      try {
        server = IpcServer::bindPolled(address);
      } catch (const std::exception& e) {
        throw TextError{e.what()};
      }
      const int fd = server->pollFd();
      writeHandle(w, newHandle(server));
      w.i32(fd);
      return;
    }
    case Function::ipcServerPump: {
      auto server = take<IpcServer>(r);
      const uint64_t budget = r.u64();
      bool ended = false;
      const auto events = server->pump(static_cast<size_t>(budget), ended);
      w.i32(static_cast<int32_t>(events.size()));
      for (const auto& e : events) encodeEvent(w, e);
      // Follows the events, so a reader decodes the last of them before it learns of the end.
      w.boolean(ended);
      return;
    }
  }
  // Reached only by a number outside the table, as each case returns or throws; answer() makes it
  // a panic.
  throw std::runtime_error("unknown function " + std::to_string(fn));
}

// Turns each outcome of run() into bytes. Nothing may escape: an exception leaving a detached
// thread would terminate the process.
std::string answer(int32_t fn, const uint8_t* p, uint64_t len) {
  wire::Writer w;
  // Separate from w, so that output written before a failure does not end up in the error answer.
  wire::Writer err;
  try {
    wire::Reader r(p, static_cast<size_t>(len));
    run(fn, r, w);
    return ok(w);
  } catch (const TextError& e) {
    err.text(e.message);
    return answerOf(AnswerKind::error, err.out);
  } catch (const OpenError& e) {
    // The action byte is the same as for TextError, so the reader must know from the function
    // whether an i32 precedes the message.
    err.i32(e.kind);
    err.text(e.message);
    return answerOf(AnswerKind::error, err.out);
  } catch (const std::exception& e) {
    err.text(e.what());
    return answerOf(AnswerKind::panic, err.out);
  } catch (...) {
    err.text("unknown native failure");
    return answerOf(AnswerKind::panic, err.out);
  }
}

}  // namespace
}  // namespace kelvo::native

using namespace kelvo::native;

extern "C" {

int32_t kelvo_content_hash(void) { return kelvo::abi::kContentHash; }
// Must come before asynchronous calls and streams, whose answers are otherwise dropped.
void kelvo_runtime_init(kelvo_post_fn post) { g_post.store(post); }
void kelvo_runtime_shutdown(void) { g_post.store(nullptr); }

uint8_t* kelvo_buffer_alloc(uint64_t capacity) {
  return static_cast<uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));
}
// On success the old pointer is no longer valid. On failure realloc returns null and the old
// buffer remains allocated.
uint8_t* kelvo_buffer_grow(uint8_t* buffer, uint64_t capacity) {
  return static_cast<uint8_t*>(std::realloc(buffer, capacity == 0 ? 1 : capacity));
}
void kelvo_buffer_free(uint8_t* buffer) { std::free(buffer); }

// Takes over the request, which must come from kelvo_buffer_alloc or kelvo_buffer_grow, and frees
// it once the answer is built. The caller frees the returned buffer.
kelvo_answer kelvo_call_sync(int32_t function, uint8_t* request, uint64_t len) {
  const std::string a = answer(function, request, len);
  std::free(request);
  return kelvo_answer{copyOut(a), a.size()};
}

// Each call gets its own thread, so answers may arrive in any order. A caller whose calls depend
// on each other, such as successive upload pushes, must wait for one answer before sending the
// next.
void kelvo_call_async(int32_t function, int64_t port, uint8_t* request, uint64_t len) {
  std::thread([function, port, request, len] {
    const std::string a = answer(function, request, len);
    std::free(request);
    post(port, a);
  }).detach();
}

// A call consumes the reference it is lent, so a caller that wants to keep a handle takes an extra
// one here first. The pairs are separate per type because the count lives in a typed Box.
void kelvo_ipc_server_incref(uint64_t h) { incref<IpcServer>(h); }
void kelvo_ipc_server_decref(uint64_t h) { decref<IpcServer>(h); }
void kelvo_rope_bridge_incref(uint64_t h) { incref<Rope>(h); }
void kelvo_rope_bridge_decref(uint64_t h) { decref<Rope>(h); }
void kelvo_rope_upload_incref(uint64_t h) { incref<Upload>(h); }
void kelvo_rope_upload_decref(uint64_t h) { decref<Upload>(h); }
}
