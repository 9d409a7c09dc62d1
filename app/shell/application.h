#pragma once
// The root of the interface: the kit's application frame under the stack of manager layers,
// the one-time start after the first frame, the deep-link listener that offers to add a
// profile, and the periodic automatic update of profiles and resources.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "shell/home/home_page.h"
#include "state/container/provider.h"

namespace orvia {
class OrviaApp;
}
namespace veldra::manager {
class WindowHeaderContainer;
}

namespace veldra::shell {

// Profiles, then resources, every 1200 s; the next pass is armed only after the previous one
// ended, whether it succeeded or not.
class AutoUpdateTimer {
 public:
  using Pass = std::function<QCoro::Task<void>()>;
  static constexpr Millis kPeriod{1200 * 1000};

  AutoUpdateTimer(Pass profiles, Pass resources, Clock& clock = appClock(), Millis period = kPeriod);
  ~AutoUpdateTimer();
  AutoUpdateTimer(const AutoUpdateTimer&) = delete;
  AutoUpdateTimer& operator=(const AutoUpdateTimer&) = delete;

  void arm();
  void cancel();
  bool armed() const { return armed_; }
  bool running() const { return running_; }
  int passes() const { return passes_; }

 private:
  QCoro::Task<void> runPass(LifeWatch alive);

  Pass profiles_;
  Pass resources_;
  Clock& clock_;
  Millis period_;
  TimerHandle timer_;
  bool armed_ = false;
  bool running_ = false;
  int passes_ = 0;
  Lifetime lifetime_;  // last: ends first
};

// A manager layer: whatever it owns lives until the stack goes (inner layers go first).
using ManagerLayer = std::shared_ptr<void>;
using ManagerFactory = std::function<ManagerLayer(state::Container&)>;

// The layers, outermost first. A factory left empty is a layer not built into this program
// yet; the stack skips it.
struct ManagerFactories {
  ManagerFactory env;           // the safe-mode ribbon
  ManagerFactory locale;        // the locale whose messages are in use
  ManagerFactory theme;         // text measure, view size, view scope
  ManagerFactory window;        // window events, close handling, visibility and geometry
  ManagerFactory tray;          // tray icon, tool tip and menu
  ManagerFactory hotKeys;       // global hot keys and in-window shortcuts
  ManagerFactory proxy;         // the system proxy follows the proxy state
  ManagerFactory appState;      // lifecycle, foreground, settings saving, follow-ups
  ManagerFactory core;          // core events into state, core-side follow-ups
  ManagerFactory connectivity;  // network changes, Wi-Fi name
};

class ManagerStack {
 public:
  ManagerStack(state::Container& container, const ManagerFactories& factories);
  ~ManagerStack();
  ManagerStack(const ManagerStack&) = delete;
  ManagerStack& operator=(const ManagerStack&) = delete;
  // The names of the layers built, outermost first.
  const QStringList& built() const { return names_; }

 private:
  std::vector<ManagerLayer> layers_;
  QStringList names_;
};

struct ApplicationHooks {
  std::function<QCoro::Task<void>()> attach;
  std::function<QCoro::Task<void>()> autoUpdateProfiles;
  std::function<QCoro::Task<void>()> autoUpdateResources;
  std::function<void()> showWindow;
  // The "Add profile" question for an address; empty: nothing is added.
  std::function<QCoro::Task<bool>(QString title, QString text, QString url)> confirmAddProfile;
  std::function<void(QString url)> addProfileFromLink;
  // Ends the process (no root navigator after the first frame).
  std::function<void(int code)> exitProcess;
  // The home page's close handling (empty: the system action's).
  HomeHooks home;
  // The screen the home page sits under (the program's panel gate), given the maker of the
  // home page; empty: the home page alone.
  std::function<QWidget*(QWidget* host, std::function<QWidget*(QWidget* parent)> home)> wrapHome;
};

class Application : public QWidget {
 public:
  Application(state::Container& container, ApplicationHooks hooks, const ManagerFactories& managers,
              Clock& clock = appClock(), QWidget* parent = nullptr);
  ~Application() override;

  orvia::OrviaApp* frame() const { return frame_; }
  // The main screen, once its route built it.
  HomePage* homePage() const { return homePage_; }
  // The caption bar's layer (none without a platform window).
  manager::WindowHeaderContainer* windowHeader() const;
  const ManagerStack& managers() const { return *managers_; }
  AutoUpdateTimer& autoUpdate() { return autoUpdate_; }
  // The post-frame start: attach, the first timer, the link listener.
  QCoro::Task<void> afterFirstFrame();
  // Handles one install address (shows the window, asks, adds on confirmation).
  QCoro::Task<void> handleInstallUrl(QString url);
  bool listeningForLinks() const { return listening_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void initLink();
  void installUiTexts();
  void applySettings();

  state::Container& container_;
  ApplicationHooks hooks_;
  orvia::OrviaApp* frame_ = nullptr;
  QPointer<HomePage> homePage_;
  QPointer<QWidget> header_;  // a manager::WindowHeaderContainer
  QPointer<QWidget> textsHost_;  // the top-level window holding the kit's texts
  std::unique_ptr<ManagerStack> managers_;
  AutoUpdateTimer autoUpdate_;
  bool listening_ = false;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::shell
