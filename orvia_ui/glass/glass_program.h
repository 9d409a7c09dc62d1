#pragma once
// The glass program: the fragment shader asset "packages/orvia_ui/shaders/liquid_glass.frag",
// given one image sampler (the backdrop capture) and 281 floats. Loaded once per process, and
// only where an OpenGL context with a hardware renderer can be made (a child process finds
// that out); panes wait for it on the frost, are repainted once
// it arrives, and stay on the frost for good when it fails (reported once). Panes are drawn
// into an offscreen framebuffer of their own size, never read from the screen.

#include <QImage>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "orvia_ui/glass/glass_uniforms.h"

class QProcess;
class QWidget;

namespace orvia {

inline constexpr char kGlassShaderAsset[] = "packages/orvia_ui/shaders/liquid_glass.frag";
// The child that finds the renderer, beside the programs (gl_probe_main.cpp).
inline constexpr char kGlassProbeProgram[] = "orvia-gl-probe";

// The pane's distance to its rounded-superellipse edge (negative inside), as the program
// computes it: per corner, the superellipse octant near each edge and its joining arc.
double glassEdgeDistance(const QPointF& p, const QSizeF& size, const shapes::CornerRadii& radii);

class GlassProgram {
 public:
  enum class State { absent, loading, loaded, failed, unsupported };

  // The process's loader.
  static GlassProgram& instance();
  // Folder that holds "packages/..." (default: the program's folder).
  static void setAssetRoot(const QString& folder);
  static QString assetPath();

  // Widget conveniences over the process's loader: `request` answers whether the program is
  // loaded and otherwise queues the widget's repaint for when it arrives.
  static bool request(QWidget* pane);
  static void forget(const void* owner);
  static bool available() { return instance().state() == State::loaded; }
  // Draws one pane (pane size × dpr texels, premultiplied); a null image when not loaded.
  static QImage draw(const QImage& capture, const GlassPaneGeometry& pane, const GlassCaptureBlock& block,
                     const LiquidGlassStyle& style, const QPainterPath& shape, double devicePixelRatio);

  GlassProgram();
  ~GlassProgram();
  GlassProgram(const GlassProgram&) = delete;
  GlassProgram& operator=(const GlassProgram&) = delete;

  State state() const { return state_; }
  // Loaded: true. Otherwise the callback waits (once per owner, in first-asked order) and the
  // first request starts the load; false.
  bool request(const void* owner, std::function<void()> callback);
  void forgetOwner(const void* owner);
  int loadsStarted() const { return loadsStarted_; }
  QString failure() const { return failure_; }
  // Draws with the loaded program; `floats` must hold 281 values.
  QImage render(const QImage& capture, const std::vector<float>& floats, const QSize& pixels);
  // Whether an OpenGL context can be made here at all, with a hardware renderer (decided once,
  // waiting for the probe when it has not answered yet). The renderer is found by a short-lived
  // child (`probeProgram`), so a process whose panes stay on the frost never maps a driver; a
  // request starts that probe without waiting for it.
  bool supported();
  // The probe child (default: kGlassProbeProgram in the program's folder).
  static void setProbeProgram(const QString& path);
  static QString probeProgram();
  // The OpenGL renderer's name; empty before `supported` or without a context.
  QString renderer() const { return renderer_; }
  // A software rasteriser runs the program many times slower than the CPU frost, so by default
  // it counts as a renderer without shader filters. Tests and benchmarks may allow it; set this
  // before the first request.
  static void setSoftwareRendererAllowed(bool allowed);
  static bool isSoftwareRenderer(const QString& renderer);

 private:
  void load();
  void startLoad();
  void decide();
  void probeFinished(const QString& renderer);
  struct Gl;
  std::unique_ptr<Gl> gl_;
  QProcess* probe_ = nullptr;
  State state_ = State::absent;
  int supported_ = -1;
  int loadsStarted_ = 0;
  QString failure_;
  QString renderer_;
  std::vector<std::pair<const void*, std::function<void()>>> waiting_;
};

}  // namespace orvia
