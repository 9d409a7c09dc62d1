#pragma once
// Keeps a page's widget alive, with all its state, while the page view does not show it.
// While inactive the child is hidden: Qt paints nothing of it, takes it out of focus
// traversal, and the kit's on-screen motions (frame loops, entrances) stop; `TickerMode`
// tells content that drives a motion of its own to hold it. `snapshot` renders the child as it
// would paint now, shown or not, so a page view can move an image of an inactive page.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "orvia_ui/runtime/scope.h"

namespace orvia {

struct TickerMode {
  bool enabled = true;
  bool operator==(const TickerMode&) const = default;
};
// True outside any keep scope.
inline bool tickersEnabledOf(const QWidget* w) { return Scope<TickerMode>::of(w, TickerMode{}).enabled; }

class KeepScope : public QWidget {
 public:
  KeepScope(QWidget* child, bool active = true, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  void setActive(bool active);
  bool isActive() const { return active_; }
  QPixmap snapshot() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> child_;
  bool active_;
};

}  // namespace orvia
