#pragma once
// The value text of controls that open a menu: one line, ellipsised, that cross-fades to a new
// text (the new one arrives late and eases out, the old one leaves early) while its width
// eases to the new text's width. The outgoing text takes no room of its own.
#include <QWidget>

#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class PopupValueText : public QWidget {
 public:
  static constexpr Duration kDuration = milliseconds(300);
  explicit PopupValueText(QString text, QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  bool isAnimating() const { return ticker_.isActive(); }
  // 0..1 through the change; 1 when settled.
  double progress() const { return progress_; }
  double incomingOpacity() const;
  double outgoingOpacity() const;
  // The width now: eased from the old text's width to the new one's.
  double currentWidth() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle style() const;
  double widthOf(const QString& text) const;
  void tick(Duration elapsed);
  QString text_, previous_;
  double fromWidth_ = 0;
  double progress_ = 1;
  Duration duration_ = kDuration;
  WidgetThemeContext theme_;
  Ticker ticker_;
};

}  // namespace orvia
