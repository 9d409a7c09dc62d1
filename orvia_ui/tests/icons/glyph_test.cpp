#include "orvia_ui/icons/glyph.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/icons/svg_path_parser.h"

namespace orvia {
namespace {

struct RecordingSvgWriter : SvgPathWriter {
  QStringList log;
  static double r3(double v) { return std::round(v * 1000) / 1000 + 0.0; }
  void moveTo(double x, double y) override { log << QStringLiteral("M%1,%2").arg(r3(x)).arg(r3(y)); }
  void lineTo(double x, double y) override { log << QStringLiteral("L%1,%2").arg(r3(x)).arg(r3(y)); }
  void cubicTo(double, double, double, double, double x3, double y3) override {
    log << QStringLiteral("C%1,%2").arg(r3(x3)).arg(r3(y3));
  }
  void close() override { log << QStringLiteral("Z"); }
};

TEST(SvgPathParserTest, CommandsBecomeAbsoluteMovesLinesAndCubics) {
  struct Row {
    const char* data;
    const char* expected;
    bool ok;
  };
  const Row rows[] = {
      {"M1 2L3 4z", "M1,2 L3,4 Z", true},
      {"m1,2 3,4 h2 v-1", "M1,2 L4,6 L6,6 L6,5", true},
      {"M0 0C1 1 2 2 3 3s4 4 5 5", "M0,0 C3,3 C8,8", true},
      {"M0 0Q1 1 2 0T4 0", "M0,0 C2,0 C4,0", true},
      {"M0-1.5e1.5.5", "M0,-15 L0.5,0.5", true},
      {"M10 0A10 10 0 0 1 -10 0", "M10,0 C0,10 C-10,0", true},
      {"M0 0a5 5 0 1110 0", "M0,0 C5,-5 C10,0", true},
      {"M0 0 L 5", "M0,0", false},
      {"M0 0 X 5 5", "M0,0", false},
  };
  for (const Row& row : rows) {
    RecordingSvgWriter w;
    EXPECT_EQ(parseSvgPathData(QString::fromLatin1(row.data), w), row.ok) << row.data;
    EXPECT_EQ(w.log.join(u' '), QString::fromLatin1(row.expected)) << row.data;
  }
}

TEST(GlyphModelTest, PolylineCornersNeverTakeMoreThanHalfAnEdge) {
  // Radius 5 at (10, 0) between an edge of 4 and one of 20: 2 on the short side, 5 on the long.
  const GlyphPolyline line(GlyphRole::line, {{6, 0, 0}, {10, 0, 5}, {10, 20, 0}}, false);
  const QPainterPath p = line.path();
  ASSERT_EQ(p.elementCount(), 6);  // move, line to the entry, the corner curve (3), line to the end
  EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(6, 0));
  EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(8, 0));
  EXPECT_EQ(QPointF(p.elementAt(p.elementCount() - 1)), QPointF(10, 20));
  EXPECT_EQ(QPointF(p.elementAt(4)), QPointF(10, 5));  // the exit on the long side
  // A closed triangle of sharp corners starts at vertex 0 and closes there.
  const GlyphPolyline tri(GlyphRole::body, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, true);
  const QPainterPath t = tri.path();
  EXPECT_EQ(QPointF(t.elementAt(0)), QPointF(0, 0));
  EXPECT_NEAR(t.boundingRect().width(), 10, 1e-9);
}

TEST(GlyphModelTest, LinkStopsShortOfTheNodesAndArcRunsClockwise) {
  const GlyphLink link(GlyphRole::line, {0, 0}, {20, 0});
  const QPainterPath p = link.path();
  EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(4.2, 0));
  EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(15.8, 0));
  // From angle 0 a quarter turn of positive sweep ends straight below the centre (y down).
  const GlyphArc arc(GlyphRole::line, 12, 12, 6, 0, M_PI / 2);
  const QPainterPath a = arc.path();
  EXPECT_NEAR(a.elementAt(0).x, 18, 1e-9);
  EXPECT_NEAR(a.currentPosition().x(), 12, 1e-6);
  EXPECT_NEAR(a.currentPosition().y(), 18, 1e-6);
}

