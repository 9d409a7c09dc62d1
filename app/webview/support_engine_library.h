#pragma once
// The program's web engine sits in a library of its own ("veldra_webview" beside the program)
// that the program loads when the first support page load needs an engine: the program does
// not link Qt WebEngine, whose libraries (and the graphics driver it brings) would otherwise
// be mapped from the start, also where no support page is ever shown.

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "panel/zavedo_support_client.h"

namespace veldra {

// The library's one entry: a new engine, owned by the caller; `darkScheme`: the pages prefer the
// dark colour scheme (the engine takes it once, at its start).
inline constexpr char kSupportEngineEntry[] = "veldraCreateSupportEngine";
using SupportEngineEntry = ZAvedoSupportEngine* (*)(bool darkScheme);

class LibrarySupportEngine : public ZAvedoSupportEngine {
 public:
  // `library`: the path without the platform's prefix and suffix.
  explicit LibrarySupportEngine(QString library);
  // An engine already made (tests); `rest` stands for giving the resting memory back.
  LibrarySupportEngine(std::shared_ptr<ZAvedoSupportEngine> engine, std::function<void()> rest,
                       int restAfterPageLoadMs = kRestAfterPageLoadMs);
  // Loads the library on the first call; false, for good, when it cannot be loaded.
  bool available() override;
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) override;
  // Shuts the loaded engine down; nothing is loaded for it.
  void shutdown() override;
  bool loaded() const { return engine_ != nullptr; }
  // Whether the program's theme is dark, asked when the engine starts.
  void setDarkScheme(std::function<bool()> dark) { darkScheme_ = std::move(dark); }
  static constexpr int kRestAfterEngineStartMs = 8000;
  // A page load runs much of the engine's code once (its start with the first load): given
  // back this long after the last load has finished.
  static constexpr int kRestAfterPageLoadMs = 1500;

 private:
  // Loads close together are given back once, after the last. The views' events hold it
  // weakly (a view may outlive its engine).
  struct Rest {
    Rest();
    std::function<void()> give;
    int afterPageLoadMs = kRestAfterPageLoadMs;
    QTimer timer;
    void afterPageLoad() { timer.start(afterPageLoadMs); }
  };

  QString library_;
  bool tried_ = false;
  std::function<bool()> darkScheme_;
  bool viewMade_ = false;
  std::shared_ptr<ZAvedoSupportEngine> engine_;
  std::shared_ptr<Rest> rest_ = std::make_shared<Rest>();
};

}  // namespace veldra
