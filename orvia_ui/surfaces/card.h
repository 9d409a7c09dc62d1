#pragma once
// The kit's card (a press surface on the next surface level with density-aware padding and
// minimum size, a selected and an error look, an optional right-arrow rule that enters its
// content), the card header row `InfoHeader` and the full-width action row `MoreActionButton`.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/press/press_surface.h"

namespace orvia {

class GlyphIcon;

struct CardConfig {
  bool suspended = false;
  bool entersOnArrowRight = false;
  bool selected = false;
  bool highlightsSelection = false;
  bool hasError = false;
  std::function<void()> onPressed;
  std::optional<QMarginsF> padding;
  std::optional<double> radius;  // 16 when absent
  std::optional<AppShape> shape;
  InteractionStatesController* statesController = nullptr;
  // The content takes the whole inner width (a row inside the card); cards leave it loose.
  bool childFills = false;
};

class Card : public PressSurface {
 public:
  explicit Card(CardConfig config, QWidget* child = nullptr, QWidget* parent = nullptr);
  void setCardConfig(CardConfig config);
  const CardConfig& cardConfig() const { return card_; }

  struct ContentColors {
    Color icon;
    Color text;
    bool operator==(const ContentColors&) const = default;
  };
  ContentColors contentColors() const;

  // Horizontal padding grows with density but never shrinks; vertical padding follows it.
  static QMarginsF paddingOf(const ThemeData& theme, const QMarginsF& padding);
  // 64 × 40 adjusted by density (desktop density: 56 × 32).
  static BoxConstraints minimumOf(const ThemeData& theme);
  // 48 × 48 adjusted by density when the theme pads tap targets, else none.
  static QSizeF tapTargetOf(const ThemeData& theme);
  // The right-arrow rule: focus the first focusable descendant of the focused widget, else
  // the next widget in the focus chain (not from inside a button).
  static bool enterActionOnRight(QKeyEvent* event);

 private:
  void rebuild();
  CardConfig card_;
  bool built_ = false;
  WidgetThemeContext cardTheme_;
  Subscription levelWatch_;
};

// A text style of the theme's typography (base styles of the theme, its font family).
TextStyle themeTextStyle(const ThemeData& theme, AppTextStyle style, bool emphasized = false);

struct Info {
  QString label;
  GlyphPtr glyph;
  bool operator==(const Info&) const = default;
};

// The header row of a card: glyph, title (one line, ellipsised, full text as tooltip), actions.
class InfoHeader : public QWidget {
 public:
  InfoHeader(Info info, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QMarginsF paddingUsed() const;
  double rowHeight() const;
  QRectF labelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  TextStyle labelStyle() const;
  Info info_;
  GlyphIcon* icon_ = nullptr;
  std::vector<QWidget*> actions_;
  WidgetThemeContext theme_;
};

// A full-width action row drawn as a card: label and a chevron, or a trailing text.
class MoreActionButton : public QWidget {
 public:
  MoreActionButton(std::function<void()> onPressed, QString label, std::optional<QString> trailing = std::nullopt,
                   QWidget* parent = nullptr);
  Card* card() const { return card_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Card* card_;
};

// The action row's chevron: one line through (8.75, 5.5), (15.25, 12) r 0.4 and (8.75, 18.5).
const GlyphPtr& chevronGlyph();

}  // namespace orvia
