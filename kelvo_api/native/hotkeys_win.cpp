/*
 * Registers system-wide hot keys on one dedicated thread and passes their presses to a sink. A set
 * call stores the list, posts a message to that thread and waits until the thread has applied it
 * and filled in the failures. One mutex guards the data exchanged between callers and the thread,
 * and the condition variable signals both thread start and a finished apply.
 */
#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "kelvo_api/native/hotkeys.h"

namespace kelvo::native {

namespace {

constexpr UINT kApply = WM_APP + 1;

// RegisterHotKey binds to the calling thread, so one thread owns every registration and
// its message loop receives the presses.
class WinHotKeys final : public HotKeys {
 public:
  WinHotKeys() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // Without this wait a set call could post to thread id 0, before the thread has a message
    // queue.
    cv_.wait(lock, [this] { return threadId_ != 0; });
  }
  ~WinHotKeys() override {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
  }

  std::vector<HotKeyFailure> set(const std::vector<HotKeyBinding>& decls) override {
    // The lock is held while posting, so the thread cannot apply the list before the wait below
    // releases it. A sink must not call set: it runs on the very thread that set waits for.
    std::unique_lock lock(mutex_);
    pending_ = decls;
    done_ = false;
    if (!PostThreadMessageW(threadId_, kApply, 0, 0)) throw std::runtime_error("the hot-key thread is gone");
    cv_.wait(lock, [this] { return done_; });
    return failures_;
  }

  void subscribe(std::function<void(uint32_t)> onPress) override {
    std::lock_guard lock(mutex_);
    sink_ = std::move(onPress);
  }

 private:
  void run() {
    MSG msg;
    // Posting to a thread without a queue fails, so the queue has to exist before threadId_ is
    // published.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // creates the queue
    {
      std::lock_guard lock(mutex_);
      threadId_ = GetCurrentThreadId();
    }
    cv_.notify_all();
    // WM_QUIT from the destructor makes GetMessageW return 0 and an error gives -1; both end the
    // loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == kApply) {
        apply();
      } else if (msg.message == WM_HOTKEY) {
        std::function<void(uint32_t)> sink;
        {
          std::lock_guard lock(mutex_);
          // Copying the sink lets it run without the mutex, so it can replace itself through
          // subscribe.
          sink = sink_;
        }
        if (sink) sink(static_cast<uint32_t>(msg.wParam));
      }
    }
  }
  void apply() {
    std::lock_guard lock(mutex_);
    // The old set goes first, so a combination kept in the new list does not collide with its own
    // earlier registration.
    for (int id : registered_) UnregisterHotKey(nullptr, id);
    registered_.clear();
    failures_.clear();
    for (const auto& hotKey : pending_) {
      // MOD_NOREPEAT keeps a held key from reporting again and again.
      UINT mods = MOD_NOREPEAT;
      const char* unsupported = nullptr;
      for (auto m : hotKey.modifiers) {
        switch (m) {
          case HotKeyModifier::alt: mods |= MOD_ALT; break;
          case HotKeyModifier::control: mods |= MOD_CONTROL; break;
          case HotKeyModifier::shift: mods |= MOD_SHIFT; break;
          case HotKeyModifier::meta: mods |= MOD_WIN; break;
          // Windows registers neither: dropping one would bind the plain key system-wide.
          case HotKeyModifier::capsLock: unsupported = "Caps Lock"; break;
          case HotKeyModifier::fn: unsupported = "Fn"; break;
        }
      }
      if (unsupported != nullptr) {
        failures_.push_back({hotKey.id, std::string("the ") + unsupported + " modifier cannot be registered on Windows"});
        continue;
      }
      if (RegisterHotKey(nullptr, int(hotKey.id), mods, hotKey.key)) {
        // Successful ids alone are remembered, so the next apply unregisters just what this one
        // registered.
        registered_.push_back(int(hotKey.id));
      } else {
        failures_.push_back({hotKey.id, "RegisterHotKey failed with error " + std::to_string(GetLastError())});
      }
    }
    done_ = true;
    cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  DWORD threadId_ = 0;
  std::vector<HotKeyBinding> pending_;
  std::vector<HotKeyFailure> failures_;
  std::vector<int> registered_;
  std::function<void(uint32_t)> sink_;
  bool done_ = false;
};

}  // namespace

HotKeys& HotKeys::instance() {
  static WinHotKeys keys;
  return keys;
}

}  // namespace kelvo::native
