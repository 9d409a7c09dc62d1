#pragma once
// The card page route: the page slides in from the end edge as a card on the push spring and
// throws a soft shadow on the page below, which slides a little the other way and darkens.
// A moving page is painted from a raster snapshot of its content while the live page
// stays hidden; presses during the motion land where the card is painted.
#include <QColor>
#include <QRectF>
#include <functional>
#include <optional>

#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {

class WidgetThemeContext;

// Period 300 ms, no bounce (critically damped).
const SpringDescription& cardPushSpring();
inline constexpr double kCardSettleSpeed = 9.0;
inline constexpr double kCardParallax = 0.3;
Tolerance cardSettleTolerance();

// The first whole millisecond at which a spring from 0 to 1 started at `velocity` is within
// 0.001 of its end and slower than 0.01 (only damped springs may be given).
int settlingTimeOf(const SpringDescription& spring, double velocity);

// The card shrink of a receding page: 34.667 px of its width, never below 0.8 of its size.
double recededShrinkOf(QSizeF size);
QRectF recededRect(QRectF rect, QSizeF size, double t);
QRectF unrecededRect(QRectF rect, QSizeF size, double t);

// The horizontal card offset, snapped to device pixels (half away from zero).
double cardOffset(double width, double animation, double overdrag, double covered, bool recedes,
                  double devicePixelRatio, bool rightToLeft);

// Runs `measure` with the card transforms switched off (nested calls keep them off).
bool measuringAtRest();
void measureAtRest(const std::function<void()>& measure);

// What a card route tells the bar items of its page (title, bar buttons, foot bar): whether
// they belong on screen, move, are lifted above a receding page, or follow a fraction.
struct BarItemState {
  bool lifted = false;
  bool moving = false;
  bool shown = true;
  std::optional<double> tracking;
  bool operator==(const BarItemState&) const = default;
};
// Whether an animation counts as arrived: moving forward past 0, completed, or at exactly 1.
bool hasCome(AnimationStatus status, double value);

struct CardColors {
  QColor surface = QColor(0xFF, 0xFF, 0xFF);
  QColor backdrop = QColor(0xF2, 0xF2, 0xF2);
  bool shadow = true;
  bool operator==(const CardColors&) const = default;
};
// The colours a card takes from a scheme: the page surface on the card, the lowest container
// beside a moving card, and a shadow only on light schemes.
CardColors cardColorsOf(const ColorScheme& scheme);

// The rounded corners of the display the view reports (most desktops report none). The view's
// frame publishes them; cards take them as their corner radius while they move.
struct DisplayCorners {
  shapes::CornerRadii radii;
  bool operator==(const DisplayCorners&) const = default;
  static void provide(QWidget* host, shapes::CornerRadii radii);
};
shapes::CornerRadii displayRadiusOf(const QWidget* widget);

class CardPageRoute : public Route {
 public:
  // Without colours the card follows the theme above its navigator.
  explicit CardPageRoute(Builder builder, std::optional<CardColors> colors = std::nullopt);
  ~CardPageRoute() override;
  bool isCardRoute() const override { return true; }
  // Whether the page below recedes (shrinks) under this one instead of sliding.
  virtual bool recedesPrevious() const { return false; }
  bool receding() const { return receding_; }
  double coveringOverdrag() const;
  CardColors colors() const;
  // What a settled page stands on: the page surface (transparent for pages that show what lies
  // below them).
  virtual QColor settledFill() const { return colors().surface; }
  virtual shapes::CornerRadii cornerRadius() const;
  // Whether the page is painted from a snapshot now.
  bool snapshotAllowed() const;
  // Where the moving card hides what lies below it (box coordinates): the card's rectangle
  // without its leading rounded corners; none while it rests.
  std::optional<QRectF> opaqueCardRect() const;

  RouteFuture<bool> settleTo(double target, std::optional<double> velocity = {});

  const BarItemState& barItems() const { return barItems_; }
  Subscription listenBarItems(std::function<void()> listener) { return barItemListeners_.listen(std::move(listener)); }
  // A route with a motion of its own (the zoom container) replaces the state while it runs.
  virtual BarItemState computeBarItems() const;
  BarItemState updateBarItems();
  // Asked of the route above while this one recedes under it; card routes answer none.
  virtual std::optional<double> barItemsUncovering() const { return std::nullopt; }
  void didChangeNext(Route* next) override;
  void refresh() override;

 protected:
  CardPageRoute(Builder builder, std::optional<CardColors> colors, Duration duration);
  RouteBox* createBox(QWidget* host) override;
  // Every card page sits in its own glass host, so glass on the page sees the page.
  QWidget* createPageHolder(QWidget* stage) override;
  RouteFuture<bool> startPush() override { return settleTo(1.0); }
  void startPop() override;

 private:
  std::optional<CardColors> colors_;
  mutable std::unique_ptr<WidgetThemeContext> theme_;
  mutable std::optional<CardColors> themed_;
  bool receding_ = false;
  BarItemState barItems_;
  ChangeNotifier barItemListeners_;
};

// The first page of a tab navigator: it shows and leaves without a motion of its own, and moves
// like a card only under a card page pushed over it.
class RootPageRoute : public CardPageRoute {
 public:
  explicit RootPageRoute(Builder builder, std::optional<CardColors> colors = std::nullopt);
  bool supportsDragBack() const override { return false; }
  QColor settledFill() const override { return Qt::transparent; }
  bool defersPush() const override { return false; }

 protected:
  RouteFuture<bool> startPush() override;
  void startPop() override { animation().setValue(0.0); }
};

}  // namespace orvia
