#pragma once
// Sheets whose content is a small stack of pages. `NestedPagedSheet` gives a sheet its own page
// navigator (pages slide in with the card transition and the sheet follows the height of the
// page shown) while the sheet stays one route of the outer navigator; the back action pops a
// pushed page first and closes the sheet on its first page. `FormSheetRoute` is the desktop
// form sheet: a card of at most 440 × 720 over the scrim, centred or bottom-aligned, whose
// dismissal asks the paged sheet inside it first.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/navigation/alert_motion.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator_resizable.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_scroll.h"

namespace orvia {

enum class FormSheetLayout { centered, bottomAligned };
const char* toString(FormSheetLayout layout);  // "FormSheetLayout.centered", ...
inline constexpr double kFormSheetRadius = 34;

// A page inside a sheet's page navigator. In a snap sheet it owns a scroll controller coupled
// to the sheet, which its page's scroll view takes (`scrollController`).
class PagedSheetRoute : public CardPageRoute {
 public:
  using PageBuilder = std::function<QWidget*(QWidget* parent)>;
  explicit PagedSheetRoute(PageBuilder builder);
  ~PagedSheetRoute() override;
  SheetScrollController* scrollController() const { return controller_.get(); }
  // The corner radius of the page card: the sheet's in a bottom sheet, 34 in a form sheet.
  static double cardRadiusOf(const QWidget* context);
  // The page's card takes the sheet's corners while it moves.
  shapes::CornerRadii cornerRadius() const override;

 private:
  std::unique_ptr<SheetScrollController> controller_;
};

class NestedPagedSheet : public QWidget {
 public:
  using PageBuilder = std::function<QWidget*(QWidget* parent)>;
  // `onClose` runs instead of closing when the back action reaches the first page; `onDismiss`
  // runs instead of closing on a scrim click (told whether pages are pushed).
  NestedPagedSheet(PageBuilder builder, std::function<void()> onClose = {},
                   std::function<RouteFuture<bool>(bool pagesPushed)> onDismiss = {}, QWidget* parent = nullptr);
  ~NestedPagedSheet() override;

  Navigator* pages() const { return resizable_->navigator(); }
  NavigatorResizable* resizable() const { return resizable_; }
  bool hasPushedPages() const { return pages() && pages()->canPop(); }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  void handlePop();
  RouteFuture<bool> handleDismiss();
  // Re-reads the dismiss slot of the enclosing sheet (after the sheet moved).
  void didChangeDependencies();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void closeSheet(const QVariant& result = QVariant());
  // Outside a bottom or form sheet the card is as tall as the page shown, at the foot.
  bool standsAtTheFoot() const { return !isCompactSheet(SheetProvider::typeOf(this)); }
  void placeCard();
  void releaseSlot();

  PageBuilder builder_;
  std::function<void()> onClose_;
  std::function<RouteFuture<bool>(bool)> onDismiss_;
  NavigatorResizable* resizable_;
  SheetDragHandle* handle_ = nullptr;
  std::shared_ptr<DismissSlot> slot_;
  std::unique_ptr<PopGuard> guard_;
  Subscription resized_;
  bool pressedAbove_ = false;
};

// Opens `builder` as a page of the sheet `context` is in, else as a new sheet.
RouteFuture<QVariant> showInSheet(PagedSheetRoute::PageBuilder builder, QWidget* context);

// The nearest sheet is a bottom or form sheet.
bool isInCompactSheet(const QWidget* context);
// A pop that respects nested sheet navigators: the paged sheet's own pop when the nearest
// sheet offers one, else the nearest navigator's (its pop guards may refuse).
void safeNestedPop(const QWidget* context);

// The back action as a close button does it: the paged sheet's close when there is one, else
// the sheet navigator's back action (pop guards may refuse it).
void closeSheetOf(QWidget* context);

class FormSheetViewport;

class FormSheetRoute : public SheetCoverRoute {
 public:
  using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
  FormSheetRoute(QColor barrierColor, QString barrierLabel, ContentBuilder builder,
                 FormSheetLayout layout = FormSheetLayout::centered, std::optional<QColor> backgroundColor = {});
  FormSheetLayout layout() const { return layout_; }
  FormSheetViewport* viewport() const { return viewport_; }
  // The alert motion: the page's scale and the spring value its opacity and scrim follow.
  double contentScale() const { return motion_.contentScale(); }
  double springValue() const { return motion_.springValue(); }
  void refresh() override;
  // The card's rectangle in a window of `size` (keyboard inset 0).
  static QRectF cardRect(QSizeF size, FormSheetLayout layout, QSizeF contentSize);

 protected:
  RouteBox* createBox(QWidget* host) override;

 private:
  friend class FormSheetViewport;
  ContentBuilder content_;
  FormSheetLayout layout_;
  std::optional<QColor> background_;
  QPointer<FormSheetViewport> viewport_;
  AlertMotion motion_;
};

class FormSheetViewport : public QWidget {
 public:
  FormSheetViewport(FormSheetRoute* route, QWidget* parent);
  QWidget* card() const { return card_; }
  void place();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent*) override { place(); }
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FormSheetRoute* route_;
  QWidget* card_;
  QPointer<QWidget> content_;
  Subscription contentSize_;
  bool placing_ = false;
  bool placeAgain_ = false;
};

}  // namespace orvia
