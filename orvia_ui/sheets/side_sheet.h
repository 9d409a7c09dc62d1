#pragma once
// The desktop sheet: a full-height panel that slides in from the right edge over a dimmed
// screen. Its width follows the window (40 %, within 360..560, never wider than the window);
// it opens in 300 ms and closes in 200 ms on the standard decelerate easing; a tap on the scrim
// or Escape is the back action (pop guards may refuse it).
#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/sheets/sheet_navigator.h"

namespace orvia {

class SideSheetViewport;

class ModalSideSheetRoute : public SheetCoverRoute {
 public:
  using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
  ModalSideSheetRoute(ContentBuilder builder, std::optional<QColor> backgroundColor, QColor barrierColor,
                      QString barrierLabel);
  SideSheetViewport* viewport() const { return viewport_; }
  // The part of the barrier the panel hides (for its semantics); answers whether it changed.
  bool didChangeBarrierSemanticsClip(QMarginsF insets);
  QMarginsF clipDetails() const { return clip_; }
  void refresh() override;

  // The panel can be dragged back toward the end edge to close it; it follows the finger
  // over its own width.
  bool supportsDragBack() const override { return true; }
  QPointF dragBackTargetOf(QPointF offset) const override;
  bool dragBackPops(QPointF offset, QPointF velocity) const override;
  void didFollowDragBack(QPointF position) override;
  // What assistive technology hears the route called ("Dialog"; nothing on Apple platforms).
  QString routeLabel() const;

  static double widthFor(double windowWidth);

 protected:
  RouteBox* createBox(QWidget* host) override { return new RouteBox(this, host); }

 private:
  friend class SideSheetViewport;
  double sidePanelWidth() const;
  ContentBuilder content_;
  std::optional<QColor> background_;
  QPointer<SideSheetViewport> viewport_;
  QMarginsF clip_;
};

// The barrier (the dimmed screen, whose tap closes the sheet) holding the panel.
class SideSheetViewport : public QWidget, public AccessibleSource {
 public:
  SideSheetViewport(ModalSideSheetRoute* route, QWidget* parent);
  ~SideSheetViewport() override;
  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }
  // 0 hidden .. 1 shown: eased, linear while a drag back drives it.
  double progress() const;
  double panelWidth() const;
  void place();
  // The page of the route below, cut where the settled panel covers it; none while the panel
  // moves or shows what lies under it.
  QWidget* coveredPage() const { return covered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent*) override { place(); }
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ModalSideSheetRoute* route_;
  QWidget* panel_;
  QPointer<QWidget> content_;
  QPointer<QWidget> covered_;
  void cover(QWidget* page, const QRect& panelInWindow);
};

// Pushes a side sheet on the sheet navigator of `context`.
RouteFuture<QVariant> showModalSideSheet(QWidget* context, ModalSideSheetRoute::ContentBuilder builder,
                                         std::optional<QColor> backgroundColor, QColor barrierColor);

// The kit's localised close text ("Close").
QString sheetCloseText(QWidget* context);

}  // namespace orvia
