#pragma once
// Live support's view on screen. A support view that can lend itself a screen implements
// `SupportViewScreen` (the web engine's does); the page and the background host only ask for a
// widget. `ZAvedoSupportBackground` places a child (the panel home page) and, off stage, the
// chat that the live-support client preloads while the user is on that page: the page keeps
// running there, unseen and untouchable, until it has reported "loaded" and the visible
// support page may take it over without loading again.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "lifetime/lifetime.h"
#include "panel/zavedo_support_client.h"
#include "state/container/provider.h"

namespace veldra {

class ZAvedoController;

// Where a shown view takes input: the visible page's takes the keyboard (by Tab and by a
// click); the background host's none.
enum class SupportViewInput { keyboard, none };

// A support view that can be shown in a widget; one widget at a time.
class SupportViewScreen {
 public:
  virtual ~SupportViewScreen() = default;
  // Shows the view in a new widget inside `parent`, taking it from where it was shown before.
  virtual QWidget* attach(QWidget* parent, SupportViewInput input) = 0;
  // Takes the view off screen (it keeps running).
  virtual void detach() = 0;
  virtual QWidget* attachedWidget() const = 0;
};

// The widget of `view` inside `parent`, or none when the view cannot be shown.
QWidget* attachSupportView(const std::shared_ptr<ZAvedoSupportView>& view, QWidget* parent, SupportViewInput input);
// Takes `view` off screen when `holder` (or a widget inside it) shows it.
void detachSupportView(const std::shared_ptr<ZAvedoSupportView>& view, const QWidget* holder);

// The host of one client around the child.
class SupportBackgroundHost : public QWidget {
 public:
  static constexpr QSize kOffStageSize{320, 480};

  SupportBackgroundHost(std::shared_ptr<ZAvedoLiveSupport> client, QWidget* child, QWidget* parent = nullptr);
  ~SupportBackgroundHost() override;
  void setClient(std::shared_ptr<ZAvedoLiveSupport> client);
  const std::shared_ptr<ZAvedoLiveSupport>& client() const { return client_; }
  QWidget* child() const { return child_; }
  // The off-stage box that holds the preloaded view; none while the host holds none.
  QWidget* offStage() const { return box_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleStart();
  void rebuild();
  void dropBox();

  std::shared_ptr<ZAvedoLiveSupport> client_;
  QPointer<QWidget> child_;
  QPointer<QWidget> box_;
  std::shared_ptr<ZAvedoSupportView> boxView_;
  int boxGeneration_ = 0;
  Subscription listening_;
};

// The background host of a panel controller's live-support client, around `child`.
class ZAvedoSupportBackground : public QWidget {
 public:
  ZAvedoSupportBackground(state::Container& container, ZAvedoController& controller, QWidget* child,
                          QWidget* parent = nullptr);
  ~ZAvedoSupportBackground() override;
  QWidget* child() const { return host_->child(); }
  SupportBackgroundHost* host() const { return host_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SupportBackgroundHost* host_;
  Subscription watching_;
};

}  // namespace veldra
