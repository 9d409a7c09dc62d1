// Motion: the kit's curves and spring curves, and the named springs
// with their settling times. Clicking a curve plays a dot along it on the frame clock.
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/motion.h"
#include "orvia_ui/runtime/spring_motion.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// The name is a borrowed pointer, so it must outlive the page; the string literals below do.
struct NamedCurve {
  const char* name;
  Curve curve;
};

// Twelve entries fill three rows of four in CurvesPage::cell; a thirteenth would start a fourth
// row at y = 672, almost at the foot of the 680 px page. The second argument of springCurve is the
// duration in seconds that the label repeats.
std::vector<NamedCurve> namedCurves() {
  return {
      {"linear", curves::linear()},
      {"ease", curves::ease()},
      {"easeIn", curves::easeIn()},
      {"easeOut", curves::easeOut()},
      {"easeInOut", curves::easeInOut()},
      {"fastOutSlowIn", curves::fastOutSlowIn()},
      {"easeOutCubic", curves::easeOutCubic()},
      {"easeOutBack", curves::easeOutBack()},
      {"decelerate", curves::decelerate()},
      {"droplet spring 0.45 s", springCurve(dropletSpring(), 0.45)},
      {"k300 c30 over 0.45 s", springCurve(SpringDescription{1, 300, 30}, 0.45)},
      {"k522.9 c38.87 over 0.405 s", springCurve(SpringDescription{1, 522.9, 38.87}, 0.405)},
  };
}

// A click sets playing_ and restarts the controller, whose ticks request repaints; paintEvent then
// reads the controller's value, so the dot's position is stored nowhere else.
class CurvesPage : public LookedWidget {
 public:
  explicit CurvesPage(QWidget* parent)
      : LookedWidget(parent), curves_(namedCurves()), controller_(FrameClock::of(this), milliseconds(700)) {
    sub_ = controller_.listen([this]() { update(); });
  }

 protected:
  QRectF cell(int i) const {
    // Both hit testing and painting use this grid, so they can't drift apart. At 900 px wide a
    // cell is (900 - 32 - 36) / 4 = 208 px; index 5 is column 1, row 1, at x = 236, y = 280.
    const int column = i % 4, row = i / 4;
    const double w = (width() - 32 - 3 * 12) / 4.0;
    return QRectF(16 + column * (w + 12), 84 + row * 196, w, 184);
  }

  void mousePressEvent(QMouseEvent* e) override {
    for (int i = 0; i < static_cast<int>(curves_.size()); ++i) {
      if (cell(i).contains(e->position())) {
        playing_ = i;
        // Starting from 0.0 replays the curve from its beginning even when another run is under
        // way. A click in the gap between cells matches none and leaves the current run alone.
        controller_.forward(0.0);
      }
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Curves"), QStringLiteral("Cubic Béziers and spring curves; click one to play it"));
    for (int i = 0; i < static_cast<int>(curves_.size()); ++i) {
      const QRectF r = cell(i);
      paintCard(p, r, look, 14);
      drawTextLine(p, r.topLeft() + QPointF(12, 10), QString::fromLatin1(curves_[i].name),
                   variant(look, AppTextStyle::footnote, true));
      // The lower line stands for 0 and the upper for 1. The path isn't clipped to them, so a
      // curve that overshoots, such as easeOutBack, rises into the margin under the name.
      const QRectF plot = r.adjusted(16, 44, -16, -28);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(look.outline(), 1));
      p.drawLine(plot.bottomLeft(), plot.bottomRight());
      p.drawLine(plot.topLeft(), plot.topRight());
      QPainterPath path;
      for (int k = 0; k <= 120; ++k) {
        // The double divisor avoids integer division, and the inclusive loop puts points at
        // exactly 0 and 1. In a plot 112 px high, a curve value of 0.5 lies 56 px above the lower
        // line.
        const double t = k / 120.0;
        const QPointF pt(plot.left() + t * plot.width(), plot.bottom() - curves_[i].curve.transform(t) * plot.height());
        k == 0 ? path.moveTo(pt) : path.lineTo(pt);
      }
      p.setPen(QPen(look.primary(), 2));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      // The dot: where the playing curve is now, else at its start.
      const double t = i == playing_ ? controller_.value() : 0.0;
      const QPointF dot(plot.left() + t * plot.width(), plot.bottom() - curves_[i].curve.transform(t) * plot.height());
      p.setPen(Qt::NoPen);
      p.setBrush(look.secondary());
      p.drawEllipse(dot, 5, 5);
    }
  }

 private:
  std::vector<NamedCurve> curves_;
  AnimationController controller_;
  Subscription sub_;
  // No cell has index -1, so until the first click each dot rests at its curve's start.
  int playing_ = -1;
};

// The named springs: x(t) from 0 to 1 and the time the spring motion value
// takes to settle by its own rule (rest 0.001), sampled at 60 Hz.
class SpringsPage : public LookedWidget {
 public:
  explicit SpringsPage(QWidget* parent)
      : LookedWidget(parent), knob_(FrameClock::of(this), 0.0) {
    sub_ = knob_.listen([this]() { update(); });
  }

 protected:
  QRectF track() const { return QRectF(40, height() - 70, width() - 80, 28); }

