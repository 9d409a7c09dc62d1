#pragma once
// Gallery page "Colours": the swatches of every colour role of five seeded schemes, light and
// dark, and a theme cross-fade stepped on a clock. The page follows the Theme above it (its
// background and labels) and cross-fades to a new one on its frame clock.

#include <QList>
#include <QWidget>

#include <chrono>
#include <memory>

#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme_cross_fade_host.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {

class ColourSwatchesPage : public QWidget {
 public:
  struct Row {
    Color seed;
    ColorStyle style;
  };
  // The five seeds shown by default: the kit's default scheme (soft), the start-up blue
  // (vivid), a green (tinted), a pink (vivid) and a disliked olive (vivid, its tertiary fixed).
  static QList<Row> defaultRows();

  explicit ColourSwatchesPage(QWidget* parent = nullptr);

  const QList<Row>& rows() const { return rows_; }

  // The page's theme (its background and labels): the Theme above it, or one set here.
  // Changing it to another object cross-fades the page over 200 ms, ticked by the page's
  // frame clock.
  void setTheme(ThemeDataPtr theme);
  const ThemeDataPtr& theme() const { return theme_; }
  // One tick of the frame clock; true while the fade needs frames.
  bool onFrame(std::chrono::microseconds timestamp);
  const ThemeCrossFade& crossFade() const { return fadeHost_.fade(); }
  bool isTicking() const { return fadeHost_.isTicking(); }

  // The page at its size, as painted (the cross-fade included).
  QImage renderToImage(double devicePixelRatio = 1.0) const;

  // Where each swatch of the page is drawn (for tests): row, brightness, role index.
  QRect swatchRect(int row, Brightness brightness, int roleIndex) const;
  // The frames of the fade strip: the theme cross-fade from the first row's light theme to
  // its dark theme, stepped on a fake clock at these times.
  static QList<std::chrono::milliseconds> fadeStripTimes();
  QRect fadeStripFrameRect(int index) const;

  QSize sizeHint() const override;
  // The page's size with `rowCount` seed rows (the gallery's shot size).
  static QSize sizeForRows(int rowCount);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintContent(QPainter& p) const;
  void paintSchemePanel(QPainter& p, const QRect& r, const ColorScheme& s, const QString& title) const;
  void paintFadeStrip(QPainter& p) const;

  ThemeCrossFade::Box crossFadeBox();

  QList<Row> rows_;
  ThemeDataPtr theme_;
  ThemeCrossFadeHost fadeHost_;
};

}  // namespace orvia
