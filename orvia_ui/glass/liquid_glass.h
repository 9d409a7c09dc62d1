#pragma once
// Liquid glass on the widget tree. `LiquidGlassScope` switches glass on for a subtree and sets
// its quality; `LiquidGlassHost` is the area whose painted content is the backdrop of the panes
// inside it; `LiquidGlass` draws one pane behind its children; `LiquidGlassGroup` makes panes
// ignore each other; `LiquidGlassFade` and `LiquidGlassVeil` fade glass and lay a colour over it.
//
// The backdrop is never read back from the screen. Before a pane paints, the outermost enabled
// host replays what lies behind it (the widgets painted before the pane, with every pane
// suspended) into an image at the capture's resolution, downsamples and blurs it on the CPU,
// and keeps it until a content generation or the pane's geometry or look changes. Paints of
// widgets behind a pane's reach advance the content generation (the host watches its subtree).

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/glass/glass_frost.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/glass/glass_uniforms.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/lifetime.h"

namespace orvia {

struct LiquidGlassSettings {
  bool enabled = false;
  LiquidGlassQuality quality = LiquidGlassQuality::ultra;
  bool operator==(const LiquidGlassSettings&) const = default;
};

class LiquidGlassScope {
 public:
  static void provide(QWidget* host, bool enabled, LiquidGlassQuality quality);
  // False without a scope.
  static bool of(const QWidget* widget);
  // `ultra` without a scope.
  static LiquidGlassQuality qualityOf(const QWidget* widget);
};

struct LiquidGlassGroupTag {
  const void* tag = nullptr;
  bool operator==(const LiquidGlassGroupTag&) const = default;
};
class LiquidGlassGroup {
 public:
  // The kit's shared tag when none is given.
  static void provide(QWidget* host, const void* tag = nullptr);
  static const void* of(const QWidget* widget);
  static const void* sharedTag();
};

// Process-wide: the capture generation advances at every capture pass and whenever a host
// releases its captures; panes show a capture only of the current generation.
int glassCaptureGeneration();
int glassSuspensionDepth();

class LiquidGlass;
class LiquidGlassVeil;

// The capture of one pane: blurred backdrop images and where the pane lies in them.
struct GlassCapture {
  int generation = -1;
  QImage blurred;         // main capture, blurred, before the colour matrix (the program's sampler)
  QImage frosted;         // the same through the saturation and brightness matrix
  QImage hazeFrosted;     // the hazy capture, when the look has one
  QRectF region, hazeRegion;  // in host coordinates
  GlassPlacement placement;
  std::optional<GlassPlacement> hazePlacement;
  // Even veils found directly behind the pane: handed over as colours, read when painting.
  std::vector<QPointer<QWidget>> evenVeils;
  bool veilPainted = false;   // a veil was drawn into the capture (its colour is baked in)
  Color currentVeil() const;
  // What the capture was made for.
  int contentGeneration = -1;
  QRectF device;
  LiquidGlassStyle style;
  double devicePixelRatio = 0;
  LiquidGlassQuality quality = LiquidGlassQuality::ultra;
  std::optional<QRectF> hold;
};

class LiquidGlassHost : public QWidget {
 public:
  explicit LiquidGlassHost(QWidget* parent = nullptr);
  ~LiquidGlassHost() override;

  void setGlassEnabled(bool enabled);
  bool glassEnabled() const { return enabled_; }

  // Content behind panes changed without a paint reaching the host's watch (rarely needed).
  void markContentChanged();
  int contentGeneration() const { return contentGeneration_; }
  // How many backdrop captures were made (each pane capture counts one; its haze with it).
  int captureCount() const { return captureCount_; }

  // The outermost enabled host above `widget`, or none.
  static LiquidGlassHost* hostOf(const QWidget* widget);
  // The capture for `pane`, made now when anything it depends on changed; none when the pane
  // cannot be placed (outside the host, empty).
  const GlassCapture* captureFor(LiquidGlass* pane, double devicePixelRatio);
  // An even veil changed colour: panes repaint with it, no capture is needed unless a veil
  // was baked into a capture.
  void veilChanged(LiquidGlassVeil* veil);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  friend class LiquidGlass;
  void watchTree(QObject* object);
  void release();
  bool captureInto(LiquidGlass* pane, const GlassPlacement& place, double devicePixelRatio, QImage& blurred);
  void replayBehind(QPainter& painter, QWidget* node, const LiquidGlass* target, const QRect& area, bool& reached,
                    GlassCapture& out);
  void flushVeil(QPainter& painter, const QRect& area, GlassCapture& out);

