#pragma once
// Small pieces of grouped list sections: the header's padding rule, the footnote under a group,
// and the round selection badge of list rows.

#include <QMarginsF>
#include <QString>
#include <QWidget>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// A header is as high as a row of section buttons (`buttonSide`) whether or not it has any, its
// title line staying where plain padding would put it; the bottom keeps at least 6.
QMarginsF listHeaderContentPadding(double textScale, double titleLineHeight, double buttonSide);

// The footnote under a group: caption text, left-aligned, padded 16/8/16/0 (shrinking with a
// small text scale, never growing).
class ListFooter : public QWidget {
 public:
  explicit ListFooter(QString footer, QWidget* parent = nullptr);
  void setTextScale(double scale);
  QMarginsF padding() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString footer_;
  double textScale_ = 1;
  WidgetThemeContext theme_;
};

// A round mark with a glyph: primary filled, or primary at 0.14 when soft.
class SelectionBadge : public QWidget {
 public:
  SelectionBadge(double size, GlyphPtr glyph, bool soft, QWidget* parent = nullptr);
  QColor fillColour() const;
  QColor glyphColour() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  GlyphPtr glyph_;
  bool soft_;
  WidgetThemeContext theme_;
};

}  // namespace orvia
