// The glass program under a real OpenGL renderer: Mesa's software rasteriser behind an Xvfb
// server that the test starts itself (the kit's tests run on the offscreen platform, which
// makes GL contexts through GLX when a display is there). Without Xvfb the GL cases skip.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/glass/glass_frost.h"
#include "orvia_ui/glass/glass_program.h"
#include "orvia_ui/glass/goo_outline.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/tests/support/xvfb_child.h"

namespace orvia {
namespace {

using xvfbtest::XvfbRun;

constexpr char kChildFlag[] = "--glass-gl-child";

// The probe child is built beside the programs, not beside the tests.
const bool kBuiltProbe = (GlassProgram::setProbeProgram(QStringLiteral(VELDRA_OUT_DIR "/") + QLatin1String(kGlassProbeProgram)), true);

bool isGlChild() { return QCoreApplication::arguments().contains(QLatin1String(kChildFlag)); }

XvfbRun runUnderXvfb(const QString& filter) {
  QProcessEnvironment env;
  env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  return xvfbtest::runUnderXvfb(filter, {QString::fromLatin1(kChildFlag)}, env);
}

// Runs the GL case here when a context can be made, else in a child under Xvfb.
#define GLASS_GL_OR_DELEGATE(name)                                                                \
  do {                                                                                            \
    if (isGlChild()) GlassProgram::setSoftwareRendererAllowed(true); /* Mesa under Xvfb */        \
    if (!GlassProgram::instance().supported()) {                                                  \
      if (isGlChild()) GTEST_SKIP() << "no OpenGL context under Xvfb";                            \
      const XvfbRun run = runUnderXvfb(QStringLiteral(name));                                     \
      if (!run.reason.isEmpty()) GTEST_SKIP() << run.reason.toStdString();                        \
      ASSERT_TRUE(run.started) << run.output.toStdString();                                       \
      if (run.output.contains(QLatin1String("[  SKIPPED ]")) && run.exitCode == 0)                \
        GTEST_SKIP() << "the Xvfb child could not make an OpenGL context";                        \
      EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();                                     \
      EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString(); \
      return;                                                                                     \
    }                                                                                             \
  } while (false)

void loadProcessProgram() {
  GlassProgram::setAssetRoot(QStringLiteral(VELDRA_SOURCE_DIR "/orvia_ui/glass/assets"));
  auto& program = GlassProgram::instance();
  int owner = 0;
  program.request(&owner, [] {});
  for (int i = 0; i < 200 && program.state() == GlassProgram::State::loading; ++i) QCoreApplication::processEvents();
  program.forgetOwner(&owner);
}

TEST(GlassProgramLoad, WithoutARendererNoLoadStarts) {
  if (isGlChild() || GlassProgram::instance().supported()) GTEST_SKIP() << "a renderer is present here";
  GlassProgram program;
  int owner = 0;
  EXPECT_FALSE(program.request(&owner, [] { FAIL() << "never called"; }));
  EXPECT_EQ(program.state(), GlassProgram::State::unsupported);
  EXPECT_EQ(program.loadsStarted(), 0);
}

TEST(GlassProgramLoad, SoftwareRasterisersAreToldApart) {
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"", false},
  };
  for (const auto& [name, software] : cases) EXPECT_EQ(GlassProgram::isSoftwareRenderer(QLatin1String(name)), software) << name;
}

// Where the renderer is a software rasteriser the program is not loaded, and finding that out
// leaves no driver mapped in this process: the probe runs in a child. A request waits for the
// probe without blocking, then gives up for good.
TEST(GlassProgramGl, FindingASoftwareRendererMapsNoDriverHere) {
  if (!isGlChild()) {
    const XvfbRun run = runUnderXvfb(QStringLiteral("GlassProgramGl.FindingASoftwareRendererMapsNoDriverHere"));
    if (!run.reason.isEmpty()) GTEST_SKIP() << run.reason.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    if (run.output.contains(QLatin1String("[  SKIPPED ]")) && run.exitCode == 0) GTEST_SKIP() << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString();
    return;
  }
  const auto mapsDriver = [] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = maps.readAll();
    return text.contains("_dri.so") || text.contains("libGLX_mesa") || text.contains("libLLVM");
  };
  GlassProgram::setSoftwareRendererAllowed(false);
  GlassProgram program;
  int owner = 0;
  EXPECT_FALSE(program.request(&owner, [] { FAIL() << "never called"; }));
  EXPECT_EQ(program.state(), GlassProgram::State::loading);  // the probe runs
  QElapsedTimer waited;
  waited.start();
  while (program.state() == GlassProgram::State::loading && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  if (program.state() != GlassProgram::State::unsupported || program.renderer().isEmpty()) {
    if (!program.renderer().isEmpty() && !GlassProgram::isSoftwareRenderer(program.renderer()))
      GTEST_SKIP() << "a hardware renderer: " << program.renderer().toStdString();
  }
  ASSERT_TRUE(GlassProgram::isSoftwareRenderer(program.renderer())) << program.renderer().toStdString();
  EXPECT_EQ(program.state(), GlassProgram::State::unsupported);
  EXPECT_EQ(program.loadsStarted(), 0);
  EXPECT_FALSE(program.supported());
  EXPECT_FALSE(mapsDriver());
}

