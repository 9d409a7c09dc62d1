#pragma once
// The outbound mode guide: a snapping sheet that explains the rule and global modes (and TUN
// under unified proxy control), marking the current and the recommended one.
#include <QVariant>
#include <QWidget>

#include <vector>

#include "lifetime/lifetime.h"
#include "orvia_ui/navigation/route_future.h"

namespace veldra {

namespace state {
class Container;
}

// The sheet's stops for a screen `height` high: the guide's own height as a share (clamped to
// 0.38…0.9), then 0.9 unless that is already it.
std::vector<double> outboundModeHelpDetents(bool unified, double height);

class OutboundModeHelp : public QWidget {
 public:
  OutboundModeHelp(state::Container& container, bool unified, QWidget* parent = nullptr);
  ~OutboundModeHelp() override;
  // The titles of the explanations, in order, and the one marked current (empty for none).
  QStringList titlesShown() const { return titles_; }
  QString currentShown() const { return current_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  bool unified_;
  class Scaffold* scaffold_ = nullptr;
  QStringList titles_;
  QString current_;
  Lifetime lifetime_;
};

orvia::RouteFuture<QVariant> showOutboundModeHelp(QWidget* context, state::Container& container, bool unified);

}  // namespace veldra
