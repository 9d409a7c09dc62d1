#pragma once
// The about screen: logo, name, version and tagline, the update check, and the hidden switch
// that turns developer mode on (five quick taps on the logo; the screen never turns it off).
#include <QWidget>

#include <functional>
#include <memory>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace orvia {
class TonalButton;
}

namespace veldra {

class Scaffold;
struct ScaffoldConfig;

// Counts taps that follow each other within a second; the fifth runs `onEnable` and starts over.
class DeveloperModeDetector {
 public:
  static constexpr int kTaps = 5;
  static constexpr Millis kWindow{1000};
  explicit DeveloperModeDetector(std::function<void()> onEnable) : onEnable_(std::move(onEnable)) {}
  ~DeveloperModeDetector() { timer_.cancel(); }
  void tap();
  int count() const { return count_; }

 private:
  std::function<void()> onEnable_;
  int count_ = 0;
  TimerHandle timer_;
  Lifetime lifetime_;
};

// Turns developer mode on (every other setting kept) and says so in a success banner.
void enableDeveloperMode(state::Container& container);

struct AboutHooks {
  // Runs the check and hands its result on; default: the loading run and the update action.
  std::function<void(state::Container&)> checkUpdate;
};

class AboutView : public QWidget {
 public:
  explicit AboutView(state::Container& container, QWidget* parent = nullptr, AboutHooks hooks = {});
  Scaffold* scaffold() const { return scaffold_; }
  QWidget* logo() const { return logo_; }
  orvia::TonalButton* checkButton() const { return check_; }
  DeveloperModeDetector& detector() { return *detector_; }
  // Whether the check may run now (no check running, no download started).
  bool canCheck() const;
  void handleCheckUpdate();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScaffoldConfig build();

  state::Container& container_;
  AboutHooks hooks_;
  Scaffold* scaffold_ = nullptr;
  QWidget* logo_ = nullptr;
  orvia::TonalButton* check_ = nullptr;
  std::unique_ptr<DeveloperModeDetector> detector_;
  Lifetime lifetime_;
};

// The default update check of the about screen: skipped while one runs.
void runAboutUpdateCheck(state::Container& container);

}  // namespace veldra
