#pragma once
// The snapping bottom sheet: `SnapSheetRoute`, a modal route whose presentation slides the sheet
// in and out on a spring, and `SnapSheetViewport`, its page, which owns the sheet model, lays the
// content out at the height the model decides, places the sheet (floating with curved corners
// at low detents, docked at the top), turns the sheet's own drags and wheel steps into model
// operations and taps on the scrim into a dismissal. Stacked on another snap sheet it pushes the
// sheet below back like a card.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/sheets/snap_sheet_model.h"

namespace orvia {

class SnapSheetViewport;

struct SnapSheetOptions {
  std::vector<double> detents{0.5625, 0.9};
  bool fitsContent = false;
  double initialScrollOffset = 0;
  bool initiallyExpanded = false;
  bool resizeContentForKeyboard = false;
};

class SnapSheetRoute : public SheetCoverRoute, public SheetRouteLink {
 public:
  using ContentBuilder = std::function<QWidget*(QWidget* parent, SheetScrollController* controller)>;
  static constexpr Duration kDuration = milliseconds(500);

  SnapSheetRoute(ContentBuilder builder, QColor barrierColor, QString barrierLabel, SnapSheetOptions options = {});
  ~SnapSheetRoute() override;

  const SnapSheetOptions& options() const { return options_; }
  SnapSheetViewport* viewport() const;
  SheetModel* model() const;
  // The barrier colour as shown: lighter over another snap sheet.
  QColor effectiveBarrierColor() const;
  SnapSheetRoute* previousSheet() const { return dynamic_cast<SnapSheetRoute*>(previous()); }
  // The reach of the snap sheet directly above, 0 when none.
  double coverReach() const;
  double releaseVelocity() const { return releaseVelocity_; }

  // SheetRouteLink.
  double presentation() const override { return animation().value(); }
  bool closing() const override { return closing_; }
  void dragPresentation(double value) override;
  void restorePresentation(double velocity) override;
  void closeSheet(double velocity) override;
  Subscription listenPresentation(std::function<void()> listener) override {
    return animation().listen(std::move(listener));
  }

  void refresh() override;

 protected:
  RouteBox* createBox(QWidget* host) override;
  RouteFuture<bool> startPush() override;
  void startPop() override;

 private:
  std::unique_ptr<Simulation> presentationTo(double target, double velocity) const;
  ContentBuilder content_;
  SnapSheetOptions options_;
  double releaseVelocity_ = 0;
  bool closing_ = false;
  QPointer<SnapSheetViewport> viewport_;
  friend class SnapSheetViewport;
};

// The sheet's shape in `r`: its top and bottom corners rounded by `radius`.
QPainterPath sheetShapeOf(QRectF r, SheetRadius radius);

// The sheet's own surface: it paints the sheet's shape and takes drags that no content took.
class SheetShapeClip;

class SnapSheetSurface : public QWidget {
 public:
  SnapSheetSurface(SnapSheetViewport* viewport, QWidget* parent);
  void setRadius(SheetRadius radius);
  const SheetRadius& radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  SnapSheetViewport* viewport_;
  SheetShapeClip* clip_ = nullptr;
  SheetRadius radius_;
  bool pressed_ = false, dragging_ = false;
  QPointF pressAt_, lastAt_;
  VelocityTracker tracker_{PointerKind::mouse};
  std::optional<quint64> lastWheel_;
};

class SnapSheetViewport : public QWidget {
 public:
  SnapSheetViewport(SnapSheetRoute* route, QWidget* parent);
  ~SnapSheetViewport() override;

  SheetModel& model() { return *model_; }
  SnapSheetRoute* route() const { return route_; }
  SnapSheetSurface* surface() const { return surface_; }
  QWidget* content() const { return content_; }
  SheetScrollController* scrollController() const { return controller_.get(); }
  // A new controller coupled to this sheet; its caller owns it.
  std::unique_ptr<SheetScrollController> createScrollController(double initialOffset);

  void relayout();
  void place();
  // The sheet's on-screen rectangle.
  QRectF sheetRect() const { return sheetRect_; }
  // The page of the route below, cut where the arrived sheet covers it; none while the sheet
  // comes in or goes, or while a sheet above moves it back.
  QWidget* coveredPage() const { return covered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double naturalContentHeight(double width) const;

  SnapSheetRoute* route_;
  std::unique_ptr<SheetModel> model_;
  std::unique_ptr<SheetScrollController> controller_;
  SnapSheetSurface* surface_;
  QPointer<QWidget> content_;
  QPointer<QWidget> covered_;
  void coverPage(QWidget* page, const QRegion& hiddenInWindow);
  QRectF sheetRect_;
  bool arrived_ = false;
  bool inLayout_ = false;
  Lifetime subscriptions_;
};

}  // namespace orvia