// By default a software rasteriser leaves panes on the frost: no load is started.
TEST(GlassProgramGl, ASoftwareRendererIsRefusedUnlessAllowed) {
  GLASS_GL_OR_DELEGATE("GlassProgramGl.ASoftwareRendererIsRefusedUnlessAllowed");
  if (!GlassProgram::isSoftwareRenderer(GlassProgram::instance().renderer()))
    GTEST_SKIP() << "a hardware renderer: " << GlassProgram::instance().renderer().toStdString();
  GlassProgram::setSoftwareRendererAllowed(false);
  GlassProgram refused;
  int owner = 0;
  EXPECT_FALSE(refused.request(&owner, [] {}));
  EXPECT_EQ(refused.state(), GlassProgram::State::unsupported);
  EXPECT_EQ(refused.loadsStarted(), 0);
  GlassProgram::setSoftwareRendererAllowed(true);
}

TEST(GlassProgramGl, LoadsOnceAndCallsWaitersInOrder) {
  GLASS_GL_OR_DELEGATE("GlassProgramGl.LoadsOnceAndCallsWaitersInOrder");
  GlassProgram::setAssetRoot(QStringLiteral(VELDRA_SOURCE_DIR "/orvia_ui/glass/assets"));
  GlassProgram program;
  std::vector<int> calls;
  int first = 0, second = 0, gone = 0;
  EXPECT_FALSE(program.request(&first, [&] { calls.push_back(1); }));
  EXPECT_FALSE(program.request(&gone, [&] { calls.push_back(3); }));
  EXPECT_FALSE(program.request(&second, [&] { calls.push_back(2); }));
  EXPECT_FALSE(program.request(&first, [&] { calls.push_back(9); }));  // already waiting
  program.forgetOwner(&gone);
  EXPECT_EQ(program.state(), GlassProgram::State::loading);
  for (int i = 0; i < 200 && program.state() == GlassProgram::State::loading; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(program.state(), GlassProgram::State::loaded) << program.failure().toStdString();
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(program.loadsStarted(), 1);
  EXPECT_TRUE(program.request(&first, [] {}));

  // A missing asset fails once, for good.
  GlassProgram::setAssetRoot(QDir::temp().filePath(QStringLiteral("no-such-glass-assets")));
  GlassProgram broken;
  int owner = 0;
  broken.request(&owner, [] {});
  for (int i = 0; i < 200 && broken.state() == GlassProgram::State::loading; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(broken.state(), GlassProgram::State::failed);
  EXPECT_FALSE(broken.request(&owner, [] {}));
  EXPECT_EQ(broken.loadsStarted(), 1);
}

// A smooth backdrop: a position shift shows as a colour shift, and nothing aliases.
QImage glassTestBackdrop() {
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgb(x * 255 / 199, y * 255 / 99, 128));
  return image;
}

TEST(GlassProgramGl, MatchesTheFrostAndRefractsAlongTheSuperellipse) {
  GLASS_GL_OR_DELEGATE("GlassProgramGl.MatchesTheFrostAndRefractsAlongTheSuperellipse");
  loadProcessProgram();
  auto& program = GlassProgram::instance();
  ASSERT_EQ(program.state(), GlassProgram::State::loaded) << program.failure().toStdString();

  const QImage capture = glassTestBackdrop();
  const QRectF device(40, 20, 120, 60);  // the pane in host coordinates; capture region (0, 0, 200, 100)
  LiquidGlassStyle style = LiquidGlassStyle::neutral();
  style.tint = Color{0.2, 1, 1, 1};
  style.saturation = 1.5;
  style.brightness = 1.1;
  style.highlight = 0;
  style.bezel = 12;
  style.refraction = 60;
  GlassPaneGeometry pane;
  pane.rect = QRectF(0, 0, 120, 60);
  pane.radii = {24, 24, 24, 24};
  GlassCaptureBlock block;
  block.main = glassSampling(pane.rect, 1, 1, device.left(), device.top(), QRectF(0, 0, 200, 100), QRectF(0, 0, 200, 100), 1);
  block.devicePixel = 1;
  const QImage gl = program.render(capture, glassFloats(capture.size(), pane, block, style), QSize(120, 60));
  ASSERT_FALSE(gl.isNull());

  QImage frosted = capture.copy();
  applyGlassOptics(frosted, style.saturation, style.brightness);
  QImage cpu(120, 60, QImage::Format_ARGB32_Premultiplied);
  cpu.fill(Qt::transparent);
  {
    QPainter p(&cpu);
    paintFrostOverCapture(p, GlassFrostPane{pane.rect, pane.radii, std::nullopt, style, std::nullopt}, frosted,
                          device, nullptr, QRectF(), 0, Color{});
  }
  // Where both apply (inside, beyond the bezel) the program draws the frost: within 3 of 255.
  const auto depthAt = [&](int x, int y) { return -glassEdgeDistance(QPointF(x + 0.5, y + 0.5), pane.rect.size(), pane.radii); };
  int compared = 0, worst = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      if (depthAt(x, y) < style.bezel + 1) continue;
      const QRgb a = gl.pixel(x, y), b = cpu.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      ++compared;
    }
  EXPECT_GT(compared, 1000);
  EXPECT_LE(worst, 3);

  // At the edge the program samples the backdrop displaced along the superellipse's normal:
  // the same model on the CPU predicts its pixels, and they differ from the undisplaced frost.
  const auto sample = [&](QPointF q) {  // bilinear on the colour-corrected capture, texel centres at .5
    const double tx = std::clamp(q.x() + device.left() - 0.5, 0.0, 199.0), ty = std::clamp(q.y() + device.top() - 0.5, 0.0, 99.0);
    const int x0 = static_cast<int>(tx), y0 = static_cast<int>(ty);
    const int x1 = std::min(x0 + 1, 199), y1 = std::min(y0 + 1, 99);
    const double fx = tx - x0, fy = ty - y0;
    double out[3];
    for (int c = 0; c < 3; ++c) {
      const auto ch = [&](int x, int y) {
        const QRgb v = frosted.pixel(x, y);
        return c == 0 ? qRed(v) : c == 1 ? qGreen(v) : qBlue(v);
      };
      out[c] = (ch(x0, y0) * (1 - fx) + ch(x1, y0) * fx) * (1 - fy) + (ch(x0, y1) * (1 - fx) + ch(x1, y1) * fx) * fy;
    }
    return std::array<double, 3>{out[0], out[1], out[2]};
  };
  int edgePixels = 0, displaced = 0, edgeWorst = 0;
  QPoint worstAt;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const double depth = depthAt(x, y);
      if (depth < 1.5 || depth >= style.bezel - 0.5) continue;
      const QPointF p(x + 0.5, y + 0.5);
      const double e = 0.5;
      QPointF g(glassEdgeDistance(p + QPointF(e, 0), pane.rect.size(), pane.radii) -
                    glassEdgeDistance(p - QPointF(e, 0), pane.rect.size(), pane.radii),
                glassEdgeDistance(p + QPointF(0, e), pane.rect.size(), pane.radii) -
                    glassEdgeDistance(p - QPointF(0, e), pane.rect.size(), pane.radii));
      const double len = std::hypot(g.x(), g.y());
      if (len > 0) g /= len;
      const double k = 1 - depth / style.bezel;
      const auto s = sample(p - g * (style.refraction * 0.25 * k * k));
      const QRgb v = gl.pixel(x, y);
      const double want[3] = {s[0] * 0.8 + 255 * 0.2, s[1] * 0.8 + 255 * 0.2, s[2] * 0.8 + 255 * 0.2};
      const int got[3] = {qRed(v), qGreen(v), qBlue(v)};
      for (int c = 0; c < 3; ++c) {
        const int err = static_cast<int>(std::lround(std::abs(want[c] - got[c])));
        if (err > edgeWorst) {
          edgeWorst = err;
          worstAt = QPoint(x, y);
        }
      }
      if (std::abs(qRed(cpu.pixel(x, y)) - got[0]) + std::abs(qGreen(cpu.pixel(x, y)) - got[1]) > 8) ++displaced;
      ++edgePixels;
    }
  EXPECT_GT(edgePixels, 500);
  EXPECT_LE(edgeWorst, 4) << "at " << worstAt.x() << ", " << worstAt.y() << " depth " << depthAt(worstAt.x(), worstAt.y());
  EXPECT_GT(displaced, edgePixels / 3);
}

class ProgramBackdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    // Smooth, so that the CPU frost's coarser capture and the program's finer one agree.
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(40, 90, 200));
    g.setColorAt(1, QColor(220, 120, 30));
    p.fillRect(rect(), g);
  }
};

TEST(GlassProgramGl, PanesDrawWithTheProgramOnceItIsLoaded) {
  GLASS_GL_OR_DELEGATE("GlassProgramGl.PanesDrawWithTheProgramOnceItIsLoaded");
  QWidget window;
  window.resize(300, 200);
  auto* host = new LiquidGlassHost(&window);
  host->setGeometry(window.rect());
  auto* backdrop = new ProgramBackdrop(host);
  backdrop->setGeometry(host->rect());
  auto* pane = new LiquidGlass(host);
  pane->setGeometry(60, 60, 180, 80);
  LiquidGlassStyle style = LiquidGlassStyle::neutral();
  style.tint = Color{0.3, 1, 1, 1};
  style.highlight = 0;
  pane->setGlassStyle(style);
  const auto shot = [&] {
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    window.render(&image);
    return image;
  };
  const QImage frost = shot();
  if (GlassProgram::instance().state() != GlassProgram::State::loaded) {
    EXPECT_EQ(pane->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);  // waits on the frost
    loadProcessProgram();
  }
  ASSERT_EQ(GlassProgram::instance().state(), GlassProgram::State::loaded);
  const QImage programmed = shot();
  EXPECT_EQ(pane->lastDrawn(), LiquidGlass::Drawn::program);
  // Deep inside the pane both draw the same blurred, tinted backdrop: mean difference within
  // 3 of 255 (the CPU frost captures at a coarser resolution).
  double total = 0;
  int count = 0;
  for (int y = 180; y < 220; ++y)
    for (int x = 200; x < 400; ++x) {
      const QRgb a = frost.pixel(x, y), b = programmed.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      count += 3;
    }
  EXPECT_LT(total / count, 3.0);
  // Outside the pane nothing changed.
  EXPECT_EQ(frost.pixel(20, 20), programmed.pixel(20, 20));
}

