#pragma once
// The text field's caret, painted by the field's editing cores themselves: 2 wide, solid, in the
// colour the field gives it (its error colour while it has an error), blinking at the platform's
// flash time while the core has focus. Qt's own caret is drawn inverted over whatever lies
// under it and is switched off in the cores.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QPainter;
class QProxyStyle;
class QWidget;

namespace orvia {

class PaintedCaret : public QObject {
 public:
  static constexpr int kWidth = 2;
  // `core` holds the focus; `canvas` (the core itself, or its viewport) is repainted where the
  // caret stands whenever it blinks or moves.
  explicit PaintedCaret(QWidget* core, QWidget* canvas = nullptr);

  void setColor(QColor colour);
  QColor color() const { return colour_; }
  // Hidden altogether (a read-only core, a field that shows no cursor).
  void setShown(bool shown);
  // The caret moved or the text changed: shown at once, the blink starts over.
  void restart();
  // Whether it is drawn now (shown, focused, in the visible phase of its blink).
  bool drawnNow() const;
  // Paints it at `at` (the caret's line box, only its left edge and height are used).
  void paint(QPainter& painter, const QRect& at);
  // The rectangle last painted, in the core's coordinates (empty when none).
  QRect painted() const { return painted_; }

  // A style for line editors that draws no caret of Qt's own (shared, owned by the kit).
  static QProxyStyle* caretlessLineStyle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void blink();
  QWidget* core_;
  QWidget* canvas_;
  QColor colour_;
  bool shown_ = true;
  bool phaseOn_ = true;
  QRect painted_;
  QTimer timer_;
};

}  // namespace orvia
