/*
 * Shows stacks of pages inside sheets: a nested paged sheet that lives in whatever sheet holds it,
 * and a form sheet that lays a card over a scrim. The nested sheet puts its own callbacks in the
 * SheetProvider its pages look up, so the free functions at the pages' side reach handlePop and
 * closeSheet. Three ways out stay apart: a back step goes through the pages first, a dismissal may
 * be decided by onDismiss_, and a close pops the sheet's whole route. Size runs the other way,
 * from the page shown through NavigatorResizable's listeners to whoever places the card.
 */
#include "orvia_ui/sheets/paged_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/sheet_clip.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

const char* toString(FormSheetLayout layout) {
  return layout == FormSheetLayout::centered ? "FormSheetLayout.centered" : "FormSheetLayout.bottomAligned";
}

// Paged sheet route ------------------------------------------------------------------------

PagedSheetRoute::PagedSheetRoute(PageBuilder builder)
    : CardPageRoute([this, builder = std::move(builder)](QWidget* parent) -> QWidget* {
        // Made on the first build that finds a scope and kept for later builds; with no scope in
        // reach it stays null and no primary scroll scope is provided.
        if (!controller_) {
          if (const SheetScrollScope* scope = SheetScrollScope::of(parent); scope && scope->createController) {
            controller_ = scope->createController(0);
          }
        }
        // The page's scroll view drives the sheet it stands in.
        if (controller_) PrimaryScrollScope::provide(parent, controller_.get(), controller_.get());
        return builder(parent);
      }) {}

PagedSheetRoute::~PagedSheetRoute() = default;

// For a bottom sheet this is the top radius alone, with an enclosing SheetCornersScope winning
// over the default; cornerRadius() handles the bottom pair itself.
double PagedSheetRoute::cardRadiusOf(const QWidget* context) {
  switch (SheetProvider::typeOf(context)) {
    case SheetType::bottomSheet:
      return SheetCornersScope::maybeOf(context).value_or(bottomSheetRadius()).top;
    case SheetType::formSheet:
      return kFormSheetRadius;
    default:
      return 0;
  }
}

shapes::CornerRadii PagedSheetRoute::cornerRadius() const {
  const QWidget* context = box();
  if (SheetProvider::typeOf(context) == SheetType::bottomSheet) {
    const SheetRadius r = SheetCornersScope::maybeOf(context).value_or(bottomSheetRadius());
    // CornerRadii lists both top corners before both bottom ones, hence the pairs.
    return {r.top, r.top, r.bottom, r.bottom};
  }
  const double r = cardRadiusOf(context);
  return {r, r, r, r};
}

// Nested paged sheet -----------------------------------------------------------------------

NestedPagedSheet::NestedPagedSheet(PageBuilder builder, std::function<void()> onClose,
                                   std::function<RouteFuture<bool>(bool)> onDismiss, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)), onClose_(std::move(onClose)), onDismiss_(std::move(onDismiss)) {
  const SheetProvider* outer = SheetProvider::of(this);
  // The outer provider is the base, so its type carries over; with no outer sheet a default one
  // serves. One callback closes the sheet with a result, the other takes a single back step.
  SheetProvider::provide(this, (outer ? *outer : SheetProvider{}).copyWith(
                                   [this](const QVariant& result) { closeSheet(result); },
                                   [this]() { handlePop(); }, this));
  resizable_ = new NavigatorResizable(this);
  pages()->setNestedPages(true);
  if (outer && outer->type == SheetType::bottomSheet) handle_ = new SheetDragHandle(this);
  pages()->push(std::make_unique<PagedSheetRoute>(builder_));
  // The sheet is as large as the page shown: whoever places it hears of every change.
  resized_ = resizable_->listenSize([this]() {
    updateGeometry();
    // A card at the foot can change height while this widget keeps its size, in which case no
    // resize event would move it.
    if (standsAtTheFoot()) placeCard();
  });
  // Tried here and again on every show, since the route or the dismiss slot may not be reachable
  // yet while the widget is being built.
  didChangeDependencies();
}

NestedPagedSheet::~NestedPagedSheet() {
  guard_.reset();
  releaseSlot();
}

