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
#include <variant>
#include <vector>

#include "orvia_ui/glass/glass_frost.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/glass/glass_uniforms.h"
#include "orvia_ui/press/interaction_states.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"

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
class LiquidGlassPane;
class LiquidGlassVeil;

using LiquidGlassShape = std::variant<LiquidGlassCorners, LiquidGlassOutline, LiquidGlassGoo>;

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
  // Panes whose glass was drawn into this capture, with the look they had: a capture that
  // shows another pane's glass is stale once that pane draws differently.
  std::vector<std::pair<const LiquidGlassPane*, int>> beneath;
  bool stale = false;
};

class LiquidGlassHost : public QWidget {
 public:
  explicit LiquidGlassHost(QWidget* parent = nullptr);
  ~LiquidGlassHost() override;

  void setGlassEnabled(bool enabled);
  bool glassEnabled() const { return enabled_; }

  int contentGeneration() const { return contentGeneration_; }
  // How many backdrop captures were made (each pane capture counts one; its haze with it).
  int captureCount() const { return captureCount_; }

  // The outermost enabled host above `widget`, or none.
  static LiquidGlassHost* hostOf(const QWidget* widget);
  // The capture for `pane`, made now when anything it depends on changed; none when the pane
  // cannot be placed (outside the host, empty).
  const GlassCapture* captureFor(LiquidGlassPane* pane, double devicePixelRatio);
  // An even veil changed colour: panes repaint with it, no capture is needed unless a veil
  // was baked into a capture.
  void veilChanged(LiquidGlassVeil* veil);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  friend class LiquidGlass;
  friend class LiquidGlassPane;
  void watchTree(QObject* object);
  void release();
  void forgetPane(LiquidGlassPane* pane);
  void paneRedrawn(const LiquidGlassPane* pane);
  bool ownsPanes(const QWidget* widget) const;
  bool beneathCurrent(const GlassCapture& capture) const;
  bool captureInto(LiquidGlassPane* pane, const GlassPlacement& place, double devicePixelRatio, QImage& blurred);
  void replayBehind(QPainter& painter, QWidget* node, const LiquidGlassPane* target, const QRect& area, double texels,
                    bool& reached, GlassCapture& out);
  void flushVeil(QPainter& painter, const QRect& area, GlassCapture& out);

  bool enabled_ = true;
  int contentGeneration_ = 0;
  int captureCount_ = 0;
  bool capturing_ = false;
  int releasedAt_ = -1;
  std::vector<QPointer<QWidget>> lastVeils_;
  bool lastVeilPainted_ = false;
  std::vector<LiquidGlassPane*> panes_;  // in the order they first painted
  std::vector<QPointer<LiquidGlassVeil>> veils_;
};

// What a pane is painted with besides its rectangle, shape and look.
struct LiquidGlassPaneOptions {
  std::vector<GlassShadow> shadows;
  const void* group = nullptr;
  std::optional<QRectF> hold;  // in the owner's coordinates
  std::optional<double> holdFrost;
  bool steadyFrost = false;
  std::optional<LiquidGlassRim> rim;
  LiquidGlassGlow glow;  // no glow by default
  // The pane carries text in the scheme's on-surface colour (menus): under a neutral tint the
  // frost keeps that text legible over any backdrop (`keepTextContrast`).
  bool legibleText = false;
};

// The painter of one glass pane, owned by the widget that paints it (a `LiquidGlass`, a goo
// surface, the dock's bar and lens). It keeps the pane's capture and composites between frames.
class LiquidGlassPane {
 public:
  using Options = LiquidGlassPaneOptions;
  enum class Drawn { nothing, plainFrost, frostOverCapture, program };

  explicit LiquidGlassPane(QWidget* owner);
  ~LiquidGlassPane();
  LiquidGlassPane(const LiquidGlassPane&) = delete;
  LiquidGlassPane& operator=(const LiquidGlassPane&) = delete;

  // Paints the pane at `rect` (owner coordinates) with the painter set up for the owner.
  void paint(QPainter& painter, const QRectF& rect, const LiquidGlassShape& shape, const LiquidGlassStyle& style,
             const Options& options = {});
  // Drops the capture and everything kept for drawing; the next paint starts afresh.
  void clear();
  // Forgets the program's callback and clears (the owner is going away).
  void dispose();

