#pragma once
// Bar items (app bar actions and leading button, titles, foot bars, the home shell's dock) do
// not slide with their page when a card route moves: each sits in a `BarItemPresence`, which
// lifts it out of the page into the window while its route moves, at the place where it rests
// when the page is at rest, and fades, scales and pulses it there by the route's bar-item
// record. When an arriving item rests exactly where a leaving one rests, it takes over at once
// and, when their glyphs differ, cross-fades the glyph with a short squash-and-stretch pulse.
// Once nothing moves the item goes back into its slot and paints there without any effect.
//
// `BarItemGlyph` marks and paints the glyph of an item; `filledOf` tells the dock whether its
// bar content is to be shown.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"

namespace orvia {

enum class BarItemKind { item, title, foot, held };

// The item's own record from its route's record (none without a card route). `heldValue` is
// the covering animation's value for a held item.
BarItemState barItemNow(BarItemKind kind, const std::optional<BarItemState>& route, double heldValue);
// The squash-and-stretch factors of the 900 ms pulse at controller value v (1, 1 at 0).
QPointF barItemPulseAt(double v);
// The scale of an item at a presence value (items only): 1.2 hidden, 1.0 shown.
double barItemScaleAt(BarItemKind kind, double presence);
// Whether two rests are the same slot: both corners within half a pixel.
bool barItemsShareSlot(const QRectF& a, const QRectF& b);
// The blur of a bar item's glyph at a presence or swap progress in the ultra glass quality:
// sigma 10 when gone, none when fully there.
double barItemGlyphBlurSigma(double progress);
// The widget's rectangle in its window with every paint-only route transform at rest.
QRectF restRectInWindow(const QWidget* widget);

struct BarItemGlyphLook {
  const Glyph* glyph = nullptr;
  double fill = 0;
  double size = 24;
  QColor color;
  // The same glyph object with equal fill, size and colour.
  bool sameAs(const BarItemGlyphLook& other) const {
    return glyph == other.glyph && fill == other.fill && size == other.size && color == other.color;
  }
};

// Whether the dock's bar content is shown.
struct BarItemFilled {
  bool value = true;
  ChangeNotifier changed;
};

class BarItemPresence : public QWidget {
 public:
  BarItemPresence(BarItemKind kind, QWidget* child, QWidget* parent = nullptr);
  ~BarItemPresence() override;

  // The filled flag of the nearest presence above `widget`, or nullptr.
  static BarItemFilled* filledOf(const QWidget* widget);

  BarItemKind kind() const { return kind_; }
  QWidget* child() const { return child_; }
  double presence() const { return presence_->value(); }
  double swap() const { return swap_->value(); }
  double pulse() const { return pulse_->value(); }
  bool swapping() const { return swap_->isAnimating(); }
  bool pulsing() const { return pulse_->isAnimating(); }
  bool lifted() const { return rest_.has_value(); }
  bool filled() const { return filled_.value; }
  std::optional<double> target() const { return target_; }
  const std::optional<BarItemGlyphLook>& outgoing() const { return outgoing_; }
  // The item's record now.
  BarItemState now() const;
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Box;
  friend class BarItemGlyph;
  void dependenciesChanged();
  void handleMotion();
  void settle(double x);
  bool lifts() const;
  void updateLift();
  void applyLift();
  void lift();
  void land();
  void placeLifted();
  void contentSizeChanged();
  void scheduleRemeasure();
  bool blursGlyphs() const;
  void schedulePairing();
  static void runPairing();
  bool arriving() const;
  bool leaving() const;
  bool sharesSlotWith(const BarItemPresence& other) const;
  void takeOver(BarItemPresence& other);
  void handOver();
  void endSwap();
  std::optional<BarItemGlyphLook> glyph() const;
  void applyLook();

  BarItemKind kind_;
  QWidget* child_;
  Box* box_;
  std::unique_ptr<AnimationController> presence_, swap_, pulse_;
  Lifetime watch_;
  Lifetime routeWatch_;
  Subscription heldWatch_;
  Route* heldCover_ = nullptr;
  QPointer<RouteBox> routeBox_;
  CardPageRoute* route_ = nullptr;
  std::optional<double> target_;
  std::optional<QRectF> rest_;
  QSize liftedSize_;
  bool tracking_ = false;
  bool liftPending_ = false;
  bool remeasurePending_ = false;
  std::optional<BarItemGlyphLook> outgoing_;
  BarItemFilled filled_;
  ChangeNotifier swapChanged_;
  ChangeNotifier presenceChanged_;
};

// The glyph of a bar item; it draws the glyph swap while its presence takes over another.
class BarItemGlyph : public QWidget {
 public:
  explicit BarItemGlyph(BarItemGlyphLook look, QWidget* parent = nullptr);
  const BarItemGlyphLook& look() const { return look_; }
  void setLook(BarItemGlyphLook look);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  BarItemPresence* presence() const;
  BarItemGlyphLook look_;
  Subscription swapWatch_;
  Subscription presenceWatch_;
};

}  // namespace orvia