TEST(GlassProgramGeometry, EdgeDistanceFollowsTheKitsSuperellipse) {
  const QRectF rect(0, 0, 120, 60);
  for (double r : {8.0, 24.0, 30.0}) {
    const shapes::CornerRadii radii{r, r, r, r};
    const QPainterPath outline = shapes::roundedSuperellipsePath(rect, radii);
    double worst = 0;
    for (int i = 0; i < 400; ++i) worst = std::max(worst, std::abs(glassEdgeDistance(outline.pointAtPercent(i / 400.0), rect.size(), radii)));
    EXPECT_LT(worst, 0.05) << r;
    EXPECT_LT(glassEdgeDistance(rect.center(), rect.size(), radii), -29);
    // Away from the corners the distance is the one to the nearest straight edge: close to it
    // within the bezel where it bends the backdrop, roughly deeper inside.
    for (const QPointF& p : {QPointF(38.5, 28.5), QPointF(60, 5), QPointF(60, 57), QPointF(115, 30), QPointF(3, 30)}) {
      const double straight = std::min({p.x(), p.y(), 120 - p.x(), 60 - p.y()});
      if (p.x() > r + 1 && p.x() < 120 - r - 1) EXPECT_NEAR(glassEdgeDistance(p, rect.size(), radii), -straight, straight < 12 ? 0.1 : 1.5) << p.x() << "," << p.y();
    }
    EXPECT_GT(glassEdgeDistance(QPointF(0.5, 0.5), rect.size(), radii), 0);
  }
  // Not a circular corner: the outline leaves a circular rounded rectangle of that radius
  // where the superellipse runs into the straight side, though both meet on the diagonal.
  const shapes::CornerRadii radii{24, 24, 24, 24};
  const QPainterPath outline = shapes::roundedSuperellipsePath(rect, radii);
  double apart = 0;
  for (int i = 0; i < 400; ++i) apart = std::max(apart, std::abs(gooRoundedDistance(outline.pointAtPercent(i / 400.0), rect, 24)));
  EXPECT_GT(apart, 0.3);
}

}  // namespace
}  // namespace orvia