QSize NestedPagedSheet::sizeHint() const { return resizable_->sizeHint(); }

int NestedPagedSheet::heightForWidth(int width) const { return resizable_->heightForWidth(width); }

// The slot is shared, so it is cleared only while this sheet still owns the handler; otherwise a
// handler set since by another owner would be lost.
void NestedPagedSheet::releaseSlot() {
  if (slot_ && slot_->owner() == this) slot_->clear();
  slot_.reset();
}

// Safe to repeat: an unchanged slot keeps its handler, a changed one is released before the new
// one is stored, and the guard is made once, when a route is first found.
void NestedPagedSheet::didChangeDependencies() {
  std::shared_ptr<DismissSlot> slot = SheetDismissScope::of(this);
  if (slot != slot_) {
    releaseSlot();
    if (slot) slot->set([this]() { return handleDismiss(); }, this);
    slot_ = slot;
  }
  if (!guard_ && Route::of(this)) {
    // The back action on the sheet's route goes to the pages first.
    guard_ = std::make_unique<PopGuard>(this, [this]() {
      // By the time false is returned, handlePop has already dealt with the back action itself.
      handlePop();
      return RouteFuture<bool>::ready(false);
    });
  }
}

void NestedPagedSheet::showEvent(QShowEvent*) { didChangeDependencies(); }

void NestedPagedSheet::resizeEvent(QResizeEvent*) {
  // The full rectangle comes first; for a card at the foot placeCard then cuts it down to the
  // page's height.
  resizable_->setGeometry(rect());
  if (standsAtTheFoot()) placeCard();
  if (handle_) {
    handle_->setGeometry(0, 0, width(), 16);
    handle_->raise();
  }
}

void NestedPagedSheet::placeCard() {
  // Rounded up so a fractional last row is not lost, and never taller than the widget: a page of
  // 300.4 in a widget 800 high gives h = 301 and a top edge at 499.
  const int h = std::min(height(), static_cast<int>(std::ceil(resizable_->currentHeight())));
  const QRect card(0, height() - h, width(), h);
  if (resizable_->geometry() != card) resizable_->setGeometry(card);
  update();
}

// The room above a card at the foot is the sheet's to dismiss; the card takes its own taps.
void NestedPagedSheet::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // A dismissing tap must start and end above the card, so a drag from the card into the room
  // above, or the reverse, does nothing.
  pressedAbove_ = standsAtTheFoot() && e->button() == Qt::LeftButton &&
                  !resizable_->geometry().contains(e->position().toPoint());
  if (!standsAtTheFoot()) e->ignore();
}

void NestedPagedSheet::mouseReleaseEvent(QMouseEvent* e) {
  const bool tapped = pressedAbove_ && !resizable_->geometry().contains(e->position().toPoint());
  pressedAbove_ = false;
  if (!standsAtTheFoot()) {
    e->ignore();
    return;
  }
  e->accept();
  if (tapped) (void)handleDismiss();
}

// In a bottom sheet the card takes the docked sheet's shape; elsewhere it is square.
void NestedPagedSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  const SheetRadius r = SheetProvider::typeOf(this) == SheetType::bottomSheet ? bottomSheetRadius() : SheetRadius{0, 0};
  p.setPen(Qt::NoPen);
  p.setBrush(colorOf(SurfaceLevel::page, theme->colorScheme()).toQColor());
  const QRectF card = standsAtTheFoot() ? QRectF(resizable_->geometry()) : QRectF(rect());
  p.drawPath(AppShape::vertical(r.top, r.bottom).toPath(card));
}

// One step back: a pushed page goes first, and only at the first page does the sheet end, through
// onClose_ when given.
void NestedPagedSheet::handlePop() {
  if (hasPushedPages()) {
    pages()->maybePop();
    return;
  }
  if (onClose_) onClose_();
  else closeSheet();
}

// With onDismiss_ set, its future is the answer and nothing is closed here; it is told whether
// pages are stacked. Without it the sheet closes at once, however many pages are open.
RouteFuture<bool> NestedPagedSheet::handleDismiss() {
  if (onDismiss_) return onDismiss_(hasPushedPages());
  closeSheet();
  return RouteFuture<bool>::ready(true);
}

