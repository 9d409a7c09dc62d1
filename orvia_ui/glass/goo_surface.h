#pragma once
// A goo surface: the `GooPane`s below it are pills whose neighbours in a row melt into one
// outline (`gooOutline`, rebuilt only when the rectangles or blend radii change); a pressed
// pill (its lift) swells the necks beside it. A pane inside an elastic press takes its
// rectangle from where the press paints it and its lift from the press, and the surface
// repaints whenever such a press moves. The outline is drawn as one glass pane whose
// program also receives the pills, or, without a glass look, filled with a colour.

#include <QWidget>

#include <optional>
#include <vector>

#include "orvia_ui/glass/goo_outline.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/press/interaction_states.h"

namespace orvia {

class GooSurface : public QWidget {
 public:
  explicit GooSurface(QWidget* parent = nullptr);

  void setGlass(std::optional<LiquidGlassStyle> glass);
  const std::optional<LiquidGlassStyle>& glass() const { return glass_; }
  void setColor(const Color& color);
  void setShadows(std::vector<GlassShadow> shadows);

  // True below a goo surface.
  static bool of(const QWidget* widget);
  // A background builder for buttons: whatever the states, the content inside a `GooPane`.
  using Background = std::function<QWidget*(const InteractionStates& states, QWidget* content)>;
  static Background buttonBackground();
  static GooSurface* surfaceOf(const QWidget* widget);

  // The items of the last paint in row order, their blend radii and the outline (surface
  // coordinates); how often the outline was rebuilt.
  const std::vector<GooItem>& items() const { return items_; }
  const std::vector<double>& blends() const { return blends_; }
  const QPainterPath& outline() const { return outline_; }
  int outlineBuilds() const { return outlineBuilds_; }
  LiquidGlass* glassPane() const { return pane_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  friend class GooPane;
  void refresh();

  std::optional<LiquidGlassStyle> glass_;
  Color color_;
  std::vector<GlassShadow> shadows_;
  std::optional<QPointF> pointer_;
  LiquidGlass* pane_ = nullptr;
  std::vector<GooItem> items_;
  std::vector<double> blends_;
  std::vector<QRectF> cachedRects_;
  std::vector<double> cachedBlends_;
  QPainterPath outline_;
  int outlineBuilds_ = 0;
};

class GooPane : public QWidget {
 public:
  explicit GooPane(QWidget* parent = nullptr);
  // How far the pill is pressed (0..1) when no elastic press holds it (an owner drives it).
  void setLift(double lift);
  double lift() const { return lift_; }
  // The lift the surface uses: the press of the nearest elastic press above, else `lift()`.
  double effectiveLift() const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void notify();
  double lift_ = 0.0;
  Subscription presses_;  // the elastic presses above, while shown
};

}  // namespace orvia
