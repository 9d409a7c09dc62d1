#pragma once
// The bar at the top of a page, in two layers.
// `ScaffoldBar` is the slot the scaffold floats over the page: it rebuilds its content when its
// listenable notifies, paints a scrim that holds 0.9 alpha over the status area and fades out
// across the bar and 16 px below it, keeps its content clear of window caption controls, and
// hangs a 3 px loading bar below its bottom edge. The part below the edge is a separate
// widget that lets presses through to the page.
// `AppBar` is the bar's content: a leading button in a fixed-width slot, a title and a row of
// actions in a toolbar of fixed height at the bottom of the slot.
// `AppBarActionButton`, `genActions`, `separatedBy`, `ActionEdgeGap` and `isCompactBar` give
// every page's actions the same look and spacing.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyph.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class ActivityIndicator;
class LoadingBar;

// How one icon action is described: the action is disabled without `onPressed`.
struct IconButtonData {
  GlyphPtr glyph;
  std::function<void()> onPressed;
  std::optional<QString> tooltip;
  bool isLoading = false;
  bool isSelected = false;

  // The same glyph object, equal actions (both absent, the same function, or the very same
  // action object: two closures are never taken for equal), equal tooltips and flags.
  bool operator==(const IconButtonData& other) const;
  // "IconButtonData(glyph: …, onPressed: …, tooltip: …, isLoading: …, isSelected: …)".
  QString toString() const;
};
std::size_t qHash(const IconButtonData& data, std::size_t seed = 0);

// The status-area style over a bar of `colour`.
StatusBarStyle overlayStyleOn(QColor colour);

// 16 on mobile-sized views and inside any sheet, else 20.
bool isCompactBar(const QWidget* context, bool isMobile);
// The leading slot: the bar button's extent with 16 (compact) or 20 px on each side.
double appBarLeadingWidth(bool compact);
// 4 when the theme pads tap targets, else 0.
double tapPaddingOf(const QWidget* context);

// `inset` keeps 4 (mobile) or 8 px less the tap padding; `container` keeps the bar's edge
// distance, as the leading slot does on its side.
enum class AppBarActionEdge { inset, container };
double spaceOf(AppBarActionEdge edge, const QWidget* context, bool isMobile);

// The first item, then the separator and the item for each further one.
template <typename T>
std::vector<T> separatedBy(const std::vector<T>& items, const T& separator) {
  std::vector<T> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out.push_back(items[i]);
  }
  return out;
}

// An empty box as wide as the edge's space; it follows the view's mobile flag.
class ActionEdgeGap : public QWidget {
 public:
  explicit ActionEdgeGap(AppBarActionEdge edge, QWidget* parent = nullptr);
  AppBarActionEdge edge() const { return edge_; }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;

 private:
  AppBarActionEdge edge_;
  Subscription view_;
};

// The actions with 8 px gaps between them and a `container` edge gap after the last. Widgets
// cannot be shared, so each gap is its own empty box.
std::vector<QWidget*> genActions(const std::vector<QWidget*>& actions);

// An icon button for an action: its glyph (or `icon`) through a bar item glyph, a spinner and
// no action while loading, and the primary fill when selected (none under glass buttons).
class AppBarActionButton : public IconButton {
 public:
  static constexpr double kIndicatorSize = 20;
  explicit AppBarActionButton(IconButtonData data, QWidget* icon = nullptr, QWidget* parent = nullptr);
  const IconButtonData& data() const { return data_; }
  void setData(IconButtonData data);
  ActivityIndicator* indicator() const { return indicator_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void rebuild();
  std::unique_ptr<WidgetThemeContext> theme_;
  IconButtonData data_;
  QPointer<QWidget> icon_;
  ActivityIndicator* indicator_ = nullptr;
};

class AppBar : public QWidget {
 public:
  static constexpr int kHeight = 72;
  static constexpr int kCompactHeight = 48;
  // The title's text never grows past this factor, whatever the user's text scale.
  static constexpr double kTitleMaxTextScale = 1.2;
  // A text title wider than its slot first shrinks, to this share of its size at most, then
  // takes two lines, and only then loses its end.
  static constexpr double kTitleMinFit = 0.75;

  explicit AppBar(QWidget* parent = nullptr);