void NestedPagedSheet::closeSheet(const QVariant& result) {
  Route* route = Route::of(this);
  Navigator* nav = route ? route->navigator() : nullptr;
  // pop acts on the navigator's top route, so without this check a close arriving while another
  // route lies above would take that one away.
  if (nav && nav->current() == route) nav->pop(result);
}

RouteFuture<QVariant> showInSheet(PagedSheetRoute::PageBuilder builder, QWidget* context) {
  // Within a sheet the page joins the stack already open; anywhere else a new sheet is opened for
  // it.
  if (isSheetPage(context)) return Navigator::of(context)->push(std::make_unique<PagedSheetRoute>(std::move(builder)));
  return showSheet(std::move(builder), context);
}

bool isInCompactSheet(const QWidget* context) { return isCompactSheet(SheetProvider::typeOf(context)); }

void safeNestedPop(const QWidget* context) {
  if (const SheetProvider* p = SheetProvider::of(context); p && p->onCloseSheet) {
    p->onCloseSheet();
    return;
  }
  if (Navigator* nav = Navigator::of(context)) nav->maybePop();
}

// Differs from safeNestedPop only in the fallback: with no close callback it asks the sheet's
// navigator, not the nearest one.
void closeSheetOf(QWidget* context) {
  if (const SheetProvider* p = SheetProvider::of(context); p && p->onCloseSheet) {
    p->onCloseSheet();
    return;
  }
  if (Navigator* nav = sheetNavigatorOf(context)) nav->maybePop();
}

// Form sheet -------------------------------------------------------------------------------

FormSheetRoute::FormSheetRoute(QColor barrierColor, QString barrierLabel, ContentBuilder builder,
                               FormSheetLayout layout, std::optional<QColor> backgroundColor)
    : SheetCoverRoute(
          [this](QWidget* parent) {
            // Surfaces inside a sheet take the elevated colours (one step up in dark schemes).
            auto* elevated = new ElevatedSurfaceTheme(parent);
            auto* v = new FormSheetViewport(this, elevated);
            elevated->setChild(v);
            viewport_ = v;
            return elevated;
          },
          AlertMotion::kDuration, AlertMotion::kDuration, barrierColor, std::move(barrierLabel)),
      content_(std::move(builder)), layout_(layout), background_(backgroundColor) {}

namespace {
// Comes and goes as a centred dialog does: the page zooms from 120 % and fades in on the
// alert spring, the scrim with it.
class FormSheetBox : public RouteBox {
 public:
  FormSheetBox(Route* route, QWidget* parent, const AlertMotion& motion) : RouteBox(route, parent), motion_(motion) {}
  void refresh() override {
    motion_.apply(*this);
    // Drawn from one picture while it moves: the card's rounded clip is an effect, which drawn
    // live under a scale would be cut at the card's unscaled edges.
    setSnapshotAllowed(!route()->animation().isCompleted() && !route()->animation().isDismissed());
  }

 private:
  // Borrowed from the route, which must outlive the box.
  const AlertMotion& motion_;
};
}  // namespace

RouteBox* FormSheetRoute::createBox(QWidget* host) {
  auto* box = new FormSheetBox(this, host, motion_);
  motion_.watch(*this);
  return box;
}

void FormSheetRoute::refresh() {
  Route::refresh();
  if (viewport_) viewport_->update();
}

// Width is at most 440 and height at most 720, both limited by the window less its margins; a
// window smaller than the margins gives zero, not a negative size.
QRectF FormSheetRoute::cardRect(QSizeF size, FormSheetLayout layout, QSizeF contentSize) {
  const QMarginsF pad = layout == FormSheetLayout::bottomAligned ? QMarginsF(40, 12, 40, 8) : QMarginsF(40, 40, 40, 40);
  const QRectF room = QRectF(QPointF(), size).marginsRemoved(pad);
  const double w = std::max(0.0, std::min(440.0, room.width()));
  const double h = std::max(0.0, std::min({720.0, room.height(), contentSize.height()}));
  const double x = room.left() + (room.width() - w) / 2;
  // For content 500 high in a 1000 by 800 window, the centred card is at x = 280, y = 40 + (720 -
  // 500) / 2 = 150; the bottom-aligned one ends at 792 and starts at y = 292.
  const double y = layout == FormSheetLayout::bottomAligned ? room.bottom() - h : room.top() + (room.height() - h) / 2;
  return QRectF(x, y, w, h);
}

