#pragma once
// The program's web engine sits in a library of its own ("veldra_webview" beside the program)
// that the program loads when the first support page load needs an engine: the program does
// not link Qt WebEngine, whose libraries (and the graphics driver it brings) would otherwise
// be mapped from the start, also where no support page is ever shown.

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "base/resting_memory.h"
#include "panel/zavedo_support_client.h"

namespace veldra {

// Why the engine cannot start in this process, empty when it can. The engine ends the whole
// process as it starts when it runs as the superuser (or with mixed ids, `superuserOrMixedIds`)
// with its sandbox on; it reads its switch only from its environment: "QTWEBENGINE_DISABLE_SANDBOX"
// set (to any value, even none), or "--no-sandbox" among "QTWEBENGINE_CHROMIUM_FLAGS".
QString supportEngineRefusal(bool superuserOrMixedIds, bool disableSandboxSet, const QString& chromiumFlags);

// What the engine is started with.
struct SupportEngineStart {
  // The pages prefer the dark colour scheme (the engine takes it once, at its start).
  bool darkScheme = false;
  // Where the engine's own lines go (the program's log, not the terminal); on the UI thread.
  std::function<void(QString)> engineLine;
};

// The library's one entry: a new engine, owned by the caller.
inline constexpr char kSupportEngineEntry[] = "veldraCreateSupportEngine";
using SupportEngineEntry = ZAvedoSupportEngine* (*)(const SupportEngineStart& start);

class LibrarySupportEngine : public ZAvedoSupportEngine {
 public:
  // `library`: the path without the platform's prefix and suffix.
  explicit LibrarySupportEngine(QString library);
  // An engine already made (tests); `rest` stands for giving the resting memory back.
  LibrarySupportEngine(std::shared_ptr<ZAvedoSupportEngine> engine, std::function<void()> rest,
                       int restAfterPageLoadMs = platform::RestingMemorySchedule::afterPageLoadMs);
  // Loads the library on the first call; false, for good, when it cannot be loaded. Where the
  // engine would end the process as it starts, nothing is loaded and every view fails.
  bool available() override;
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) override;
  // Shuts the loaded engine down; nothing is loaded for it.
  void shutdown() override;
  bool loaded() const { return engine_ != nullptr; }
  // Whether the program's theme is dark, asked when the engine starts.
  void setDarkScheme(std::function<bool()> dark) { darkScheme_ = std::move(dark); }

 private:
  // Loads close together are given back once, after the last. The views' events hold it
  // weakly (a view may outlive its engine).
  struct Rest {
    Rest();
    std::function<void()> give;
    int afterPageLoadMs = platform::RestingMemorySchedule::afterPageLoadMs;
    QTimer timer;
    void afterPageLoad() { timer.start(afterPageLoadMs); }
  };

  QString library_;
  bool tried_ = false;
  QString refusal_;
  std::function<bool()> darkScheme_;
  bool viewMade_ = false;
  std::shared_ptr<ZAvedoSupportEngine> engine_;
  std::shared_ptr<Rest> rest_ = std::make_shared<Rest>();
};

}  // namespace veldra
