#pragma once
// The glyph components: GlyphIcon (a glyph in the ambient icon theme), AnimatedGlyph (fill
// follows a selection with a small pop), CaptionIcon (the window caption symbols),
// SelectionCheck (the primary check mark) and ExpandIcon (a chevron that turns half a turn).
// Colours come from Theme::of; animations run on the widget's frame clock only while moving.

#include <QWidget>

#include <memory>
#include <optional>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class GlyphIcon : public QWidget {
 public:
  explicit GlyphIcon(GlyphPtr glyph, QWidget* parent = nullptr);

  void setFill(std::optional<double> fill);
  void setIconSize(std::optional<double> size);
  void setColor(std::optional<QColor> color);
  // Scale about the centre (AnimatedGlyph's pop).
  void setScale(double scale);

  // The values the icon paints with, after the icon theme's defaults.
  double effectiveSize() const;
  double effectiveFill() const;
  QColor effectiveColor() const;
  GlyphPainter painter() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Moving icons skip the raster cache (every frame would be a new entry).
  virtual bool isAnimating() const { return false; }

 private:
  GlyphPtr glyph_;
  std::optional<double> fill_;
  std::optional<double> size_;
  std::optional<QColor> color_;
  double scale_ = 1.0;
  WidgetThemeContext theme_;
  Subscription iconTheme_;
};

class SelectionCheck : public GlyphIcon {
 public:
  explicit SelectionCheck(QWidget* parent = nullptr);
};

class AnimatedGlyph : public GlyphIcon {
 public:
  AnimatedGlyph(GlyphPtr glyph, bool selected, QWidget* parent = nullptr);
  ~AnimatedGlyph() override;

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  double curvedFill() const;
  double popScale() const;

 protected:
  bool isAnimating() const override;

 private:
  void sync();
  bool selected_;
  std::unique_ptr<AnimationController> fill_;
  std::unique_ptr<AnimationController> pop_;
  Lifetime listening_;
};

class CaptionIcon : public QWidget {
 public:
  explicit CaptionIcon(CaptionGlyph glyph, QWidget* parent = nullptr);
  void setGlyph(CaptionGlyph glyph);
  QColor effectiveColor() const;
  QSize sizeHint() const override { return QSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CaptionGlyph glyph_;
  WidgetThemeContext theme_;
  Subscription iconTheme_;
};

class ExpandIcon : public GlyphIcon {
 public:
  explicit ExpandIcon(bool expanded, QWidget* parent = nullptr);
  ~ExpandIcon() override;
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Half turns: 0 upright, 0.5 turned.
  double turns() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool expanded_;
  std::unique_ptr<AnimationController> controller_;
  Subscription listening_;
};

}  // namespace orvia