  QWidget* owner() const { return owner_; }
  bool holdsCapture() const { return capture_.generation >= 0; }
  const GlassCapture& capture() const { return capture_; }
  Drawn lastDrawn() const { return lastDrawn_; }
  const std::vector<double>& profile() const { return profile_; }
  int profileComputations() const { return profileComputations_; }
  // Bumped whenever what the pane draws changes.
  int drawnStamp() const { return drawnStamp_; }
  const void* group() const { return options_.group; }
  QRectF rect() const { return rect_; }
  LiquidGlassGlow glow() const { return options_.glow; }

 private:
  friend class LiquidGlassHost;
  void paintShadows(QPainter& painter, const QPainterPath& shape, const shapes::CornerRadii& radii, double dpr);
  void paintComposedFrost(QPainter& painter, const GlassCapture& capture, const GlassFrostPane& frost,
                          const QPainterPath& shape, double dpr);
  void drawGlass(QPainter& painter, const GlassCapture& capture, const GlassFrostPane& frost, const QPainterPath& shape,
                 const std::optional<QPainterPath>& outline, double dpr);
  void paintGlow(QPainter& painter, const QPainterPath& shape, const std::optional<shapes::CornerRadii>& radii);
  bool captureIsCurrent() const;
  void noteDrawn(const QPointF& hostOffset);

  QWidget* owner_;
  QPointer<LiquidGlassHost> host_;
  QRectF rect_;
  LiquidGlassShape shape_;
  LiquidGlassStyle style_ = LiquidGlassStyle::neutral();
  Options options_;
  QPainterPath profiledPath_;
  bool profiled_ = false;
  std::vector<double> profile_ = std::vector<double>(64, 0.0);
  int profileComputations_ = 0;
  GlassCapture capture_;
  QImage composed_;
  int composedGeneration_ = -1;
  Color composedVeil_;
  bool composedLegible_ = false;
  QImage strokes_;
  QString strokesKey_;
  QImage programmed_;
  Drawn lastDrawn_ = Drawn::nothing;
  // What the pane last drew (its capture, place and look) and a stamp bumped when it changes.
  struct Signature {
    int generation = -1;
    QRectF device;
    LiquidGlassStyle style;
    LiquidGlassGlow glow;
    QPainterPath shape;
    bool operator==(const Signature&) const = default;
  };
  Signature signature_;
  int drawnStamp_ = 0;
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
  using Drawn = LiquidGlassPane::Drawn;
  Drawn lastDrawn() const { return pane_.lastDrawn(); }
  LiquidGlassPane& pane() { return pane_; }

  // Runs `action` with every pane suspended (they paint nothing), also when it throws.
  template <typename F>
  static auto withoutPanes(F&& action) {
    struct Depth {
      Depth() { raiseSuspension(); }
      ~Depth() { lowerSuspension(); }
    } depth;
    return action();
  }

  // A background builder for buttons: for the button's states and content, a pane with the
  // resolver's look, no shadows, pressed exactly while the states hold `pressed`, and the
  // content as its child.
  using Background = std::function<LiquidGlass*(const InteractionStates& states, QWidget* content)>;
  static Background buttonBackground(std::function<LiquidGlassStyle(const InteractionStates&)> resolver);

  // A goo surface (or another owner) gives the pane its outline and goo values.
  void setGooShape(std::optional<LiquidGlassGoo> goo);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  static void raiseSuspension();
  void markSelfDirty();
  static void lowerSuspension();

  LiquidGlassStyle style_ = LiquidGlassStyle::neutral();
  std::optional<shapes::CornerRadii> radii_;
  std::function<QPainterPath(const QSizeF&)> clipper_;
  std::optional<QPainterPath> outline_;
  QSizeF outlineSize_;
  std::optional<LiquidGlassGoo> goo_;
  std::vector<GlassShadow> shadows_;
  std::optional<LiquidGlassRim> rim_;
  bool steadyFrost_ = false;
  std::optional<QRectF> hold_;
  std::optional<double> holdFrost_;
  bool selfDirty_ = false;
  QRect paintedInWindow_;  // where the pane was when it last painted
  bool pressed_ = false;
  std::optional<LiquidGlassGlow> glow_;
  std::unique_ptr<AnimationController> pressController_;
  double pressValue_ = 0.0;
  std::optional<QPointF> pointer_;
  LiquidGlassPane pane_{this};
  Lifetime lifetime_;
  friend class LiquidGlassHost;
};

class LiquidGlassFade : public QWidget {
 public:
  explicit LiquidGlassFade(QWidget* parent = nullptr);
  void setOpacity(double opacity);
  // Paints `painter` at `offset` faded to `alpha` (0..255), as a fade the host understands.
  static void push(QPainter& painter, const QPointF& offset, int alpha, const std::function<void(QPainter&)>& paint);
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
