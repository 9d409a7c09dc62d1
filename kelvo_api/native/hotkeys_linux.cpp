/*
 * Grabs key combinations on the X root window and reports their presses by id. A set call replaces
 * the earlier grabs and records the new ones in a map, which the reader thread started by the
 * first subscribe uses to turn key events into ids. Both sides share one display connection, the
 * map and the sink under one mutex.
 */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "kelvo_api/native/hotkeys.h"

namespace kelvo::native {

namespace {

// Raised by the error handler and reset before each grab, so a nonzero value after the sync means
// that grab was refused.
int xErrors = 0;
// Xlib's default handler ends the program on a protocol error; this one lets a refused grab become
// an ordinary failure entry.
int onXError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}

// X11 grabs on the root window; a thread reads key presses.
class X11HotKeys final : public HotKeys {
 public:
  std::vector<HotKeyFailure> set(const std::vector<HotKeyBinding>& decls) override {
    std::lock_guard lock(mutex_);
    open();
    for (const auto& [combo, id] : grabbed_) XUngrabKey(display_, combo.first, combo.second, DefaultRootWindow(display_));
    grabbed_.clear();
    std::vector<HotKeyFailure> failures;
    for (const auto& hotKey : decls) {
      const KeyCode code = XKeysymToKeycode(display_, static_cast<KeySym>(hotKey.key));
      if (code == 0) {
        failures.push_back({hotKey.id, "key " + std::to_string(hotKey.key) + " has no key code"});
        continue;
      }
      unsigned mods = 0;
      for (auto m : hotKey.modifiers) {
        switch (m) {
          case HotKeyModifier::alt: mods |= Mod1Mask; break;
          case HotKeyModifier::capsLock: mods |= LockMask; break;
          case HotKeyModifier::control: mods |= ControlMask; break;
          case HotKeyModifier::fn: break;
          case HotKeyModifier::meta: mods |= Mod4Mask; break;
          case HotKeyModifier::shift: mods |= ShiftMask; break;
        }
      }
      // The server accepts a repeated grab from the same client without an error, so a duplicate
      // has to be found here. The first binding keeps the combination.
      if (grabbed_.count({code, mods})) {
        failures.push_back({hotKey.id, "the combination is already taken by another hot key"});
        continue;
      }
      xErrors = 0;
      XGrabKey(display_, code, mods, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
      // Grab errors arrive asynchronously. The sync waits until the server has handled the
      // request, so the handler has run before the counter is read.
      XSync(display_, False);
      if (xErrors != 0) {
        failures.push_back({hotKey.id, "the combination is taken by another program"});
        continue;
      }
      grabbed_[{code, mods}] = hotKey.id;
    }
    XFlush(display_);
    return failures;
  }

  void subscribe(std::function<void(uint32_t)> onPress) override {
    std::lock_guard lock(mutex_);
    open();
    sink_ = std::move(onPress);
    // A later subscribe only swaps the sink, as the one reader thread keeps running.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }

  ~X11HotKeys() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void open() {
    if (display_ != nullptr) return;
    XInitThreads();
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("global hot keys are unavailable: no X display");
    XSetErrorHandler(onXError);
  }
  void run() {
    const int fd = ConnectionNumber(display_);
    while (!stop_) {
      // The timeout bounds how long the destructor waits for stop_ to be noticed. It also picks up
      // events that an XSync in set has already moved into Xlib's queue, where the descriptor no
      // longer shows them.
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 200);
      std::unique_lock lock(mutex_);
      while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type != KeyPress) continue;
        // State bits outside the modifiers that set can grab, such as pressed pointer buttons,
        // would make the map lookup miss.
        const unsigned mods = ev.xkey.state & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod4Mask);
        auto it = grabbed_.find({static_cast<KeyCode>(ev.xkey.keycode), mods});
        if (it != grabbed_.end() && sink_) {
          // The sink is copied and called without the lock, so it may call set or subscribe
          // itself.
          auto sink = sink_;
          const uint32_t id = it->second;
          lock.unlock();
          sink(id);
          lock.lock();
        }
      }
    }
  }

  std::mutex mutex_;
  Display* display_ = nullptr;
  std::map<std::pair<KeyCode, unsigned>, uint32_t> grabbed_;
  std::function<void(uint32_t)> sink_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace

HotKeys& HotKeys::instance() {
  static X11HotKeys keys;
  return keys;
}

}  // namespace kelvo::native
