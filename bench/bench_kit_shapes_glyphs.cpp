// Budgets of the kit's shapes and glyphs: a morph between two 12-vertex rounded polygons made
// and drawn as a path every frame (the illustration's morph entrance) must stay under 50 µs;
// painting 200 glyph icons at DPR 2 on the raster engine without the raster cache must stay
// under 4 ms; through 200 GlyphIcon widgets rendered into an image (icons at rest come from the
// raster cache) it costs far less.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/bench_main.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/shapes/polygon_morph.h"
#include "orvia_ui/shapes/rounded_polygon.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace {

using orvia::shapes::CornerRounding;
using orvia::shapes::Morph;
using orvia::shapes::RoundedPolygon;
using orvia::shapes::RoundedPolygonPtr;

RoundedPolygonPtr regularTwelveGon() {
  std::vector<double> vertices;
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * M_PI * i / 12;
    vertices.push_back(0.5 + 0.5 * std::cos(a));
    vertices.push_back(0.5 + 0.5 * std::sin(a));
  }
  return RoundedPolygon::fromVertices(vertices, std::nullopt, RoundedPolygon::kUnsetCenter,
                                      RoundedPolygon::kUnsetCenter, CornerRounding{0.1, 0.0});
}

// Matching and drawing: the worst case, a morph whose end shape changes every frame.
void BM_MorphTwelveVerticesMatchedAndDrawnPerFrame(benchmark::State& state) {
  const RoundedPolygonPtr a = regularTwelveGon();
  const RoundedPolygonPtr b = RoundedPolygon::star(6);  // 6 outer and 6 inner vertices
  double t = 0;
  for (auto _ : state) {
    const Morph morph(*a, *b);
    QPainterPath path = morph.toPath(t);
    benchmark::DoNotOptimize(path);
    t = std::fmod(t + 0.013, 1.0);
  }
}
BENCHMARK(BM_MorphTwelveVerticesMatchedAndDrawnPerFrame)->Unit(benchmark::kMicrosecond);

// The usual frame: the match made once, the outline built at the frame's progress.
void BM_MorphTwelveVerticesPathPerFrame(benchmark::State& state) {
  const Morph morph(*regularTwelveGon(), *RoundedPolygon::star(6));
  double t = 0;
  for (auto _ : state) {
    QPainterPath path = morph.toPath(t);
    benchmark::DoNotOptimize(path);
    t = std::fmod(t + 0.013, 1.0);
  }
}
BENCHMARK(BM_MorphTwelveVerticesPathPerFrame)->Unit(benchmark::kMicrosecond);

const std::vector<orvia::GlyphPtr>& benchGlyphs() {
  using orvia::Glyphs;
  static const std::vector<orvia::GlyphPtr> glyphs{Glyphs::check(), Glyphs::search(), Glyphs::pin(),   Glyphs::globe(),
                                                   Glyphs::graph(), Glyphs::clock(),  Glyphs::inbox(), Glyphs::bolt(),
                                                   Glyphs::heart(), Glyphs::info()};
  return glyphs;
}

// Paints `cell` (at the origin of its 32 px cell, inset by 4) 200 times in a 20 × 10 grid at DPR 2.
template <typename Cell>
void paintGridDpr2(benchmark::State& state, Cell cell) {
  QImage image(20 * 32 * 2, 10 * 32 * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 200; ++i) {
      p.save();
      p.translate((i % 20) * 32 + 4, (i / 20) * 32 + 4);
      cell(p, i);
      p.restore();
    }
  }
}

// Each fill's time per frame in its last (the measured) run, for the goal line at the end.
std::map<long, double> g_glyphFrameMs;

// 200 icons of 24 px in a 20 × 10 grid at DPR 2 in an opaque colour, without the raster cache.
void BM_Paint200GlyphsDpr2(benchmark::State& state) {
  const auto& glyphs = benchGlyphs();
  QElapsedTimer t;
  t.start();
  paintGridDpr2(state, [&](QPainter& p, int i) {
    const double fill = state.range(0) < 0 ? (i % 3) * 0.5 : state.range(0) / 2.0;
    orvia::paintGlyph(p, QSizeF(24, 24), *glyphs[static_cast<std::size_t>(i) % glyphs.size()], fill,
                      QColor(40, 60, 90));
  });
  if (state.iterations() > 0) g_glyphFrameMs[long(state.range(0))] = double(t.nsecsElapsed()) / 1e6 / double(state.iterations());
}
// Argument: -1 mixed fills, else the fill × 2 (0, 0.5, 1).
BENCHMARK(BM_Paint200GlyphsDpr2)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What a glyph paint is made of, 200 times at DPR 2 over the globe's ring: 0 filling the ring's
// area, 1 filling its 1.8-unit stroke outline, 2 a half-fill band (the stroke clipped to the
// area), 3 an empty layer of the glyph's size composited. Each paint of an outlined or part-filled
// glyph is a few of these, so their cost bounds what painting without a raster cache can reach.
void BM_GlyphPaintSteps200Dpr2(benchmark::State& state) {
  const orvia::GlyphShape& ring = *orvia::Glyphs::globe()->shapes.front();
  const QColor ink(40, 60, 90);
  paintGridDpr2(state, [&](QPainter& p, int) {
    switch (state.range(0)) {
      case 0: p.fillPath(ring.fillArea().path(), ink); break;
      case 1: p.fillPath(ring.strokeArea(1.8).path(), ink); break;
      case 2:
        p.setClipPath(ring.fillArea().path(), Qt::IntersectClip);
        p.fillPath(ring.strokeArea(9.7).path(), ink);
        break;
      default: {
        QImage layer(48, 48, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter(&layer).setRenderHint(QPainter::Antialiasing);
        p.drawImage(QRectF(0, 0, 24, 24), layer);
      }
    }
  });
}
BENCHMARK(BM_GlyphPaintSteps200Dpr2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same through the widgets: 200 GlyphIcon children rendered into an image at DPR 2.
void BM_Render200GlyphIconWidgetsDpr2(benchmark::State& state) {
  QWidget page;
  page.resize(20 * 32, 10 * 32);
  const auto& glyphs = benchGlyphs();
  for (int i = 0; i < 200; ++i) {
    auto* icon = new orvia::GlyphIcon(glyphs[static_cast<std::size_t>(i) % glyphs.size()], &page);
    icon->setFill((i % 3) * 0.5);
    icon->setColor(QColor(40, 60, 90));
    icon->setGeometry((i % 20) * 32 + 4, (i / 20) * 32 + 4, 24, 24);
  }
  QImage image(20 * 32 * 2, 10 * 32 * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  for (auto _ : state) {
    image.fill(Qt::white);
    page.render(&image);
  }
}
BENCHMARK(BM_Render200GlyphIconWidgetsDpr2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> qtArgs{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen"), nullptr};
  int qtArgc = 3;
  QApplication app(qtArgc, qtArgs.data());
  veldra::bench::runBenchmarks(argc, argv);
  double worst = -1;
  for (const auto& [fill, ms] : g_glyphFrameMs) worst = std::max(worst, ms);
  if (worst >= 0) {
    std::printf("\n200 glyphs uncached, the slowest fill's frame: %.2f ms; goal < 4 ms: %s\n", worst,
                worst < 4 ? "met" : "NOT MET");
  }
  return 0;
}
