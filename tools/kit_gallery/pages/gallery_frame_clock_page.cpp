// The frame clock: what it has asked for and run, a pulsing mark that runs only while "Run" is
// on, and the reduce-motion switch. An idle page asks for no frames: the counters stand still.
#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows the live counters of one FrameClock beside a circle whose controller runs on that same
// clock. A press changes running_ or the shared animation switch; painting only reads state. Pulse
// ticks and switch changes both call update(), so the counters are refreshed as a side effect of
// those repaints. With the pulse at rest, nothing on the page schedules a repaint until the next
// press or switch change.
class FrameClockPage : public LookedWidget {
 public:
  explicit FrameClockPage(QWidget* parent)
      : LookedWidget(parent), clock_(FrameClock::of(this)), pulse_(clock_, milliseconds(900)) {
    subs_.add(pulse_.listen([this]() { update(); }));
    subs_.add(AnimationSwitch::listen([this](bool) { update(); }));
  }

 protected:
  // The button rectangles are used for both hit testing and painting, so a moved button stays
  // clickable where it is drawn.
  QRectF runButton() const { return QRectF(32, 300, 120, 40); }
  QRectF motionButton() const { return QRectF(168, 300, 200, 40); }

  void mousePressEvent(QMouseEvent* e) override {
    if (runButton().contains(e->position())) {
      running_ = !running_;
      // Stopping eases the value back to 0 over 200 ms instead of freezing the ring at its current
      // size, so frames can still follow after running_ has turned false.
      if (running_) pulse_.repeat(std::nullopt, std::nullopt, true);
      else pulse_.animateTo(0.0, milliseconds(200));
    } else if (motionButton().contains(e->position())) {
      // The switch is static, so this flips it for its other users as well, not just for this
      // page.
      AnimationSwitch::setAnimationsDisabled(!AnimationSwitch::animationsDisabled());
      // A running pulse is started again so that it runs under the new setting; a stopped one is
      // left alone.
      if (running_) pulse_.repeat(std::nullopt, std::nullopt, true);
    }
    // Runs for a press anywhere, so clicking beside the buttons also brings the counters up to
    // date.
    update();
  }

  void paintButton(QPainter& p, const QRectF& r, const QString& text, bool on, const GalleryLook& look) {
    p.setPen(Qt::NoPen);
    p.setBrush(on ? look.primary() : look.surfaceHigh());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    TextStyle s = look.style(AppTextStyle::subheadline, true);
    s.color = on ? look.surface() : look.onSurface();
    const double w = textLineWidth(text, s);
    drawTextLine(p, QPointF(r.center().x() - w / 2, r.center().y() - s.lineHeight() / 2), text, s);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Frame clock"),
                               QStringLiteral("One clock asks for frames only while something animates"));
    // The height cancels y out: the card ends at 360 whatever the header returns, 20 pixels below
    // the buttons, which end at 340.
    paintCard(p, QRectF(16, y, width() - 32, 300 - y + 60), look);
    const TextStyle label = variant(look, AppTextStyle::subheadline);
    // Tabular digits share one width, so a counter does not jitter sideways as its digits change.
    const TextStyle value = look.style(AppTextStyle::title3).toTabular();
    const struct { const char* label; QString value; } stats[] = {
        {"frames asked for", QString::number(clock_.frameRequestCount())},
        {"frames run", QString::number(clock_.frameCount())},
        {"callbacks waiting", QString::number(clock_.transientCallbackCount())},
        {"animations", AnimationSwitch::animationsDisabled() ? QStringLiteral("disabled") : QStringLiteral("enabled")},
    };
    double x = 32;
    for (const auto& s : stats) {
      drawTextLine(p, QPointF(x, y + 16), QString::fromLatin1(s.label), label);
      drawTextLine(p, QPointF(x, y + 40), s.value, value);
      x += 200;
    }
    // The pulse.
    const QPointF centre(width() - 140, y + 150);
    const double v = pulse_.value();
    QColor ring = look.primary();
    // The ring fades as it grows: alpha 0.75 and radius 30 at v = 0, 0.5 and 50 at v = 0.5, 0.25
    // and 70 at v = 1.
    ring.setAlphaF(static_cast<float>(0.25 + 0.5 * (1 - v)));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(centre, 30 + 40 * v, 30 + 40 * v);
    p.setBrush(look.primary());
    p.drawEllipse(centre, 26, 26);
    drawTextLine(p, QPointF(32, y + 100), running_ ? QStringLiteral("Running: a repeating controller ticks every frame")
                                                   : QStringLiteral("Idle: no frame is asked for"),
                 look.style(AppTextStyle::body));
    paintButton(p, runButton(), running_ ? QStringLiteral("Stop") : QStringLiteral("Run"), running_, look);
    paintButton(p, motionButton(), QStringLiteral("Reduce motion"), AnimationSwitch::animationsDisabled(), look);
  }

 private:
  // Order matters: clock_ must be bound before pulse_, which is constructed from it, and subs_
  // comes after pulse_ so that it is destroyed first.
  FrameClock& clock_;
  AnimationController pulse_;
  Lifetime subs_;
  bool running_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(frameclock, "Frame clock", "Runtime", QSize(900, 400),
                   [](QWidget* parent) -> QWidget* { return new FrameClockPage(parent); });

}  // namespace orvia::gallery
