#pragma once
// The dashboard's small drawing vocabulary: the card surface and header, status chips, the
// card palette, shadows, text styles, density scope, a few layout pieces and the number and
// traffic formatters the cards share. All are presentation only: they read the theme and the
// density scope, never the application state.
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "net/update_package.h"
#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class FocusRingRule;
class IconButton;
}

namespace veldra {

enum class DashboardDensity { mobile, compact };
enum class DashboardChipTone { idle, ok, warn };

// The density and scale below a widget: the nearest scope's, else `mobile` and 1.0.
struct DashboardDensityScope {
  static DashboardDensity of(const QWidget* widget);
  static double scaleOf(const QWidget* widget);
  // Dependants rebuild when density or scale differ (a scale that is not a number always does).
  static bool differs(DashboardDensity a, double scaleA, DashboardDensity b, double scaleB);
};

double dashboardCardRadius(DashboardDensity density);
QMarginsF dashboardCardPadding(DashboardDensity density);
double dashboardHeaderHeight(double scale);

struct DashboardColors {
  orvia::Color page, card, block, inset, accentSoft;
  orvia::Color successContainer, onSuccessContainer, warning, warningContainer, onWarningContainer;
  static DashboardColors of(const orvia::ColorScheme& scheme);
};

struct DashboardShadow {
  QColor color;
  QPointF offset;
  double blurRadius = 0;
  double spread = 0;
  bool operator==(const DashboardShadow&) const = default;
};
struct DashboardShadows {
  static const std::vector<DashboardShadow>& e1(orvia::Brightness brightness);
  static const std::vector<DashboardShadow>& e2(orvia::Brightness brightness);
  // (alpha byte, vertical offset, blur, spread) as drawn.
  static DashboardShadow make(int alpha, double dy, double blur, double spread = 0);
};
// Paints the shadows of `path`, each blur as the kit's cached box blur.
void paintDashboardShadows(QPainter& painter, const QPainterPath& path, const std::vector<DashboardShadow>& shadows);
// How far beyond the caster's edges the shadows are drawn (three deviations of each blur).
QMargins dashboardShadowReach(const std::vector<DashboardShadow>& shadows);

struct DashboardText {
  static orvia::TextStyle label(const orvia::ThemeData& theme);
  static orvia::TextStyle figure(const orvia::ThemeData& theme, orvia::AppTextStyle style, std::optional<orvia::Color> color = {});
  static orvia::TextStyle unit(const orvia::ThemeData& theme, orvia::AppTextStyle style = orvia::AppTextStyle::subheadline);
  static orvia::TextStyle mobileCardTitle(const orvia::ThemeData& theme);
};

// ---- formatters
QString dashboardCount(qint64 n);
QString dashboardTraffic(double bytes);
double dashboardTrafficShare(double used, double total);
QString dashboardTrafficPercent(double share);
// Received, and " / " with the total when it is above 0 (value and unit without a blank).
QString updateProgressText(const UpdateDownloading& downloading);

// ---- layout rules
// The width the trailing element of a capped row may take.
double cappedTrailingWidth(double width, double spacing, double trailingShare);
// The fade mask's opaque stop for a masked area `height` high (the last 44 fade out).
double fadeOutStop(double height);
// The child a press at `local` raises, by the children's boxes (left/top inclusive); none
// when the press hits no child.
std::optional<int> raisedChildAt(const std::vector<QRectF>& boxes, QPointF local);

// For a widget that places its children by hand: whether `event` is a child asking for another
// size (its text laid out at a new scale); the widget has then asked its own parent again. Being
// shown counts too: a child that asked while the widget was hidden asked where no one heard it
// (a hidden widget's request does not reach its parent).
bool childAskedForSize(QWidget* widget, const QEvent* event);

// ---- widgets
struct DashboardCardConfig {
  std::optional<QMarginsF> padding;
  std::function<void()> onTap;
  QString semanticLabel;
  std::optional<QColor> side;
};

// A card with `onTap` is a button to the keyboard (Tab reaches it, Return, Enter or Space
// taps it, its ring shows while the keyboard holds it) and to a screen reader (a press action).
class DashboardCard : public QWidget, public orvia::AccessibleSource {
 public:
  DashboardCard(DashboardCardConfig config, QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QMarginsF padding() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  ~DashboardCard() override;
  // The kit's ring rule: focused, and focus last moved by keyboard.
  bool focusRingShown() const;
  orvia::AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DashboardCardConfig config_;
  QWidget* child_;
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<orvia::FocusRingRule> ring_;  // last: it goes first
};

// Read by assistive tools as its label.
class DashboardChip : public QWidget, public orvia::AccessibleSource {
 public:
  DashboardChip(QString label, DashboardChipTone tone, bool showDot = false, bool large = false, QWidget* parent = nullptr);
  orvia::AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::StaticText, .name = label_, .excluded = label_.isEmpty()};
  }
  // Fill and foreground for the tone.
  static std::pair<orvia::Color, orvia::Color> colorsOf(DashboardChipTone tone, const orvia::ColorScheme& scheme);
  void set(QString label, DashboardChipTone tone, bool showDot);
  const QString& label() const { return label_; }
  DashboardChipTone tone() const { return tone_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  DashboardChipTone tone_;
  bool showDot_;
  bool large_;
  orvia::WidgetThemeContext theme_;
};

// A row inside a card that a press, the keyboard (Tab reaches it; Return, Enter or Space
// activate it) and a screen reader (a press action named `label`) all open; its ring shows
// while the keyboard holds it. Lay the row's content out with a layout set on it.
class DashboardPressRow : public QWidget, public orvia::AccessibleSource {
 public:
  DashboardPressRow(std::function<void()> onPressed, QString label, QWidget* parent = nullptr);
  ~DashboardPressRow() override;
  // The kit's ring rule: focused, and focus last moved by keyboard.
  bool focusRingShown() const { return ring_; }
  orvia::AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Halo;
  void showRing(bool shown);
  std::function<void()> onPressed_;
  QString label_;
  bool ring_ = false;
  QPointer<QWidget> halo_;  // the ring, a little outside the row (a child of the row's parent)
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<orvia::FocusRingRule> rule_;  // last: it goes first
};

struct DashboardCardHeaderConfig {
  orvia::GlyphPtr glyph;
  QString title;
  std::vector<QWidget*> titleTrailing;
  std::vector<QWidget*> actions;
  bool showChevron = false;
  // With it, the chevron is a button (for the keyboard and screen readers) named `chevronLabel`.
  std::function<void()> onChevron;
  QString chevronLabel;
};
QWidget* dashboardCardHeader(DashboardCardHeaderConfig config, QWidget* parent = nullptr);

// A 32 × 32 icon button with an 18 glyph in the muted colour.
orvia::IconButton* dashboardIconButton(orvia::GlyphPtr glyph, QString tooltip, std::function<void()> onPressed,
                                       QWidget* parent = nullptr);

}  // namespace veldra