  // Just x is used, so a press anywhere on the page aims the knob. Without mouse tracking, Qt
  // sends moves while a button is held, which makes this a drag.
  void mousePressEvent(QMouseEvent* e) override { retarget(e->position().x()); }
  void mouseMoveEvent(QMouseEvent* e) override { retarget(e->position().x()); }

  void retarget(double x) {
    const QRectF t = track();
    // On a 900 px page the track runs from 40 to 860, so x = 450 gives 410 / 820 = 0.5. Positions
    // past the ends are clamped, and the comparison below keeps an unchanged target from starting
    // the spring again.
    const double target = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    if (knob_.destination() != target) knob_.springTo(springs::travel(), target);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Springs"),
                               QStringLiteral("Named springs of the spring motion value: x(t) over 0.8 s, settle time by its tolerance rule"));
    // The member d is a reference; brace initialisation of this aggregate keeps a returned
    // temporary alive as long as rows. Giving the struct a constructor would lose that.
    const struct { const char* name; const SpringDescription& d; } rows[] = {
        {"press", springs::press()},   {"track", springs::track()},   {"follow", springs::follow()},
        {"travel", springs::travel()}, {"lift", springs::lift()},     {"hover", springs::hover()},
        {"fade", springs::fade()},     {"settle", springs::settle()}, {"glowIn", springs::glowIn()},
        {"glowOut", springs::glowOut()}, {"jelly", springs::jelly()}, {"droplet", dropletSpring()},
    };
    const double rowH = 44 + look.densityAdjust();
    paintCard(p, QRectF(16, y, width() - 32, rowH * std::size(rows) + 16), look);
    y += 8;
    const TextStyle name = look.style(AppTextStyle::subheadline, true);
    const TextStyle figures = variant(look, AppTextStyle::caption1).toTabular();
    for (const auto& row : rows) {
      drawTextLine(p, QPointF(32, y + (rowH - name.lineHeight()) / 2), QString::fromLatin1(row.name), name);
      drawTextLine(p, QPointF(120, y + (rowH - figures.lineHeight()) / 2),
                   QStringLiteral("k %1  c %2  ζ %3").arg(row.d.stiffness, 0, 'f', 1).arg(row.d.damping, 0, 'f', 2)
                       .arg(row.d.dampingRatio(), 0, 'f', 2),
                   figures);
      // x(t) over 0.8 s.
      const QRectF plot(360, y + 6, 360, rowH - 12);
      p.setPen(QPen(look.outline(), 1));
      // The target line sits a fifth of the way down, leaving headroom for an overshoot of up to
      // 25 %. In a 32 px plot, 1 is 25.6 px above the base.
      const double oneY = plot.top() + plot.height() * 0.2;
      p.drawLine(QPointF(plot.left(), oneY), QPointF(plot.right(), oneY));
      const SpringSimulation sim(row.d, 0, 1, 0);
      QPainterPath path;
      for (int k = 0; k <= 160; ++k) {
        const double t = 0.8 * k / 160.0;
        const QPointF pt(plot.left() + k / 160.0 * plot.width(), plot.bottom() - sim.x(t) * (plot.bottom() - oneY));
        k == 0 ? path.moveTo(pt) : path.lineTo(pt);
      }
      p.setPen(QPen(look.primary(), 1.6));
      p.drawPath(path);
      // The third bound scales with the natural frequency, the root of stiffness over mass, so a
      // stiffer spring gets a looser one: stiffness 300 with mass 1 gives about 0.0173.
      const Tolerance tol{0.001, 0.001, std::sqrt(row.d.stiffness / row.d.mass) * 0.001};
      const SpringSimulation timed(row.d, 0, 1, 0, tol);
      // Counts whole frames until the simulation reports rest, so the result is rounded up to a
      // frame: 25 frames read as 417 ms. The cap of 600 ends the loop at 10 s for a spring that
      // has not settled.
      int frames = 0;
      while (frames < 600 && !timed.isDone(frames / 60.0)) ++frames;
      drawTextLine(p, QPointF(740, y + (rowH - figures.lineHeight()) / 2),
                   QStringLiteral("settles in %1 ms").arg(static_cast<int>(std::round(frames * 1000.0 / 60.0))), figures);
      y += rowH;
    }
    // The knob: press or drag on the track; each move retargets the travel spring.
    const QRectF t = track();
    drawTextLine(p, QPointF(t.left(), t.top() - 26), QStringLiteral("Press or drag on the track (travel spring, retargeted)"),
                 variant(look, AppTextStyle::footnote));
    p.setPen(Qt::NoPen);
    p.setBrush(look.surfaceHigh());
    p.drawRoundedRect(t, 14, 14);
    // Inset by 14 px at both ends so that the 12 px knob stays inside the rounded track at rest:
    // on a 900 px page, 0 is at x = 54 and 1 at x = 846.
    const double cx = t.left() + 14 + knob_.value() * (t.width() - 28);
    p.setBrush(look.primary());
    p.drawEllipse(QPointF(cx, t.center().y()), 12, 12);
  }

 private:
  SpringMotion knob_;
  Subscription sub_;
};

}  // namespace

ORVIA_GALLERY_PAGE(curves, "Curves", "Runtime", QSize(900, 680),
                   [](QWidget* parent) -> QWidget* { return new CurvesPage(parent); });
ORVIA_GALLERY_PAGE(springs, "Springs", "Runtime", QSize(900, 760),
                   [](QWidget* parent) -> QWidget* { return new SpringsPage(parent); });

}  // namespace orvia::gallery