TEST(GlyphModelTest, SvgPathIsParsedOncePerShape) {
  const auto shape = std::make_shared<GlyphPath>(GlyphRole::body, QStringLiteral("M0 0H10V10Z"));
  EXPECT_EQ(shape->path(), shape->path());
  EXPECT_EQ(shape->parseCount(), 1);
}

TEST(GlyphModelTest, SidebarDividerFollowsT) {
  for (double t : {0.0, 1.0}) {
    const GlyphPtr g = Glyphs::sidebar(t);
    EXPECT_TRUE(g->matchTextDirection);
    ASSERT_EQ(g->shapes.size(), 5u);
    EXPECT_NEAR(g->shapes[1]->path().elementAt(0).x, t == 0 ? 8.5 : 11.5, 1e-12);
    EXPECT_EQ(g->shapes[1]->role(), GlyphRole::detail);
  }
}

QImage glyphImageAt(const Glyph& glyph, double fill, const QColor& color, int dpr, QSize logical = {24, 24}) {
  QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintGlyph(p, QSizeF(logical), glyph, fill, color);
  return image;
}

// How far two same-sized renders' alphas are apart: the largest difference, the pixels differing
// by more than `slack`, and the pixels inked in `reference`.
struct AlphaDifference {
  int worst = 0, off = 0, inked = 0;
};
AlphaDifference alphaDifference(const QImage& reference, const QImage& other, int slack) {
  AlphaDifference d;
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      const int a = qAlpha(reference.pixel(x, y)), b = qAlpha(other.pixel(x, y));
      d.inked += a > 0;
      d.worst = std::max(d.worst, std::abs(a - b));
      d.off += std::abs(a - b) > slack;
    }
  }
  return d;
}

TEST(GlyphPainterTest, TranslucentOverlapsDoNotDarken) {
  // Two lines crossing at (12.5, 12.5), each covering the pixel row 12 fully: with a colour at
  // alpha 0.5 the crossing has the same alpha as a single line.
  const Glyph cross{{glyph::polyline(GlyphRole::line, {{4, 12.5, 0}, {20, 12.5, 0}}),
                     glyph::polyline(GlyphRole::line, {{12.5, 4, 0}, {12.5, 20, 0}})}};
  for (int dpr : {1, 2}) {
    const QImage image = glyphImageAt(cross, 0.0, QColor(0, 0, 0, 128), dpr);
    const int crossing = qAlpha(image.pixel(12 * dpr, 12 * dpr));
    const int single = qAlpha(image.pixel(7 * dpr, 12 * dpr));
    EXPECT_NEAR(single, 128, 2) << dpr;
    EXPECT_NEAR(crossing, single, 2) << dpr;
    EXPECT_EQ(qAlpha(image.pixel(2 * dpr, 2 * dpr)), 0);
  }
}

