#pragma once
// The floating navigation dock: a pill-shaped bar of destination slots (a glyph over a short
// label) with a lens that marks the selected slot. A tap, or a press that slides along the
// bar, carries the lens to a slot; the release commits the choice and reports it. Everything
// moves on springs: the lens travels, lifts while pressed, stretches with speed and squashes
// while braking; the bar swells under the finger, stretches past its ends, and a hover
// highlight follows a mouse. The dock never changes its selection itself: the caller passes
// the reported index back with `setSelectedIndex`.
//
// Glass: the bar and the lifted lens are painted through a `DockGlass` seam. Unless an owner
// gives one, the dock follows the nearest `LiquidGlassScope`: real glass panes while it is
// enabled, else a solid pill with the dock shadows.
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/dock/dock_geometry.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/spring_motion.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class RovingFocusGroup;

struct NavigationDockDestination {
  const Glyph* glyph = nullptr;
  QString label;
  // What the slot is known by across changes of its label (none: the label).
  QString id;
  QString key() const { return id.isEmpty() ? label : id; }
};

// The glass pieces of the dock, drawn by whoever provides glass panes.
struct DockGlass {
  // The bar pane; `glowOrigin`, `glowRadius` and `glowStrength` describe the press glow.
  std::function<void(QPainter&, const QPainterPath& pane, QPointF glowOrigin, double glowRadius, double glowStrength)>
      paintBar;
  // The lifted lens pane over the slots with its shadow, its look and shadow scaled by `lift`.
  std::function<void(QPainter&, const QPainterPath& pane, double lift)> paintLens;
};

struct DockShadow {
  QPointF offset;
  double blur = 0;
  Color color;
};
// Two shadows in the scheme's shadow colour; three times as strong in a dark scheme.
std::vector<DockShadow> dockShadows(const ColorScheme& scheme);
// The lifted glass lens's shadow.
DockShadow dockLensShadow(const ColorScheme& scheme, double lift);

class NavigationDock : public QWidget {
 public:
  NavigationDock(std::vector<NavigationDockDestination> destinations, int selectedIndex, QWidget* parent = nullptr);
  ~NavigationDock() override;

  static double heightOf(double textScale) { return dockHeightOf(textScale); }
  static double insetOf(double textScale, double viewBottomPadding) { return dockInsetOf(textScale, viewBottomPadding); }

  // New destinations in place: slots keep their stand-ins (and the keyboard) by id.
  void setDestinations(std::vector<NavigationDockDestination> destinations);
  const std::vector<NavigationDockDestination>& destinations() const { return destinations_; }
  // The stand-in of the slot with `key` (its id, else its label); none when absent.
  QWidget* slotOf(const QString& key) const;
  void setSelectedIndex(int index);
  int selectedIndex() const { return selectedIndex_; }
  void setOnDestinationSelected(std::function<void(int)> onSelected) { onSelected_ = std::move(onSelected); }
  void setBottomPadding(double padding);
  void setTextScale(double scale);
  // An owner's glass (or none) in place of the scope's.
  void setGlass(std::optional<DockGlass> glass);
  bool showsGlass() const { return glass_.has_value(); }
  // Bar content shown (false: kept, but not painted and not hit).
  void setFilled(bool filled);
  bool filled() const { return filled_; }

  // Keyboard and accessibility activation: always reports the slot.
  void activate(int index);
  // The slots' stand-ins as one Tab stop (arrows, Home and End between them).
  RovingFocusGroup* focusGroup() const { return focusGroup_; }
  // One pointer event in dock coordinates (mouse events arrive here; tests feed touch).
  void handlePointerEvent(const PointerEvent& event);

  int count() const { return static_cast<int>(destinations_.size()); }
  QRectF barRect() const;      // the bar at rest, in dock coordinates
  QRectF rowRect() const;      // the row between the side margins
  DockLayout layout() const;   // of the bar at rest
  double labelScale() const;
  bool truncated(int index) const;
  // Whether the full label of a truncated slot shows as a tooltip (after a long press on it).
  bool labelTooltipShown(int index) const;
  // Whether a slot shows the keyboard focus highlight (the kit's ring rule).
  bool slotRingShown(int index) const;
  QRectF lensRect() const;     // in bar-content coordinates (start-based)
  std::optional<int> pointed() const { return pointed_; }
  bool dragging() const { return dragging_; }
  double lens() const { return lens_->value(); }
  double lensDestination() const { return lens_->destination(); }
  double lift() const { return lift_->value(); }
  double jelly() const { return jelly_->value(); }
  double swell() const { return swell_->value(); }
  double stretch() const { return stretch_->value(); }
  double hoverShow() const { return hoverShow_->value(); }
  double hoverPosition() const { return hover_->value(); }
  double parallax(int index) const { return parallax_.at(static_cast<std::size_t>(index))->value(); }
  double glow() const { return glow_->value(); }
  bool isMoving() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Slot;
  bool rtl() const { return layoutDirection() == Qt::RightToLeft; }
  double barWidthNow() const;
  QPointF toBar(QPointF dockPoint) const;
  bool takesPress(QPointF dockPoint) const;
  double positionAt(QPointF barLocal) const;
  double lensRest() const;
  void press(QPointF barLocal);
  void slide(QPointF barLocal);
  void fling(double velocity);
  void release(bool commit);
  void endPointer(bool up, Duration time, QPointF position);
  void showHover();
  void handleHover(QPointF dockPoint);
  void handleExit();
  void settleSwell(const SpringDescription& spring);
  void leanLens();
  void leanContent();
  void syncParallax();
  void wobble();
  void dropLift();
  void retarget(SpringMotion& spring, const SpringDescription& description, double target);
  void followGlassScope();
  void showLabelTooltip(int index);
  void updateMask();
  void placeSlots();
  void paintSlot(QPainter& p, int index, const QRectF& slot, const QColor& color, double scale, double fill,
                 std::optional<QPointF> pivot = std::nullopt) const;

  std::vector<NavigationDockDestination> destinations_;
  int selectedIndex_;
  std::function<void(int)> onSelected_;
  double bottomPadding_ = 0;
  double textScale_ = 1.0;
  std::optional<DockGlass> glass_;
  bool glassGiven_ = false;
  Subscription glassScopeWatch_;
  bool filled_ = true;

  std::unique_ptr<SpringMotion> lens_, lift_, jelly_, hover_, hoverShow_, swell_, stretch_, glow_, glowSpread_;
  std::vector<std::unique_ptr<SpringMotion>> parallax_;
  Lifetime springWatch_;
  std::vector<Subscription> parallaxWatch_;
  std::optional<double> hoverAt_;
  QPointF pointerPosition_;
  std::optional<QPointF> hoverPosition_;
  std::optional<int> pointer_;
  std::optional<int> pointed_;
  double pressX_ = 0;
  bool dragging_ = false;
  bool released_ = false;
  bool lifted_ = false;
  std::optional<VelocityTracker> velocity_;
  std::vector<Slot*> slots_;
  std::unique_ptr<FrameDelay> longPress_;
  std::unique_ptr<FrameDelay> tooltipHide_;
  Subscription filledWatch_;
  RovingFocusGroup* focusGroup_ = nullptr;
};

}  // namespace orvia