  bool enabled_ = true;
  int contentGeneration_ = 0;
  int captureCount_ = 0;
  bool capturing_ = false;
  int releasedAt_ = -1;
  std::vector<QPointer<QWidget>> lastVeils_;
  bool lastVeilPainted_ = false;
  std::vector<QPointer<LiquidGlass>> panes_;
  std::vector<QPointer<LiquidGlassVeil>> veils_;
};

class LiquidGlass : public QWidget {
 public:
  explicit LiquidGlass(QWidget* parent = nullptr);
  ~LiquidGlass() override;

  void setGlassStyle(const LiquidGlassStyle& style);
  const LiquidGlassStyle& glassStyle() const { return style_; }
  // Without radii or clipper the pane is a pill.
  void setBorderRadius(std::optional<shapes::CornerRadii> radii);
  void setClipper(std::function<QPainterPath(const QSizeF&)> clipper);
  void setShadows(std::vector<GlassShadow> shadows);
  void setRim(std::optional<LiquidGlassRim> rim);
  void setSteadyFrost(bool steady);
  // With a hold the backdrop is captured for the whole hold rectangle; `holdFrost` caps its blur.
  void setHold(std::optional<QRectF> hold, std::optional<double> holdFrost = std::nullopt);
  // Animates the press (120 ms in, 360 ms out, ease-out, through the motion switch).
  void setPressed(bool pressed);
  void setGlow(std::optional<LiquidGlassGlow> glow);
  // The current press (0..1) and whether it is being released.
  double press() const;
  bool fading() const { return !pressed_; }
  void setPressValue(double press);  // for owners that drive the press themselves

  // What the pane paints with (after clamping): for tests and the program path.
  // The glass lies in the contents rectangle; the margins around it leave room for shadows.
  QRectF paneRect() const { return QRectF(contentsRect()); }
  shapes::CornerRadii resolvedRadii() const;
  LiquidGlassGlow resolvedGlow() const;
  GlassPaneGeometry paneGeometry() const;
  std::optional<QPointF> pointerPosition() const { return pointer_; }
  // How the last paint drew the glass.
  enum class Drawn { nothing, plainFrost, frostOverCapture, program };
  Drawn lastDrawn() const { return lastDrawn_; }

  // Runs `action` with every pane suspended (they paint nothing), also when it throws.
  template <typename F>
  static auto withoutPanes(F&& action) {
    struct Depth {
      Depth() { raiseSuspension(); }
      ~Depth() { lowerSuspension(); }
    } depth;
    return action();
  }

  // A goo surface (or another owner) gives the pane its outline and goo values.
  void setGooShape(std::optional<LiquidGlassGoo> goo);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static void raiseSuspension();
  void markSelfDirty();
  static void lowerSuspension();
  void paintShadows(QPainter& painter, const QPainterPath& shape, double devicePixelRatio);
  void paintComposedFrost(QPainter& painter, const GlassCapture& capture, const GlassFrostPane& frost,
                          const QPainterPath& shape, double devicePixelRatio);

  LiquidGlassStyle style_ = LiquidGlassStyle::neutral();
  std::optional<shapes::CornerRadii> radii_;
  std::function<QPainterPath(const QSizeF&)> clipper_;
  std::optional<QPainterPath> outline_;
  QSizeF outlineSize_;
  std::vector<double> profile_ = std::vector<double>(64, 0.0);
  std::optional<LiquidGlassGoo> goo_;
  std::vector<GlassShadow> shadows_;
  std::optional<LiquidGlassRim> rim_;
  bool steadyFrost_ = false;
  std::optional<QRectF> hold_;
  std::optional<double> holdFrost_;
  bool selfDirty_ = false;
  bool pressed_ = false;
  std::optional<LiquidGlassGlow> glow_;
  std::unique_ptr<AnimationController> pressController_;
  double pressValue_ = 0.0;
  std::optional<QPointF> pointer_;
  GlassCapture capture_;
  // The frost over the capture with veil and tint laid over, and the strokes, kept between
  // frames: a still pane only blits them.
  QImage composed_;
  int composedGeneration_ = -1;
  Color composedVeil_;
  QImage strokes_;
  QString strokesKey_;
  Drawn lastDrawn_ = Drawn::nothing;
  Lifetime lifetime_;
  friend class LiquidGlassHost;
};

class LiquidGlassFade : public QWidget {
 public:
  explicit LiquidGlassFade(QWidget* parent = nullptr);
  void setOpacity(double opacity);
  int alpha() const { return alpha_; }
  bool contentVisible() const { return alpha_ != 0; }

 protected:
  void paintEvent(QPaintEvent*) override {}

 private:
  int alpha_ = 255;
};

class LiquidGlassVeil : public QWidget {
 public:
  explicit LiquidGlassVeil(QWidget* parent = nullptr);
  void setColor(std::optional<Color> color);
  std::optional<Color> color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class LiquidGlassHost;
  std::optional<Color> color_;
  bool selfDirty_ = false;  // repainting for its own colour: what lies under it did not change
};

}  // namespace orvia
