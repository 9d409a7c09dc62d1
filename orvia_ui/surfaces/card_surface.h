#pragma once
// The box under every pressable surface: lays the child out inside padding, a minimum size and
// a minimum tap target (the visual surface centred in it), paints the fill with its colour
// transition, the hover tint, the press ink or tint, the sparkles and the side, reports
// pointer-downs that no pressable descendant claimed, hover, cursor and button semantics.
// `PressSurface` (orvia_ui/press) owns the animations and feeds every property.
//
// The painting is a pure function (`paintCardSurface`) so it is checked into a QImage; the
// tint of a press is a graphics effect installed only while a tint press shows, so the child
// is tinted along with the surface.

#include <QGraphicsEffect>
#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

class PressSparkles;

// How a press shows.
enum class PressLook { ink, tint, none };

// An animation a box listens to (value 0..1); boxes compare them by identity.
class AnimationValue {
 public:
  virtual ~AnimationValue() = default;
  virtual double value() const = 0;
  virtual Subscription listen(std::function<void()> listener) = 0;
};

// An animation that never moves.
class ConstantAnimation final : public AnimationValue {
 public:
  explicit ConstantAnimation(double value) : value_(value) {}
  double value() const override { return value_; }
  Subscription listen(std::function<void()>) override { return Subscription(); }
  static ConstantAnimation& alwaysZero();
  static ConstantAnimation& alwaysOne();

 private:
  double value_;
};

// Size constraints of a box (logical pixels); max may be infinite.
struct BoxConstraints {
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double minWidth = 0.0;
  double maxWidth = kInfinity;
  double minHeight = 0.0;
  double maxHeight = kInfinity;

  static BoxConstraints tight(QSizeF size) { return {size.width(), size.width(), size.height(), size.height()}; }
  bool operator==(const BoxConstraints&) const = default;
  // These constraints clamped into `outer`.
  BoxConstraints enforce(const BoxConstraints& outer) const;
  BoxConstraints deflate(const QMarginsF& m) const;
  BoxConstraints loosen() const { return {0.0, maxWidth, 0.0, maxHeight}; }
  QSizeF constrain(QSizeF size) const;
};

// Where layout puts the surface and the child inside the box.
struct CardSurfaceLayout {
  QSizeF size;          // the box, tap target included
  QRectF surface;       // the visual surface inside the box
  QPointF childOffset;  // the child's top-left inside the box
  QSizeF childSize;
  bool operator==(const CardSurfaceLayout&) const = default;
};

// Lays the box out under `constraints`; `layoutChild` sizes the child under the constraints it
// is given (absent: no child).
CardSurfaceLayout layoutCardSurface(const BoxConstraints& constraints, const QMarginsF& padding,
                                    const BoxConstraints& minimum, QSizeF tapTarget, bool childFills,
                                    const std::function<QSizeF(const BoxConstraints&)>& layoutChild);

// Everything the surface paints below its child (pure inputs).
struct CardSurfacePaint {
  AppShape shape;
  Color fill;
  Color previousFill;
  BorderSide side = BorderSide::none();
  BorderSide previousSide = BorderSide::none();
  double transition = 1.0;
  double pressed = 0.0;
  bool hovered = false;
  bool interactive = false;
  Color hover;
  Color inkColor;
  PressLook look = PressLook::ink;
  const PressSparkles* sparkles = nullptr;
};

// Fill, hover, ink, sparkles and side of the surface into `surface` (painter coordinates).
void paintCardSurface(QPainter& painter, const QRectF& surface, const CardSurfacePaint& look);
// The fill colour the surface shows (transition, hover, ink applied).
Color cardSurfaceFill(const CardSurfacePaint& look);
// Strokes `side` along `shape` over `rect` (inside, centred or outside by its alignment).
void paintShapeSide(QPainter& painter, const AppShape& shape, const QRectF& rect, const BorderSide& side);
// The press tint on a rendered surface: light → opacity 1 − 0.25p (returned), dark → channels
// moved toward white by 0.2p (applied to `image`, premultiplied, alpha kept; returns 1).
double applyPressTint(QImage& image, Brightness brightness, double pressed);

