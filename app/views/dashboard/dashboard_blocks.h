#pragma once
// The layout pieces of the dashboard vocabulary beside the card surface: a single styled text
// line, the fit text, the shape badge, the block, the connected buttons with their raised row,
// and the fade-out mask. Presentation only, like the card surface.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/runtime/accessible_node.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/shapes/rounded_polygon.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class AnimationController;
class PressSurface;
class FocusRingRule;
class StandOffRing;
}  // namespace orvia

namespace veldra {

using DashboardStyle = std::function<orvia::TextStyle(const orvia::ThemeData&)>;

// The family flags are drawn in; mapped once to the installed colour emoji font.
QString dashboardFlagFamily();
orvia::TextStyle dashboardFlagStyle(double fontSize);

// One line of text in a theme style, cut with an ellipsis (a tooltip then offers it whole).
// Read by assistive tools as its text (unless it is part of a control named for it).
class DashboardLine : public QWidget, public orvia::AccessibleSource {
 public:
  DashboardLine(QString text, DashboardStyle style, QWidget* parent = nullptr);
  orvia::AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::StaticText, .name = text_, .excluded = excluded_ || text_.isEmpty()};
  }
  // Inside a control whose own name says the same: not read a second time.
  void setAccessibleExcluded(bool excluded) { excluded_ = excluded; }
  void setText(const QString& text);
  void setStyle(DashboardStyle style);
  const QString& text() const { return text_; }
  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }
  // The ellipsis is drawn; false while the text fits.
  bool isCut() const;
  orvia::TextStyle resolvedStyle() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  DashboardStyle style_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool excluded_ = false;
  orvia::WidgetThemeContext theme_;
};

// Shrinks its text to fit, down to three quarters; beyond that it is cut with an ellipsis and
// offers the whole text as a tooltip.
class DashboardFitText : public QWidget, public orvia::AccessibleSource {
 public:
  DashboardFitText(QString text, DashboardStyle style, QWidget* parent = nullptr);
  orvia::AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::StaticText, .name = text_, .excluded = text_.isEmpty()};
  }
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // The scale the text is drawn at for `available` width, and whether it is cut (then at
  // three quarters too).
  static std::pair<double, bool> fitFor(double textWidth, double available);
  // `text` cut to `available` with an ellipsis, whole characters only: after its last whole
  // word when one fits beyond the first (a leading flag stays), else within the word.
  static QString elided(const QString& text, const orvia::TextStyle& style, double available);
  double scale() const { return fitFor(naturalWidth(), width()).first; }
  bool isCut() const { return fitFor(naturalWidth(), width()).second; }
  double naturalWidth() const;
  // The style laid out at the text scale where the text stands; none outside a theme.
  std::optional<orvia::TextStyle> resolvedStyle() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  DashboardStyle style_;
  orvia::WidgetThemeContext theme_;
};

// Outlines a unit-square path with a border side of `sideWidth` logical pixels on a badge
// `size` wide, inside, on or outside the shape as the side's alignment asks.
void strokeUnitShape(QPainter& painter, const QPainterPath& unitPath, const orvia::BorderSide& side, double size);

struct ShapeBadgeConfig {
  orvia::shapes::RoundedPolygonPtr shape;
  QColor color;
  double size = 48;
  double rotation = 0;  // radians
  std::optional<orvia::BorderSide> side;
  bool operator==(const ShapeBadgeConfig&) const = default;
};

// A kit shape filled on a square of `size`, rotated about its centre; the child is centred.
class ShapeBadge : public QWidget {
 public:
  explicit ShapeBadge(ShapeBadgeConfig config, QWidget* child = nullptr, QWidget* parent = nullptr);
  void setConfig(const ShapeBadgeConfig& config);
  const ShapeBadgeConfig& config() const { return config_; }
  QWidget* child() const { return child_; }
  void setChild(QWidget* child);
  int paintCount() const { return paints_; }
  QSize sizeHint() const override;
  static void paintShape(QPainter& painter, const QSizeF& size, const ShapeBadgeConfig& config);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ShapeBadgeConfig config_;
  QPointer<QWidget> child_;
  int paints_ = 0;
};

struct DashboardBlockConfig {
  double radius = 16;
  std::optional<QColor> color;  // none: the palette's block colour
  QMarginsF padding;
  std::function<void()> onTap;
  QString semanticLabel;
};

// A rounded block around a row or column; with onTap a kit press surface with the ink look.
class DashboardBlock : public QWidget {
 public:
  DashboardBlock(DashboardBlockConfig config, QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return child_ && child_->hasHeightForWidth(); }
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor fill() const;
  DashboardBlockConfig config_;
  QWidget* child_;
  orvia::PressSurface* press_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

struct DashboardConnectedButtonConfig {
  std::optional<bool> selected;  // none: not part of a choice
  bool isFirst = false;
  bool isLast = false;
  double outerRadius = 26;
  double innerRadius = 12;
  QColor color;  // invalid: the palette's block colour
  std::function<void()> onPressed;
  QString semanticLabel;
  // The content for a foreground colour.
  std::function<QWidget*(const QColor& foreground)> builder;
};

// One segment of a connected row: its start and end corners follow the row's ends; the fill
// and corners move towards the selected look over 240 ms.
// A button of a connected group: assistive tools press it, and one that holds a choice tells
// whether it is the current one.
class DashboardConnectedButton : public QWidget, public orvia::AccessibleSource {
 public:
  explicit DashboardConnectedButton(DashboardConnectedButtonConfig config, QWidget* parent = nullptr);
  orvia::AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  ~DashboardConnectedButton() override;
  void setConfig(DashboardConnectedButtonConfig config);
  const DashboardConnectedButtonConfig& config() const { return config_; }
  // The corner radii (top-left, top-right, bottom-right, bottom-left) at selection `t`.
  static std::array<double, 4> radiiAt(const DashboardConnectedButtonConfig& config, double t, bool rightToLeft);
  QSize sizeHint() const override;
  // The kit's focus ring (focus last moved by keyboard); it stands off a selected button.
  bool focusRingShown() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuildContent();
  void syncRing();
  QColor foreground() const;
  DashboardConnectedButtonConfig config_;
  std::unique_ptr<orvia::AnimationController> t_;
  Subscription repaint_;
  QWidget* content_ = nullptr;
  bool pressed_ = false;
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<orvia::StandOffRing> standOff_;
  std::unique_ptr<orvia::FocusRingRule> ring_;  // last: it goes first
};

// The buttons in a row 3 apart; the button pressed last is painted above its neighbours.
class DashboardConnectedGroup : public QWidget {
 public:
  DashboardConnectedGroup(std::vector<DashboardConnectedButton*> buttons, QWidget* parent = nullptr);
  const std::vector<DashboardConnectedButton*>& buttons() const { return buttons_; }
  std::optional<int> raised() const { return raised_; }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void press(QPointF local);
  std::vector<DashboardConnectedButton*> buttons_;
  std::optional<int> raised_;
};

// Shows a scrolling child under a mask whose last 44 pixels fade to transparent.
class DashboardFadeOut : public QWidget {
 public:
  explicit DashboardFadeOut(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
};

}  // namespace veldra