namespace {
// The form sheet's painted surface; each direct child widget is stretched over all of it, so it
// needs no layout.
class FormSheetCard : public QWidget {
 public:
  FormSheetCard(std::optional<QColor> colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    // The content is cut to the card's rounded shape when painted.
    setGraphicsEffect(new SheetShapeClip(
        [](const QRectF& bounds) { return AppShape::all(kFormSheetRadius).toPath(bounds); },
        this));
  }
  void resizeEvent(QResizeEvent*) override {
    for (QObject* o : children()) {
      if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect());
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
    p.setPen(Qt::NoPen);
    p.setBrush(colour_.value_or(colorOf(SurfaceLevel::page, theme->colorScheme()).toQColor()));
    p.drawPath(AppShape::all(kFormSheetRadius).toPath(QRectF(rect())));
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }

 private:
  std::optional<QColor> colour_;
};
}  // namespace

FormSheetViewport::FormSheetViewport(FormSheetRoute* route, QWidget* parent) : QWidget(parent), route_(route) {
  setFocusPolicy(Qt::StrongFocus);
  card_ = new FormSheetCard(route->background_, this);
  // Both scopes must be on the card before the content is built: a NestedPagedSheet looks them up
  // in its constructor.
  SheetProvider::provide(card_, SheetProvider{SheetType::formSheet, {}, {}, nullptr});
  Scope<SheetDismissScope>::provide(card_, SheetDismissScope{route->dismissSlot()});
  content_ = route->content_ ? route->content_(card_) : nullptr;
  if (content_) content_->show();
  // The card follows its content's size: a paged sheet tells of every step of its motion, any
  // other content asks for a new layout.
  card_->installEventFilter(this);
  if (auto* paged = dynamic_cast<NestedPagedSheet*>(content_.data())) {
    contentSize_ = paged->resizable()->listenSize([this]() { place(); });
  }
}

bool FormSheetViewport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && event->type() == QEvent::LayoutRequest) place();
  return QWidget::eventFilter(watched, event);
}

// Measuring or moving the content can call back into place(). The inner call only leaves a mark
// and the outer one runs again, at most three rounds, so content that keeps answering with a new
// size cannot loop for ever.
void FormSheetViewport::place() {
  if (placing_) {
    placeAgain_ = true;
    return;
  }
  placing_ = true;
  for (int round = 0; round < 3; ++round) {
    placeAgain_ = false;
    // The largest card the window allows; the content is measured within it.
    const QRectF largest = FormSheetRoute::cardRect(size(), route_->layout(), QSizeF(440, 720));
    const QSize bounds(int(largest.width()), int(largest.height()));
    QSizeF natural(440, 720);
    if (content_) {
      // Set before the height is read below, so that the pages are measured within the present
      // window.
      if (auto* paged = dynamic_cast<NestedPagedSheet*>(content_.data())) paged->resizable()->setBounds(bounds);
      const int w = bounds.width();
      natural.setHeight(content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height());
      // Expanding content asks for the full 720, which cardRect then cuts to the room there is.
      if (content_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) natural.setHeight(720);
    }
    // Rounds outwards to whole pixels: a height of 499 centred in 800 runs from 150.5 to 649.5 and
    // becomes 150 to 650.
    const QRect r = FormSheetRoute::cardRect(size(), route_->layout(), natural).toAlignedRect();
    if (card_->geometry() != r) card_->setGeometry(r);
    if (!placeAgain_) break;
  }
  placing_ = false;
}

// The scrim fades with the page (the route's box fades all it holds by the spring value).
void FormSheetViewport::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), route_->barrierColor());
}

void FormSheetViewport::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && !card_->geometry().contains(e->position().toPoint())) route_->dismiss();
}

void FormSheetViewport::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape is a back step, not a dismissal, so pages pushed in a nested sheet go first; the key
    // is consumed even when another route is on top.
    if (Navigator* nav = route_->navigator(); nav && route_->isCurrent()) nav->maybePop();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace orvia
