/*
 * Paints the caret of an editing core and runs its blink in place of Qt's own caret. Each paint
 * call records the caret's rectangle, and a blink, a colour change or a restart then repaints just
 * that rectangle. The event filter restarts the blink whenever the core gains or loses focus.
 */
#include "orvia_ui/textinput/painted_caret.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QWidget>

namespace orvia {

namespace {
class CaretlessStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};
}  // namespace

QProxyStyle* PaintedCaret::caretlessLineStyle() {
  // The QPointer reads null once the application has deleted the style, so a later call builds a
  // new one.
  static QPointer<QProxyStyle> style;
  if (!style) {
    style = new CaretlessStyle;
    style->setParent(qApp);  // goes with the application
  }
  return style;
}

PaintedCaret::PaintedCaret(QWidget* core, QWidget* canvas) : QObject(core), core_(core), canvas_(canvas ? canvas : core) {
  core->installEventFilter(this);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { blink(); });
}

void PaintedCaret::setColor(QColor colour) {
  if (colour == colour_) return;
  colour_ = colour;
  if (!painted_.isEmpty()) canvas_->update(painted_);
}

void PaintedCaret::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  restart();
}

void PaintedCaret::restart() {
  phaseOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // The flash time is a whole cycle, so each phase lasts half of it: 1000 ms gives 500 on and 500
  // off. At zero or below no timer runs and the caret stays steady.
  if (core_->hasFocus() && shown_ && flash > 0) {
    timer_.start(flash / 2);
  } else {
    timer_.stop();
  }
  if (!painted_.isEmpty()) canvas_->update(painted_);
}

void PaintedCaret::blink() {
  phaseOn_ = !phaseOn_;
  if (!painted_.isEmpty()) canvas_->update(painted_);
}

bool PaintedCaret::drawnNow() const { return shown_ && phaseOn_ && core_->hasFocus(); }

void PaintedCaret::paint(QPainter& painter, const QRect& at) {
  // Recorded in the hidden phase too, because the next blink needs it to know what to repaint.
  painted_ = QRect(at.left(), at.top(), kWidth, at.height());
  if (!drawnNow() || at.height() <= 0) return;
  painter.fillRect(painted_, colour_);
}

bool PaintedCaret::eventFilter(QObject* watched, QEvent* event) {
  if (watched == core_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) restart();
  return false;
}

}  // namespace orvia
