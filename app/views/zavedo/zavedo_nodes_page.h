#pragma once
// The panel's node list: the proxies page opened on the managed subscription's primary group,
// with "Update nodes" in place of the page's own bar action. When no group is usable, or the
// plan is not active, it shows the subscription guidance and help instead. Every arrival on
// the page and every change of profile opens the list again on the primary group, with the
// search cleared.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "state/container/provider.h"
#include "state/providers/zavedo_node_selection.h"

namespace veldra {

class ZAvedoController;

class ZAvedoNodesPage : public QWidget {
 public:
  struct Hooks {
    // Shows a banner; empty: the dialogs service's.
    std::function<void(const QString& text, int level)> banner;
  };
  explicit ZAvedoNodesPage(state::Container& container, QWidget* parent = nullptr, Hooks hooks = {});
  ~ZAvedoNodesPage() override;

  enum class Shown { proxies, help, empty };
  Shown shown() const { return shown_; }
  QWidget* body() const { return body_; }
  // The group the proxies view was last opened on.
  const std::optional<QString>& focusGroup() const { return focusGroup_; }
  int generation() const { return generation_; }
  bool needsFocus() const { return needsFocus_; }
  // Refreshes the subscription and reports the outcome in one banner.
  QCoro::Task<void> updateNodes();
  void rebuild();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleFocus();
  void runFocus();
  void follow(std::shared_ptr<ZAvedoController> controller);
  QWidget* helpBody();

  state::Container& container_;
  Hooks hooks_;
  Shown shown_ = Shown::empty;
  QPointer<QWidget> body_;
  std::shared_ptr<ZAvedoController> controller_;
  bool needsFocus_ = true;
  bool focusScheduled_ = false;
  std::optional<QString> focusGroup_;
  int generation_ = 0;
  int builtGeneration_ = -1;
  Subscription controllerChanges_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