class CardSurface : public QWidget, public AccessibleSource {
 public:
  explicit CardSurface(QWidget* parent = nullptr);
  ~CardSurface() override;

  // A button: pressable while interactive and given an action; selected when selected.
  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;

  // The content (owned; kept inside the surface rect). Null removes it.
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  // Properties; each setter compares and invalidates only what the value affects.
  void setShape(const AppShape& shape);
  void setFill(const Color& fill);
  void setPreviousFill(const Color& fill);
  void setSide(const BorderSide& side);
  void setPreviousSide(const BorderSide& side);
  void setTransition(AnimationValue* transition);
  void setPressed(AnimationValue* pressed);
  void setHover(const Color& hover);
  void setSparkles(PressSparkles* sparkles);
  void setInkColor(const Color& ink);
  void setLook(PressLook look);
  void setBrightness(Brightness brightness);
  void setPadding(const QMarginsF& padding);
  void setMinimum(const BoxConstraints& minimum);
  void setTapTarget(QSizeF tapTarget);
  void setInteractive(bool interactive);
  void setSelected(bool selected);
  void setChildFills(bool fills);
  void setClipsChild(bool clips);

  // Callbacks, set without other effect.
  std::function<void()> onPress;  // accessibility tap
  std::function<void(QPointF)> onPointerDown;
  std::function<void()> onPointerEnd;
  std::function<void(bool)> onHover;

  const AppShape& shape() const { return shape_; }
  PressLook look() const { return look_; }
  bool interactive() const { return interactive_; }
  bool selected() const { return selected_; }
  bool hovered() const { return hovered_; }
  bool tints() const { return tints_; }
  QRectF surfaceRect() const { return layout_.surface; }
  const CardSurfaceLayout& currentLayout() const { return layout_; }
  CardSurfacePaint paintInputs() const;

  // How often each kind of invalidation was asked for (tests check the setters' economy).
  struct Invalidations {
    int paint = 0;
    int layout = 0;
    int semantics = 0;
    int compositing = 0;
  };
  const Invalidations& invalidations() const { return invalidations_; }

  // Whether a widget takes presses for itself, so a surface around it shows none.
  static bool claimsPress(const QWidget* widget);
  // Whether a pressable descendant lies under `position` (box coordinates).
  bool childClaimsPress(QPointF position) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 public:
  // The mouse region's enter (true) and exit (false).
  void setHovered(bool hovered);

 private:
  void markPaint();
  void markLayout();
  void markSemantics();
  void handlePress();
  void relayout();
  void updateCursor();
  void updateChildClip();
  CardSurfaceLayout computeLayout(QSizeF size, bool tight) const;
  CardSurfaceLayout computeLayoutWithin(const BoxConstraints& constraints) const;

  QPointer<QWidget> child_;
  AppShape shape_;
  Color fill_;
  Color previousFill_;
  BorderSide side_ = BorderSide::none();
  BorderSide previousSide_ = BorderSide::none();
  AnimationValue* transition_ = &ConstantAnimation::alwaysOne();
  AnimationValue* pressed_ = &ConstantAnimation::alwaysZero();
  Color hover_;
  PressSparkles* sparkles_ = nullptr;
  Color inkColor_;
  PressLook look_ = PressLook::ink;
  Brightness brightness_ = Brightness::light;
  QMarginsF padding_;
  BoxConstraints minimum_;
  QSizeF tapTarget_{0, 0};
  bool interactive_ = false;
  bool selected_ = false;
  bool childFills_ = false;
  bool clipsChild_ = false;

  bool hovered_ = false;
  bool tints_ = false;
  CardSurfaceLayout layout_;
  Subscription transitionListening_;
  Subscription pressedListening_;
  Subscription sparklesListening_;
  Invalidations invalidations_;
};

// The press tint as a compositing effect over the surface and its child.
class PressTintEffect : public QGraphicsEffect {
 public:
  explicit PressTintEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
  void setTint(Brightness brightness, double pressed);

 protected:
  void draw(QPainter* painter) override;

 private:
  Brightness brightness_ = Brightness::light;
  double pressed_ = 0.0;
};

}  // namespace orvia