  void setLeading(QWidget* leading);
  QWidget* leading() const { return leading_; }
  // A text title (shrunk to fit, then on two lines, then elided) or a title widget centred in the title slot.
  void setTitle(const QString& title);
  void setTitleWidget(QWidget* title);
  QString title() const { return title_; }
  void setActions(std::vector<QWidget*> actions);
  void addAction(QWidget* action);
  const std::vector<QWidget*>& actions() const { return actions_; }
  void setCenterTitle(bool centre);
  bool titleCentred() const { return centerTitle_; }
  void setTitleSpacing(std::optional<double> spacing);
  void setToolbarHeight(std::optional<double> height);
  double toolbarHeight() const { return toolbarHeight_.value_or(kHeight); }
  void setTitleTextStyle(std::optional<TextStyle> style);
  void setSystemOverlayStyle(std::optional<StatusBarStyle> style);

  bool isCompact() const;
  int edgeSpace() const { return isCompact() ? 16 : 20; }
  int leadingWidth() const { return int(appBarLeadingWidth(isCompact())); }
  // The status-area style while the bar shows: the set one, else from the surface colour.
  StatusBarStyle overlayStyle() const;
  // The toolbar's rectangle: the bottom `toolbarHeight` of the bar, inside its side padding.
  QRect toolbarRect() const;
  QRect titleRect() const;
  // The title's text style with the clamped text scale applied.
  TextStyle titleStyle() const;
  // The text title as drawn at the present width: its fitted style, its lines joined by a
  // blank (the last one possibly cut) and their number.
  TextStyle shownTitleStyle() const;
  QString shownTitle() const;
  int shownTitleLines() const;
  // The title as assistive technology sees it: a heading named by the text title.
  QWidget* titleNode() const { return titleNode_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct TitleFit {
    TextStyle style;
    QStringList lines;
  };
  TitleFit titleFit() const;
  void place();
  void watchScopes();
  void publishIcons();
  QString title_;
  // Holds the actions under their icon colour.
  QWidget* actionsRow_;
  QWidget* titleNode_;
  std::unique_ptr<WidgetThemeContext> theme_;
  QWidget* titleWidget_ = nullptr;
  QWidget* leading_ = nullptr;
  std::vector<QWidget*> actions_;
  bool centerTitle_ = false;
  std::optional<double> titleSpacing_;
  std::optional<double> toolbarHeight_;
  std::optional<TextStyle> titleTextStyle_;
  std::optional<StatusBarStyle> overlayStyle_;
  Lifetime watching_;
};

// How far the scroll view lying under `over` (a widget that lets presses through, laid over its
// siblings) has been scrolled from its start, in pixels; none when no scroll view lies there.
// Defined with the scaffold, which knows the kit's scroll views.
std::optional<double> scrolledUnder(const QWidget* over);

// The bar slot of a scaffold. `builder` makes the content (an `AppBar` in the application);
// when `listenable` notifies the content is built again. A bar made without a parent builds
// its content once it has one, so the content sees the theme and scopes it will live under.
class ScaffoldBar : public QWidget {
 public:
  static constexpr int kScrimExtension = 16;
  static constexpr int kLoadingBarHeight = 3;
  struct Config {
    bool compact = false;
    ChangeNotifier* listenable = nullptr;
    std::function<QWidget*(QWidget* parent)> builder;
    std::optional<QColor> color;  // scrim colour; default the page level's
  };
  explicit ScaffoldBar(Config config, QWidget* parent = nullptr);
  ~ScaffoldBar() override;

  bool compact() const { return config_.compact; }
  double preferredHeight() const { return config_.compact ? AppBar::kCompactHeight : AppBar::kHeight; }
  // The preferred height, below the view's top padding when floating.
  QSize sizeHint() const override;
  QWidget* content() const { return content_; }
  // The scrim's solid share of the bar: all of it (rows scrolled under fade out below its edge).
  double solidFraction() const;
  QColor scrimColor() const;
  // The left padding the content gets to clear caption controls (0 when none are reserved).
  double windowControlsClearance() const;

  void setLoading(bool loading);
  bool loading() const { return loading_; }
  LoadingBar* loadingBar() const;
  // The widget under the bar's bottom edge: the scrim's tail and the loading bar; presses pass.
  QWidget* skirt() const;
  // Places the bar at `rect` (the covered height) and its skirt below it.
  void place(const QRect& rect);
  // The number of times the content was built.
  int builds() const { return builds_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Skirt;
  void build();
  void layoutContent();
  void paintScrim(QPainter& painter, double offset, double width);
  Config config_;
  QWidget* content_ = nullptr;
  Skirt* skirt_;
  QPointer<QWidget> skirtAlive_;
  bool loading_ = false;
  int builds_ = 0;
  Subscription rebuild_;
  Lifetime watching_;
  std::unique_ptr<WidgetThemeContext> theme_;
};

}  // namespace orvia
