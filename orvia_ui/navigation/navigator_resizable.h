#pragma once
// A box around a navigator that is as large as the content of the page on top (a paged sheet:
// a short page gives a short sheet) and moves between the sizes of two pages along the route
// animation while a page is pushed, popped, removed or dragged back.
//
// Each page reports its content size by itself (`RouteSizes::report`, from the page's own
// layout requests): the width it allows within the box's bounds (its maximum width, else all
// of them) and its height for that width. The sizes live in a registry, one entry per route,
// unknown (infinite) until the page was measured; a motion reads the sizes of its two ends
// afresh on every frame, so a page measured late still lands on its size, and every motion
// starts from wherever the box is. The navigator inside is laid out with the box's bounds and
// the box shows its top-left part.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"

namespace orvia {

class Navigator;
class Route;

// The content sizes of a navigator's routes and the size its box takes now.
class RouteSizes {
 public:
  using Tween = std::function<std::optional<QSizeF>()>;

  // Infinite in both directions: not measured yet.
  static QSizeF unknown();
  static bool isFinite(QSizeF size);
  // The end e for which lerp(a, e, t) = v (t > 0).
  static QSizeF lerpEnd(QSizeF a, QSizeF v, double t);

  void add(Route* route);
  void forget(Route* route);
  bool knows(const Route* route) const { return sizes_.count(route) != 0; }
  QSizeF sizeOf(const Route* route) const;
  // A page reports its content size; the box follows at once when it rests on that page.
  void report(Route* route, QSizeF size);

  // The running interpolation's size, else the resting route's; the last finite size while
  // neither is known, infinite before any.
  QSizeF value() const;
  // Rests on `route` (ends any interpolation).
  void settle(Route* route);
  // Follows `tween` (read on every frame) until the next settle or interpolation.
  void interpolate(Tween tween);
  bool interpolating() const { return static_cast<bool>(tween_); }
  Route* current() const { return current_; }

  Subscription listen(std::function<void()> listener) { return changed_.listen(std::move(listener)); }

 private:
  void notifyIfChanged(QSizeF old);

  std::map<const Route*, QSizeF> sizes_;
  Route* current_ = nullptr;
  Tween tween_;
  mutable std::optional<QSizeF> last_;
  ChangeNotifier changed_;
};

class NavigatorResizable : public QWidget {
 public:
  explicit NavigatorResizable(QWidget* parent = nullptr);
  ~NavigatorResizable() override;

  Navigator* navigator() const { return navigator_; }
  RouteSizes& routeSizes() { return sizes_; }
  // The largest size the box may take; without bounds, the parent's size (else 400 × 10000).
  void setBounds(std::optional<QSize> bounds);
  QSize bounds() const;
  // The size the box rests on or moves through now (within its bounds), and its height.
  QSizeF currentSize() const;
  double currentHeight() const { return currentSize().height(); }
  QSize sizeHint() const override;
  // The height it takes at a width: the resting page measured at that width (the size it
  // moves through while it moves).
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Measures every page again (normally each page reports by itself).
  void contentChanged();
  // Told whenever the size the box shows changes (every frame while it moves).
  Subscription listenSize(std::function<void()> listener) { return resized_.listen(std::move(listener)); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void gestureChanged();
  Route* uncoveredBy(Route* top, Route* previousTop, bool removedTop, const std::vector<Route*>& leaving) const;
  void measure(Route* route);
  QSizeF contentSizeOf(const Route* route) const;
  QSizeF contentSizeAt(const Route* route, QSize bounds) const;
  void follow();
  void layoutNavigator();

  Navigator* navigator_;
  RouteSizes sizes_;
  std::unique_ptr<Ticker> ticker_;
  std::vector<QPointer<QWidget>> watched_;
  std::vector<Route*> known_;
  Route* dragged_ = nullptr;
  Route* lastTop_ = nullptr;
  Route* pushing_ = nullptr;
  Route* uncovering_ = nullptr;
  std::optional<QSize> bounds_;
  QSizeF shown_;
  ChangeNotifier resized_;
  Lifetime subscriptions_;
};

}  // namespace orvia
