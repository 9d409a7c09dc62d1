#pragma once
// A closed view (typically a list row) that opens into a full page. With `push` the page
// arrives as an ordinary card page; with `zoom` the row's rectangle grows into the page while
// the row's content cross-fades into the page's, the corners square off and a soft shadow
// grows under the moving frame. While the page is open the row's live widget (with its state)
// moves into the transition and the list keeps an empty place of its size; closing shrinks the
// page back into the row's current place. A zoomed page can be dragged away: it follows the
// finger, shrinks toward it, and when released far enough flies back into the row.
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/containers/container_transform.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/runtime/gestures.h"

namespace orvia {

enum class OpenContainerTransition { push, zoom };

class ContainerRoute;

class OpenContainer : public QWidget {
 public:
  using ClosedBuilder = std::function<QWidget*(QWidget* parent, std::function<void()> open)>;
  using OpenBuilder = std::function<QWidget*(QWidget* parent, std::function<void(QVariant)> close)>;

  OpenContainer(ClosedBuilder closedBuilder, OpenBuilder openBuilder,
                OpenContainerTransition transition = OpenContainerTransition::zoom, QWidget* parent = nullptr);
  ~OpenContainer() override;

  void setClosedRadius(double radius) { closedRadius_ = radius; }
  double closedRadius() const { return closedRadius_; }
  void setOnResult(std::function<void(const QVariant&)> onResult) { onResult_ = std::move(onResult); }
  // Without colours of its own the page takes the theme's above the navigator.
  void setPageColors(CardColors colors) { colors_ = colors; }

  // Pushes the page on the nearest navigator.
  void open();
  // The push transition for a closed view that is its own container (a list row): the page
  // arrives as a card page on the navigator nearest `context`, as `open()` pushes it.
  static RouteFuture<QVariant> pushPage(QWidget* context, OpenBuilder build, std::optional<CardColors> colors = {});
  // The closed view; while the page is open it lives in the route.
  QWidget* closedView() const { return closed_; }
  // The row shows an empty place while its view is in the route.
  bool holdsPlaceholder() const { return closed_ && closed_->parentWidget() != this; }
  ContainerRoute* route() const { return route_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class ContainerRoute;
  void takeBack();

  OpenBuilder openBuilder_;
  OpenContainerTransition transition_;
  double closedRadius_ = 0;
  std::function<void(const QVariant&)> onResult_;
  std::optional<CardColors> colors_;
  QPointer<QWidget> closed_;
  ContainerRoute* route_ = nullptr;
};

// The zoom route: a card route whose page is painted by the container transform. Its drag
// away is the routes' drag back, locked to the end direction or down, with its own hooks.
class ContainerRoute : public CardPageRoute {
 public:
  ContainerRoute(OpenContainer* container, OpenContainer::OpenBuilder openBuilder, std::optional<CardColors> colors);
  ~ContainerRoute() override;

  bool recedesPrevious() const override { return recedes_; }
  RouteFuture<bool> didPush() override;
  bool didPop(const QVariant& result) override;

  // Read by the box and by tests.
  std::optional<QRectF> closedRect() const { return closedRect_; }
  QRectF closedRectIn(QSizeF size) const;
  QRectF closedRectAt(QSizeF size, double progress) const;
  double closedRadius() const;
  bool closedInRoute() const { return closedInRoute_; }
  std::optional<ZoomFrame> frame() const;
  double openOpacity() const;
  double closedOpacity() const;
  bool dragging() const { return dragBackActive(); }
  bool dismissing() const { return dismiss_ != nullptr; }
  QPointF dragOffset() const { return dragOffset_; }
  DragAxis dragAxis() const { return dragBackAxis() == Qt::Vertical ? DragAxis::vertical : DragAxis::horizontal; }

  bool dragBackLocksAxis() const override { return true; }
  double dragBackSlopOf(PointerKind kind) const override {
    (void)kind;
    return 10;
  }
  QPointF dragBackTargetOf(QPointF offset) const override;
  SpringDescription dragBackFollowSpring(bool first) const override;
  void didStartDragBack() override;
  void didFollowDragBack(QPointF position) override;
  void didEndDragBack() override;
  bool dragBackPops(QPointF offset, QPointF velocity) const override;
  RouteFuture<bool> settleDragBack(bool pops, QPointF velocity) override;

  // While the page follows a drag the bar items are lifted and track the drag; the route below
  // uncovers its own as the page shrinks away.
  BarItemState computeBarItems() const override;
  std::optional<double> barItemsUncovering() const override;

 protected:
  RouteBox* createBox(QWidget* host) override;
  RouteFuture<bool> startPush() override;
  void startPop() override;

 private:
  friend class OpenContainer;
  class Box;
  void takeMeasurements();
  void returnClosedChild();
  void dismissFromDrag();
  // The page follows the drag: held by the pointer and not yet flying back into its row.
  bool followsDrag() const { return dragBackHeld() && !dismiss_; }
  double dragProgress() const;
  // Tells this route's and the source route's bar items that the open state changed.
  void updateOpenState();
  void cutOpening();
  bool rightToLeft() const;

  QPointer<OpenContainer> container_;
  OpenContainer::OpenBuilder openBuilder_;
  Route* sourceRoute_ = nullptr;
  bool recedes_ = false;
  std::optional<QRectF> closedRect_;
  bool closedInRoute_ = false;
  // The closing frame continues from the opening one when a close cuts an opening short.
  struct Cut {
    double progress;
    ZoomFrame closing, opening;
  };
  std::optional<Cut> cut_;
  // Where the drag back's follower has the page.
  QPointF dragOffset_;
  // Shared with the animation's simulation: the last frame of the chase is still drawn after
  // the animation has let its simulation go.
  std::shared_ptr<ContainerDragDismiss> dismiss_;
  Lifetime watch_;
};

}  // namespace orvia
