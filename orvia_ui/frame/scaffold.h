#pragma once
// The page layout of the kit. On a page the body is laid out over the whole page and scrolls
// under the bar that floats over its top: the body learns the covered height through its view
// padding and `FloatingBarScope`. An optional header sits fixed below the bar, an optional foot
// item at the bottom edge (its 64 px are added to the body's `BottomInset`). When keyboard focus
// lands on a control hidden under the bar, the nearest vertical scroll area jumps (after the
// frame) so the control shows just below the bar.
// Inside a bottom or form sheet the bar becomes the sheet's tool bar floating over the content
// (inset by 68 px), foot actions may follow the content, and the scaffold shrinks to its
// content when the sheet does not fill its detent.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

struct SheetProvider;
class SheetToolBar;

// How the scaffold stands: in a page, a side sheet, or a compact (bottom or form) sheet.
struct ScaffoldSurface {
  const SheetProvider* sheetProvider = nullptr;
  bool inSheet = false;
  bool inCompactSheet = false;
  bool inBottomSheet = false;
  static ScaffoldSurface of(const QWidget* context);
};

// The nearest floating-bar inset; else 68 in a compact sheet; else the top padding + 72.
double appBarInsetOf(const QWidget* context);
// The nearest top inset; else 68 in a compact sheet; else the app-bar inset + 12.
double contentTopPaddingOf(const QWidget* context);
// The mobile flag of the nearest view scope, read without watching it.
bool isMobileView(const QWidget* context);
// The bottom inset scope's value plus the view's bottom padding.
double bottomInsetWithPaddingOf(const QWidget* context);

// A compact sheet's page: the content under its tool bar, which floats over it behind a scrim,
// and an optional foot lifted with the sheet's overhang.
class FloatingHeaderBody : public QWidget {
 public:
  FloatingHeaderBody(QColor color, SheetToolBar* toolBar, QWidget* body, QWidget* foot, QWidget* parent = nullptr);
  QWidget* header() const { return header_; }
  QWidget* body() const { return body_; }
  QWidget* foot() const { return foot_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* header_;
  QWidget* tail_;
  SheetToolBar* toolBar_;
  QWidget* body_;
  QWidget* foot_;
};

// Pads its child below a floating bar (the app-bar inset); the child sees no top padding and a
// floating-bar inset of 0, so nested content does not clear the bar a second time.
class AppBarClearance : public QWidget {
 public:
  explicit AppBarClearance(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  double clearance() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();
  QWidget* child_;
  Lifetime watching_;
};

class OrviaScaffold : public QWidget {
 public:
  static constexpr double kFootExtent = 64;
  static constexpr double kCompactTop = 68;
  using HeaderBuilder = std::function<QWidget*(QWidget* parent)>;

  // A scaffold with a floating bar whose content is an `AppBar`.
  explicit OrviaScaffold(QWidget* parent = nullptr);
  // A scaffold with the given bar (none: no bar).
  OrviaScaffold(ScaffoldBar* bar, QWidget* parent);
  ~OrviaScaffold() override;

  ScaffoldBar* scaffoldBar() const { return bar_; }
  // The bar's content when it is an `AppBar`.
  AppBar* appBar() const;

  // The body is laid out over the whole page, behind the bar.
  void setBody(QWidget* body);
  // Lets go of the body without deleting it (it moves to another frame): this frame no longer
  // places it.
  void releaseBody();
  QWidget* body() const { return body_; }
  // The header is built again (with the content column) whenever `listenable` notifies.
  void setHeaderBuilder(HeaderBuilder builder);
  void setHeaderListenable(ChangeNotifier* listenable);
  QWidget* header() const { return header_; }
  void setFootItem(QWidget* foot);
  void setFoot(QWidget* foot) { setFootItem(foot); }
  QWidget* footItem() const { return foot_; }
  void setHideFoot(bool hide);
  // An action row under the content, in compact sheets.
  void setFootActions(QWidget* actions);
  void setBackgroundColor(std::optional<QColor> color);
  QColor backgroundColor() const;
  void setResizeToAvoidBottomInset(std::optional<bool> resize);

  ScaffoldSurface surface() const { return ScaffoldSurface::of(this); }
  bool isCompact() const { return compact_; }
  // Compact and not filling the sheet's detent: as tall as the content.
  bool shrinks() const { return shrink_; }
  // The height covered by the bar (or the sheet tool bar) above the content.
  double contentTop() const;
  // The height covered below the content: the floating bottom bar's inset and the foot, which
  // the page scrolls under.
  double contentBottomCover() const;
  double compactTop() const;
  double coveredHeight() const;
  // Where the body's content starts: below the bar and 12 px more (0 under a header).
  double contentTopInset() const;
  BarItemPresence* footPresence() const { return footPresence_; }
  QWidget* footActions() const { return footActions_; }
  QSize sizeHint() const override;
  // How many times the header was built.
  int headerBuilds() const { return headerBuilds_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Column;
  void init();
  void restructure();
  void buildHeader();
  void place();
  void publish();
  void handleFocusChange(QWidget* now);
  void reveal(QWidget* target);

  ScaffoldBar* bar_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* header_ = nullptr;
  HeaderBuilder headerBuilder_;
  ChangeNotifier* headerListenable_ = nullptr;
  Subscription headerWatch_;
  QWidget* foot_ = nullptr;
  bool hideFoot_ = false;
  QWidget* footActions_ = nullptr;
  std::optional<QColor> background_;
  std::optional<bool> resize_;
  bool compact_ = false;
  bool shrink_ = false;
  int headerBuilds_ = 0;
  // The content host: the body (and header) with its view padding and insets.
  Column* column_;
  QPointer<BarItemPresence> footPresence_;
  // The compact sheet's parts.
  QPointer<SheetToolBar> toolBar_;
  QPointer<FloatingHeaderBody> floating_;
  std::unique_ptr<WidgetThemeContext> theme_;
  Lifetime watching_;
  QMetaObject::Connection focusWatch_;
};

}  // namespace orvia