TEST(GlyphPainterTest, FillStagesOfABodyWithADetail) {
  // Globe: body circle r 8.8, detail horizontal line at y = 12 and an oval.
  const Glyph& globe = *Glyphs::globe();
  for (int dpr : {1, 2}) {
    auto alphaAt = [&](const QImage& im, double x, double y) {
      return qAlpha(im.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr)));
    };
    const QImage outlined = glyphImageAt(globe, 0.0, Qt::black, dpr);
    const QImage half = glyphImageAt(globe, 0.5, Qt::black, dpr);
    const QImage solid = glyphImageAt(globe, 1.0, Qt::black, dpr);
    // The detail line (y 11.1 … 12.9) in the middle: drawn at fill 0, still drawn at 0.5 where
    // the band has not reached (the middle), cut out of the solid body at 1. At DPR 1 the pixel
    // row 11 is 0.9 covered.
    const int covered = dpr == 2 ? 255 : 230;
    EXPECT_NEAR(alphaAt(outlined, 12.0, 11.75), covered, 2);
    EXPECT_NEAR(alphaAt(half, 12.0, 11.75), covered, 2);
    EXPECT_NEAR(alphaAt(solid, 12.0, 11.75), 255 - covered, 2);
    // Where the half band has reached, the same line is already a cut-out: the glyph never
    // passes through a plain ring.
    EXPECT_NEAR(alphaAt(half, 12.0 - 8.8 + 2.5, 11.75), 255 - covered, 2);
    EXPECT_NEAR(alphaAt(half, 12.0 - 8.8 + 2.5, 9.0), 255, 2);
    // The interior between the marks: empty outlined, solid at 1.
    EXPECT_NEAR(alphaAt(outlined, 6.5, 8.5), 0, 2);
    EXPECT_NEAR(alphaAt(solid, 6.5, 8.5), 255, 2);
    // Half fill: a band inside the outline (width 8.8/2 … ((8.8 − 0.9)·0.5 + 0.9)·2 = 8.8).
    EXPECT_NEAR(alphaAt(half, 12.0 - 8.8 + 2.5, 12.0 + 2.6), 255, 2);
  }
}

// A solid glyph painted again is filled as one area made from its shapes: it must land on the
// pixels the passes gave the first time (only anti-aliasing where strokes overlap differs).
TEST(GlyphPainterTest, SolidRepaintsMatchTheFirstPaint) {
  using glyph::circle;
  using glyph::oval;
  using glyph::polyline;
  struct Design {
    const char* name;
    std::vector<GlyphShapePtr> shapes;
  };
  auto designs = [] {
    return std::vector<Design>{
        {"globe", {circle(GlyphRole::body, 12, 12, 8.8), polyline(GlyphRole::detail, {{3.2, 12, 0}, {20.8, 12, 0}}),
                   oval(GlyphRole::detail, 8.2, 3.2, 15.8, 20.8)}},
        {"check", {polyline(GlyphRole::line, {{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}})}},
        {"info", {circle(GlyphRole::body, 12, 12, 8.8), polyline(GlyphRole::line, {{12, 11, 0}, {12, 16.5, 0}}),
                  circle(GlyphRole::line, 12, 7.8, 1.1, true)}},
        {"card", {glyph::box(GlyphRole::body, 3, 5, 21, 19, 3), glyph::box(GlyphRole::detail, 6, 8, 11, 12, 1, true),
                  circle(GlyphRole::body, 17, 15, 1.5, true)}},
        {"nodes", {circle(GlyphRole::body, 6, 6, 2.4), circle(GlyphRole::body, 18, 18, 2.4),
                   glyph::link(GlyphRole::line, {6, 6}, {18, 18})}},
    };
  };
  for (double fill : {1.0}) {
    for (int dpr : {1, 2}) {
      for (const QColor& colour : {QColor(Qt::black), QColor(0, 0, 0, 140)}) {
        // Fresh shapes for every round: the first paint of a glyph goes through the passes.
        for (const Design& d : designs()) {
          const Glyph g{d.shapes};
          const QImage first = glyphImageAt(g, fill, colour, dpr);
          const QImage second = glyphImageAt(g, fill, colour, dpr);
          const QImage third = glyphImageAt(g, fill, colour, dpr);
          EXPECT_EQ(second, third) << d.name;
          const auto [worst, off, inked] = alphaDifference(first, third, 24);
          const std::string what = std::string(d.name) + " fill " + std::to_string(fill) + " DPR " +
                                   std::to_string(dpr) + " alpha " + std::to_string(colour.alpha());
          EXPECT_GT(inked, 20) << what;
          EXPECT_LE(off, inked / 40 + 2) << what;
          EXPECT_LT(worst, 140) << what;
        }
      }
    }
  }
}

// On raster images glyphs are scan-converted by the kit's own coverage rasteriser; through a
// picture (any other engine) Qt fills the same passes. Both must land on the same pixels, for
// every glyph of the catalogue, outlined, half-filled and solid, at DPR 1 and 2, on a fractional
// offset, opaque and translucent, upright and turned.
TEST(GlyphPainterTest, CoverageRasterMatchesQtsFill) {
  std::vector<std::pair<const char*, GlyphPtr>> glyphs{
      {"check", Glyphs::check()}, {"search", Glyphs::search()}, {"chevron", Glyphs::chevronDown()},
      {"pin", Glyphs::pin()},     {"globe", Glyphs::globe()},   {"graph", Glyphs::graph()},
      {"clock", Glyphs::clock()}, {"inbox", Glyphs::inbox()},   {"bolt", Glyphs::bolt()},
      {"heart", Glyphs::heart()}, {"info", Glyphs::info()},     {"warning", Glyphs::warning()},
      {"sidebar", Glyphs::sidebar(0.5)}};
  const QPointF offset(9.3, 4.6);
  auto render = [&](const Glyph& g, double fill, const QColor& colour, int dpr, double turn, bool throughPicture) {
    QImage image(42 * dpr, 42 * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (throughPicture) {
      QPicture picture;
      {
        QPainter p(&picture);
        p.scale(dpr, dpr);
        p.translate(offset);
        p.rotate(turn);
        paintGlyph(p, QSizeF(24, 24), g, fill, colour);
      }
      QPainter p(&image);
      p.drawPicture(0, 0, picture);
    } else {
      image.setDevicePixelRatio(dpr);
      QPainter p(&image);
      p.translate(offset);
      p.rotate(turn);
      paintGlyph(p, QSizeF(24, 24), g, fill, colour);
    }
    return image;
  };
  for (const auto& [name, g] : glyphs) {
    for (double fill : {0.0, 0.5, 1.0}) {
      for (int dpr : {1, 2}) {
        for (const auto& [colour, turn] : {std::pair{QColor(20, 40, 90), 0.0}, std::pair{QColor(20, 40, 90, 150), 0.0},
                                           std::pair{QColor(20, 40, 90), 30.0}}) {
          // A solid glyph is filled as one area from its second paint on: both sides see that.
          render(*g, fill, colour, dpr, turn, true);
          const QImage qt = render(*g, fill, colour, dpr, turn, true);
          const QImage ours = render(*g, fill, colour, dpr, turn, false);
          const auto [worst, off, inked] = alphaDifference(qt, ours, 6);
          const std::string what = std::string(name) + " fill " + std::to_string(fill) + " DPR " + std::to_string(dpr) +
                                   " alpha " + std::to_string(colour.alpha()) + " turn " + std::to_string(turn);
          EXPECT_GT(inked, 20) << what;
          EXPECT_LE(worst, 12) << what;
          EXPECT_LE(off, inked / 100) << what;
        }
      }
    }
  }
}

// A glyph's outlines keep what the rasteriser made of them for the last sizes and turns it was
// painted at: moved, resized, turned and back again, every paint must give the pixels of the
// same glyph painted there for the first time.
TEST(GlyphPainterTest, RepaintsElsewhereMatchAFirstPaintThere) {
  auto designs = [] {
    return std::vector<std::vector<GlyphShapePtr>>{
        {glyph::circle(GlyphRole::body, 12, 12, 8.8), glyph::polyline(GlyphRole::detail, {{3.2, 12, 0}, {20.8, 12, 0}}),
         glyph::oval(GlyphRole::detail, 8.2, 3.2, 15.8, 20.8)},
        {glyph::box(GlyphRole::body, 3.2, 4.2, 20.8, 19.8, 4.0),
         glyph::polyline(GlyphRole::detail, {{3.6, 13.2, 0}, {8.4, 13.2, 0}, {9.6, 15.6, 0}, {14.4, 15.6, 0}})},
        {glyph::polyline(GlyphRole::line, {{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}),
         glyph::circle(GlyphRole::line, 12, 7.8, 1.1, true)},
    };
  };
  struct Placement {
    double size, dpr, turn;
    QPointF offset;
  };
  // Sizes and turns take turns, each coming back at another offset; two turns either way share
  // their scale along x.
  const std::vector<Placement> placements{{24, 2, 0, {4, 4}},      {16, 1, 0, {0.3, 0.6}}, {24, 2, 0, {9.3, 4.6}},
                                          {31, 1, 30, {2, 1}},     {31, 1, -30, {3, 20}},  {24, 2, 90, {20, 3}},
                                          {16, 1, 0, {5.5, 2.25}}, {31, 1, 30, {2.5, 1.5}}, {24, 2, 0, {4, 4}}};
  auto paint = [](const Glyph& g, double fill, const Placement& at) {
    QImage image(static_cast<int>(48 * at.dpr), static_cast<int>(48 * at.dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(at.dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(at.offset);
    p.rotate(at.turn);
    paintGlyph(p, QSizeF(at.size, at.size), g, fill, QColor(20, 40, 90));
    return image;
  };
  const auto kept = designs();
  for (double fill : {0.0, 0.5}) {
    for (std::size_t d = 0; d < kept.size(); ++d) {
      const Glyph reused{kept[d]};
      for (std::size_t i = 0; i < placements.size(); ++i) {
        const Glyph fresh{designs()[d]};
        const QImage again = paint(reused, fill, placements[i]);
        EXPECT_GT(alphaDifference(again, again, 0).inked, 20) << d << " " << i;
        EXPECT_EQ(again, paint(fresh, fill, placements[i])) << "design " << d << " fill " << fill << " placement " << i;
      }
    }
  }
}

// The rasteriser reads an area's contours: points on a straight run go, every corner stays, and
// each subpath is a contour of its own.
TEST(GlyphAreaTest, ContoursKeepCornersAndDropPointsOnStraightRuns) {
  QPainterPath path;
  // A square whose top edge is split into many points, one of them 0.0005 off the line.
  path.moveTo(2, 2);
  for (int i = 1; i < 10; ++i) path.lineTo(2 + i, i == 5 ? 2.0005 : 2.0);
  path.lineTo(12, 2);
  path.lineTo(12, 12);
  path.lineTo(2, 12);
  path.closeSubpath();
  // A notch of 0.01 on the second contour's edge is a corner, not noise.
  path.moveTo(20, 2);
  path.lineTo(25, 2);
  path.lineTo(25.5, 2.01);
  path.lineTo(26, 2);
  path.lineTo(30, 2);
  path.lineTo(30, 12);
  path.closeSubpath();
  const GlyphArea area(path);
  ASSERT_EQ(area.ends.size(), 2u);
  const std::vector<QPointF> square(area.points.begin(), area.points.begin() + area.ends[0]);
  const std::vector<QPointF> expectSquare{{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}};
  EXPECT_EQ(square, expectSquare);
  const std::vector<QPointF> notched(area.points.begin() + area.ends[0], area.points.end());
  const std::vector<QPointF> expectNotched{{20, 2}, {25, 2}, {25.5, 2.01}, {26, 2}, {30, 2}, {30, 12}, {20, 2}};
  EXPECT_EQ(notched, expectNotched);
}

// On the raster engine a glyph is painted from its areas' contours: a stroke's finely flattened
// path (several times their size) is not kept until a painter that fills paths asks for it, and
// the path it then gets reads back as the same contours and bounds.
TEST(GlyphAreaTest, AnAreasPathIsHeldOnlyOnceAPainterAsksForIt) {
  auto line = std::make_shared<GlyphPolyline>(GlyphRole::line, std::vector<GlyphVertex>{{4, 12, 0}, {10, 18, 2}, {20, 6, 0}}, false);
  auto body = std::make_shared<GlyphBox>(GlyphRole::body, 3, 3, 21, 21, 5);
  const Glyph glyph{{body, line}};
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintGlyph(p, QSizeF(48, 48), glyph, 0.0, QColor(20, 40, 90));
  }
  const GlyphArea& stroke = line->strokeArea(1.8);
  const GlyphArea& outline = body->strokeArea(1.8);
  EXPECT_FALSE(stroke.holdsPath());
  EXPECT_FALSE(outline.holdsPath());
  EXPECT_FALSE(body->fillArea().holdsPath());
  const std::vector<QPointF> contours = stroke.points;
  const QRectF bounds = stroke.bounds();

  QPicture picture;  // a painter that fills paths itself
  {
    QPainter p(&picture);
    paintGlyph(p, QSizeF(48, 48), glyph, 0.0, QColor(20, 40, 90));
  }
  EXPECT_TRUE(stroke.holdsPath());
  EXPECT_TRUE(outline.holdsPath());
  ASSERT_FALSE(stroke.path().isEmpty());
  EXPECT_EQ(stroke.path().boundingRect(), bounds);
  EXPECT_EQ(GlyphArea(stroke.path()).points, contours);
  EXPECT_EQ(stroke.fillRule(), stroke.path().fillRule());
}

TEST(GlyphPainterTest, ScalesByTheShorterSideFromTheTopLeft) {
  const Glyph dot{{glyph::circle(GlyphRole::body, 12, 12, 2, true)}};
  QImage image(48, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintGlyph(p, QSizeF(48, 20), dot, 1.0, Qt::black);
  }
  EXPECT_NEAR(qAlpha(image.pixel(10, 10)), 255, 2);  // 12 × 20/24
  EXPECT_EQ(qAlpha(image.pixel(24, 10)), 0);
}

TEST(GlyphPainterTest, RepaintsByIdentityFillAndColour) {
  const GlyphPainter a{Glyphs::check(), 0.5, Qt::red};
  EXPECT_FALSE(a.shouldRepaint(GlyphPainter{Glyphs::check(), 0.5, Qt::red}));
  EXPECT_TRUE(a.shouldRepaint(GlyphPainter{std::make_shared<Glyph>(*Glyphs::check()), 0.5, Qt::red}));
  EXPECT_TRUE(a.shouldRepaint(GlyphPainter{Glyphs::check(), 0.6, Qt::red}));
  EXPECT_TRUE(a.shouldRepaint(GlyphPainter{Glyphs::check(), std::nan(""), Qt::red}));
  EXPECT_TRUE(a.shouldRepaint(GlyphPainter{Glyphs::check(), 0.5, Qt::blue}));
}

TEST(GlyphPainterTest, CaptionRestoreHidesTheBackSquareBehindTheFront) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintCaptionGlyph(p, QSizeF(10, 10), CaptionGlyph::restore, Qt::black);
  }
  // The back square's left edge (x = 2.5) inside the front square (0.5 … 7.5, 2.5 … 9.5).
  EXPECT_EQ(qAlpha(image.pixel(2, 5)), 0);
  // Its top edge above the front square shows.
  EXPECT_GT(qAlpha(image.pixel(5, 0)), 200);
  // The front square's left edge is on pixel centres.
  EXPECT_GT(qAlpha(image.pixel(0, 6)), 200);
  QImage minimize(10, 9, QImage::Format_ARGB32_Premultiplied);
  minimize.fill(Qt::transparent);
  {
    QPainter p(&minimize);
    paintCaptionGlyph(p, QSizeF(10, 9), CaptionGlyph::minimize, Qt::black);
  }
  EXPECT_GT(qAlpha(minimize.pixel(5, 4)), 240);  // y = 4.5
  EXPECT_EQ(qAlpha(minimize.pixel(5, 3)), 0);
}

}  // namespace
}  // namespace orvia
