#include "orvia_ui/frame/scaffold.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/multi_list_view.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/opaque_paint.h"
#include "orvia_ui/runtime/scroll_behavior.h"
#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_clip.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_tool_bar.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

namespace {

QSize hintOf(const QWidget* w) {
  if (!w) return QSize(0, 0);
  return w->sizeHint().expandedTo(w->minimumSize());
}

int heightFor(const QWidget* w, int width) {
  if (!w) return 0;
  if (w->hasHeightForWidth()) return std::max(w->heightForWidth(width), w->minimumHeight());
  return hintOf(w).height();
}

// The scrim's tail below a sheet's tool bar: rows scrolled under fade out across it, at rest it
// shows nothing; presses pass through it.
class HeaderTail : public QWidget {
 public:
  HeaderTail(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double shown = std::clamp(scrolledUnder(this).value_or(0) / height(), 0.0, 1.0);
    if (shown <= 0) return;
    QPainter p(this);
    p.setOpacity(shown);
    QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
    g.setStops(floatingHeaderScrim(colour_, 0, 0, height()));
    p.fillRect(rect(), g);
  }

 private:
  QColor colour_;
};

}  // namespace

ScaffoldSurface ScaffoldSurface::of(const QWidget* context) {
  ScaffoldSurface s;
  s.sheetProvider = SheetProvider::of(context);
  if (!s.sheetProvider) return s;
  const SheetType type = s.sheetProvider->type;
  s.inSheet = type != SheetType::page;
  s.inCompactSheet = isCompactSheet(type);
  s.inBottomSheet = type == SheetType::bottomSheet;
  return s;
}

double appBarInsetOf(const QWidget* context) {
  if (const auto inset = FloatingBarScope::of(context)) return *inset;
  if (ScaffoldSurface::of(context).inCompactSheet) return OrviaScaffold::kCompactTop;
  return viewPaddingOf(context).padding.top() + AppBar::kHeight;
}

double contentTopPaddingOf(const QWidget* context) {
  if (const auto inset = topInsetOf(context)) return *inset;
  if (ScaffoldSurface::of(context).inCompactSheet) return OrviaScaffold::kCompactTop;
  return appBarInsetOf(context) + 12;
}

bool isMobileView(const QWidget* context) { return ViewScope::isMobileOf(context); }

double bottomInsetWithPaddingOf(const QWidget* context) {
  return bottomInsetOf(context) + viewPaddingOf(context).padding.bottom();
}

// ---- FloatingHeaderBody ----

FloatingHeaderBody::FloatingHeaderBody(QColor color, SheetToolBar* toolBar, QWidget* body, QWidget* foot, QWidget* parent)
    : QWidget(parent), toolBar_(toolBar), body_(body), foot_(nullptr) {
  // Every vertical scroll view of a sheet's page shows its bar.
  Scope<ScrollBehavior>::provide(this, ScrollBehavior::showBar());
  body_->setParent(this);
  body_->show();
  // Opaque under the whole tool bar: rows scrolled under it never show through the title and
  // the close button; they fade out across the tail below it.
  header_ = new FloatingHeader(color, 1.0, 0, this);
  tail_ = new HeaderTail(color, this);
  toolBar_->setParent(header_);
  toolBar_->show();
  if (foot) {
    auto* lift = new SheetOverhangLift(this);
    lift->setChild(foot);
    foot_ = lift;
    foot_->show();
  }
}

QSize FloatingHeaderBody::sizeHint() const {
  const QSize body = hintOf(body_);
  return QSize(std::max(body.width(), hintOf(toolBar_).width()), body.height());
}

void FloatingHeaderBody::resizeEvent(QResizeEvent*) {
  body_->setGeometry(rect());
  const int barHeight = heightFor(toolBar_, width());
  header_->setGeometry(0, 0, width(), barHeight);
  toolBar_->setGeometry(0, 0, width(), barHeight);
  tail_->setGeometry(0, barHeight, width(), ScaffoldBar::kScrimExtension);
  tail_->raise();
  header_->raise();
  if (foot_) {
    const int h = heightFor(foot_, width());
    foot_->setGeometry(0, height() - h, width(), h);
    foot_->raise();
  }
}

// ---- AppBarClearance ----

AppBarClearance::AppBarClearance(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  child_->show();
  FloatingBarScope::provide(this, 0);
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { place(); }));
  watching_.add(Scope<std::optional<double>>::watch(this, [this](const std::optional<double>*, AspectMask) { place(); }));
  watching_.add(Scope<SheetProvider>::watch(this, [this](const SheetProvider*, AspectMask) { place(); }));
  place();
}

double AppBarClearance::clearance() const { return appBarInsetOf(this); }

QSize AppBarClearance::sizeHint() const {
  const QSize c = hintOf(child_);
  return QSize(c.width(), c.height() + int(std::ceil(clearance())));
}

bool AppBarClearance::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) place();
  return QWidget::event(event);
}

void AppBarClearance::resizeEvent(QResizeEvent*) { place(); }

void AppBarClearance::place() {
  ViewPadding inner = viewPaddingOf(this);
  inner.padding.setTop(0);
  Scope<ViewPadding>::provide(this, inner);
  const int top = int(std::round(clearance()));
  child_->setGeometry(0, top, width(), std::max(0, height() - top));
  updateGeometry();
}

// ---- OrviaScaffold ----

// The content column: the header padded below the bar, then the body. It publishes the body's
// view padding and insets; the body itself sits in a host that drops the top clearance when a
// header stands above it.
class OrviaScaffold::Column : public QWidget {
 public:
  explicit Column(QWidget* parent) : QWidget(parent), bodyHost_(new QWidget(this)) {}
  QWidget* bodyHost() const { return bodyHost_; }
  QWidget* header = nullptr;
  QWidget* body = nullptr;
  double top = 0;
  bool shrink = false;

  void publish(const ViewPadding& data, double bottomInset, std::optional<double> topInset) {
    const bool hasHeader = header != nullptr;
    Scope<ViewPadding>::provide(this, data);
    Scope<BottomInset>::provide(this, BottomInset{bottomInset});
    Scope<TopInset>::provide(this, TopInset{hasHeader ? std::optional<double>(0.0) : topInset});
    FloatingBarScope::provide(this, top);
    ViewPadding inner = data;
    if (hasHeader) inner.padding.setTop(0);
    Scope<ViewPadding>::provide(bodyHost_, inner);
    FloatingBarScope::provide(bodyHost_, hasHeader ? 0 : top);
  }
  int headerHeight(int width) const { return header ? heightFor(header, width) : 0; }
  QSize sizeHint() const override {
    const int headerPart = header ? int(std::ceil(top)) + headerHeight(360) : 0;
    const QSize b = hintOf(body);
    return QSize(b.width(), headerPart + b.height());
  }
  void place() {
    int y = 0;
    if (header) {
      y = int(std::round(top));
      const int h = headerHeight(width());
      header->setGeometry(0, y, width(), h);
      y += h;
    }
    bodyHost_->setGeometry(0, y, width(), std::max(0, height() - y));
    if (body) body->setGeometry(bodyHost_->rect());
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  QWidget* bodyHost_;
};

OrviaScaffold::OrviaScaffold(QWidget* parent) : QWidget(parent), column_(new Column(this)) {
  ScaffoldBar::Config config;
  config.builder = [](QWidget* host) -> QWidget* { return new AppBar(host); };
  bar_ = new ScaffoldBar(std::move(config), this);
  init();
}

OrviaScaffold::OrviaScaffold(ScaffoldBar* bar, QWidget* parent) : QWidget(parent), bar_(bar), column_(new Column(this)) {
  if (bar_) bar_->setParent(this);
  init();
}

OrviaScaffold::~OrviaScaffold() { QObject::disconnect(focusWatch_); }

void OrviaScaffold::init() {
  theme_ = std::make_unique<WidgetThemeContext>(this, [this]() { update(); });
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { handleFocusChange(now); });
  watching_.add(Scope<SheetProvider>::watch(this, [this](const SheetProvider*, AspectMask) { restructure(); }));
  watching_.add(Scope<SheetOverhangScope>::watch(this, [this](const SheetOverhangScope*, AspectMask) { restructure(); }));
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { place(); }));
  watching_.add(Scope<BottomInset>::watch(this, [this](const BottomInset*, AspectMask) { place(); }));
  watching_.add(Scope<TopInset>::watch(this, [this](const TopInset*, AspectMask) { place(); }));
  restructure();
}

AppBar* OrviaScaffold::appBar() const { return bar_ ? dynamic_cast<AppBar*>(bar_->content()) : nullptr; }

bool OrviaScaffold::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) restructure();
  return QWidget::event(event);
}

void OrviaScaffold::setBody(QWidget* body) {
  if (body_ && body_ != body) body_->deleteLater();
  body_ = body;
  column_->body = body;
  if (body_) {
    body_->setParent(column_->bodyHost());
    body_->show();
  }
  place();
}

void OrviaScaffold::releaseBody() {
  body_ = nullptr;
  column_->body = nullptr;
}

void OrviaScaffold::setHeaderBuilder(HeaderBuilder builder) {
  headerBuilder_ = std::move(builder);
  buildHeader();
}

void OrviaScaffold::setHeaderListenable(ChangeNotifier* listenable) {
  headerListenable_ = listenable;
  headerWatch_ = listenable ? listenable->listen([this]() { buildHeader(); }) : Subscription();
}

void OrviaScaffold::buildHeader() {
  if (header_) header_->deleteLater();
  header_ = headerBuilder_ ? headerBuilder_(column_) : nullptr;
  ++headerBuilds_;
  column_->header = header_;
  if (header_) {
    header_->setParent(column_);
    header_->show();
  }
  place();
}

void OrviaScaffold::setFootItem(QWidget* foot) {
  foot_ = foot;
  restructure();
}

void OrviaScaffold::setHideFoot(bool hide) {
  hideFoot_ = hide;
  restructure();
}

void OrviaScaffold::setFootActions(QWidget* actions) {
  footActions_ = actions;
  if (footActions_) footActions_->setParent(this);
  restructure();
}

void OrviaScaffold::setBackgroundColor(std::optional<QColor> color) {
  background_ = color;
  restructure();
}

QColor OrviaScaffold::backgroundColor() const {
  if (background_) return *background_;
  const ThemeDataPtr theme = Theme::of(*theme_);
  if (compact_) return colorOf(SurfaceLevel::page, theme->colorScheme()).toQColor();
  return theme->scaffoldBackgroundColor().toQColor();
}

void OrviaScaffold::setResizeToAvoidBottomInset(std::optional<bool> resize) {
  resize_ = resize;
  place();
}

double OrviaScaffold::coveredHeight() const {
  if (compact_ || !bar_) return 0;
  return viewPaddingOf(this).padding.top() + bar_->preferredHeight();
}

double OrviaScaffold::contentTopInset() const {
  if (header_) return 0;
  return contentTopPaddingOf(column_->bodyHost());
}

double OrviaScaffold::contentTop() const { return compact_ ? compactTop() : coveredHeight(); }

double OrviaScaffold::contentBottomCover() const { return bottomInsetWithPaddingOf(this) + (foot_ ? kFootExtent : 0); }

// A compact sheet's content starts below its floating tool bar, which a drag handle makes
// taller than the plain bar's 68.
double OrviaScaffold::compactTop() const {
  if (!toolBar_ || !toolBar_->showsHandle()) return kCompactTop;
  return std::max(kCompactTop, double(heightFor(toolBar_, width() > 0 ? width() : 360)));
}

// Chooses between the page layout and the compact sheet layout, and puts the foot in place.
void OrviaScaffold::restructure() {
  const ScaffoldSurface surface = ScaffoldSurface::of(this);
  compact_ = surface.inCompactSheet;
  shrink_ = compact_ && !SheetOverhangScope::fillsDetentOf(this);

  // Take the parts out of the previous arrangement.
  if (bar_) bar_->setParent(this);
  column_->setParent(this);
  if (foot_) foot_->setParent(this);
  if (footPresence_) {
    footPresence_->setParent(nullptr);
    delete footPresence_.data();
  }
  if (floating_) {
    delete floating_.data();  // owns the tool bar and the foot's lift, not the parts
  }
  setGraphicsEffect(nullptr);

  QWidget* footPart = nullptr;
  if (foot_ && !hideFoot_) {
    footPresence_ = new BarItemPresence(BarItemKind::foot, foot_);
    foot_->show();
    footPart = footPresence_;
  } else if (foot_) {
    foot_->hide();
  }

  if (compact_) {
    toolBar_ = new SheetToolBar(bar_, surface.inBottomSheet, this);
    floating_ = new FloatingHeaderBody(backgroundColor(), toolBar_, column_, footPart, this);
    floating_->show();
    if (shrink_ && surface.inBottomSheet) {
      // Cut to the sheet's corners while the scaffold is as tall as its content.
      setGraphicsEffect(new SheetShapeClip([](const QRectF& bounds) {
        const SheetRadius r = bottomSheetRadius();
        shapes::CornerRadii radii{r.top, r.top, r.bottom, r.bottom};
        return shapes::roundedSuperellipsePath(bounds, radii);
      }));
    }
  } else {
    if (bar_) {
      bar_->show();
      bar_->raise();
    }
    if (footPart) {
      footPart->setParent(column_);
      footPart->show();
    }
  }
  if (footActions_) {
    footActions_->show();
    footActions_->setVisible(compact_);
  }
  column_->show();
  updateGeometry();
  place();
  update();
}

void OrviaScaffold::publish() {
  const ViewPadding data = viewPaddingOf(this);
  const bool resize = resize_.value_or(true);
  ViewPadding body = data;
  if (compact_) {
    // The sheet's top is padded here; the body starts below the tool bar.
    body.padding.setTop(0);
  } else if (bar_) {
    body.padding.setTop(coveredHeight());
  }
  if (resize) body.bottomInset = 0;
  column_->top = compact_ ? compactTop() : body.padding.top();
  column_->shrink = shrink_;
  const double bottom = bottomInsetOf(this) + (foot_ ? kFootExtent : 0);
  column_->publish(body, bottom, topInsetOf(this));
}

QSize OrviaScaffold::sizeHint() const {
  if (!shrink_) return QWidget::sizeHint().expandedTo(QSize(360, 480));
  QSize content = floating_ ? hintOf(floating_) : hintOf(column_);
  if (footActions_) content.rheight() += hintOf(footActions_).height();
  return content;
}

void OrviaScaffold::resizeEvent(QResizeEvent*) { place(); }

void OrviaScaffold::place() {
  publish();
  const ViewPadding data = viewPaddingOf(this);
  const bool resize = resize_.value_or(true);
  const int keyboard = resize ? int(std::round(data.bottomInset)) : 0;
  const int w = width();
  const int h = std::max(0, height() - keyboard);
  if (compact_ && floating_) {
    int actions = footActions_ ? heightFor(footActions_, w) : 0;
    floating_->setGeometry(0, 0, w, std::max(0, h - actions));
    if (footActions_) footActions_->setGeometry(0, h - actions, w, actions);
  } else {
    column_->setGeometry(0, 0, w, h);
    if (bar_) {
      bar_->place(QRect(0, 0, w, int(std::round(coveredHeight()))));
      bar_->raise();
      bar_->skirt()->raise();
    }
  }
  column_->place();
  if (footPresence_ && !compact_) {
    const QSize s = hintOf(footPresence_);
    // A foot that may grow spans the page; a fixed one keeps its own width.
    const bool grows = foot_ && (foot_->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag);
    const int fw = std::min(grows ? foot_->maximumWidth() : s.width(), column_->width());
    footPresence_->setGeometry((column_->width() - fw) / 2, column_->height() - s.height(), fw, s.height());
    footPresence_->raise();
  }
}

void OrviaScaffold::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QColor fill = backgroundColor();
  // An opaque scaffold fills its whole box: what it repaints does not repaint what lies under
  // it (the sheet's panel and card, the page below). A see-through one paints once more with
  // what lies under it.
  claimOpaquePaint(this, fill.alpha() == 255);
  // Rect by rect: a fill that lies inside the painted region takes the plain fill, not the
  // region's span by span one (handed to the raster engine's thread pool when tall).
  for (const QRect& r : event->region()) p.fillRect(r, fill);
}

// Keyboard focus that lands under the bar, or under the bottom cover, scrolls the nearest
// vertical scroll area.
void OrviaScaffold::handleFocusChange(QWidget* now) {
  if (!now || (contentTop() <= 0 && contentBottomCover() <= 0) || !column_->isAncestorOf(now)) return;
  // Only the nearest scaffold above the focus acts.
  for (QWidget* w = now->parentWidget(); w && w != this; w = w->parentWidget()) {
    if (dynamic_cast<OrviaScaffold*>(w)) return;
  }
  QPointer<QWidget> target = now;
  QPointer<OrviaScaffold> self = this;
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([self, target]() {
    // Only where the keyboard still is, and not where it rests a moment (a parked container).
    if (!self || !target || QApplication::focusWidget() != target || FocusCoordinator::isParked(target)) return;
    self->reveal(target);
  });
  clock.scheduleFrame();
}

namespace {

// The scroll position of the kit's own vertical scroll views.
ScrollPosition* kitScrollPositionOf(QWidget* w) {
  if (auto* list = dynamic_cast<OrviaListView*>(w)) return &list->position();
  if (auto* multi = dynamic_cast<MultiListView*>(w)) return &multi->position();
  return nullptr;
}

}  // namespace

std::optional<double> scrolledUnder(const QWidget* over) {
  QWidget* parent = over->parentWidget();
  if (!parent) return std::nullopt;
  // Presses pass through `over`, so the widget found here is the one under it.
  QWidget* under = parent->childAt(over->geometry().center());
  for (QWidget* w = under; w && w != parent; w = w->parentWidget()) {
    if (auto* a = qobject_cast<QAbstractScrollArea*>(w)) {
      const QScrollBar* bar = a->verticalScrollBar();
      // One that only scrolls sideways (a strip, a wide table) lies inside the page's own.
      if (bar->maximum() <= bar->minimum() && a->horizontalScrollBar()->maximum() > a->horizontalScrollBar()->minimum()) continue;
      return double(bar->value() - bar->minimum());
    }
    if (ScrollPosition* p = kitScrollPositionOf(w); p && p->hasContentDimensions()) {
      return p->pixels() - p->metrics().minScrollExtent;
    }
  }
  return std::nullopt;
}

void OrviaScaffold::reveal(QWidget* target) {
  // The nearest vertical scroll view that can scroll: a Qt scroll area or one of the kit's.
  QAbstractScrollArea* area = nullptr;
  ScrollPosition* position = nullptr;
  QWidget* scroller = nullptr;
  for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
    if (auto* a = qobject_cast<QAbstractScrollArea*>(w); a && a->verticalScrollBar()->maximum() > 0) {
      area = a;
      scroller = a->viewport();
      break;
    }
    if (ScrollPosition* p = kitScrollPositionOf(w);
        p && p->hasContentDimensions() && p->metrics().maxScrollExtent > p->metrics().minScrollExtent) {
      position = p;
      scroller = w;
      break;
    }
  }
  if (!scroller) return;
  const int targetTop = target->mapToGlobal(QPoint(0, 0)).y();
  const int scrollerTop = scroller->mapToGlobal(QPoint(0, 0)).y();
  const int barBottom = mapToGlobal(QPoint(0, 0)).y() + int(std::round(contentTop()));
  int by = 0;  // how far the content moves up
  if (const int overlap = barBottom - targetTop; overlap > 0) {
    if (barBottom <= scrollerTop) return;
    by = -overlap;
  } else {
    // Under the bottom bar: brought up just above it, its top kept below the bar. A control
    // farther down, out of the scroller's sight, is left where it is.
    const int keyboard = resize_.value_or(true) ? int(std::round(viewPaddingOf(this).bottomInset)) : 0;
    const int coverTop = mapToGlobal(QPoint(0, height() - keyboard)).y() - int(std::round(contentBottomCover()));
    const int scrollerBottom = scrollerTop + scroller->height();
    const int under = targetTop + target->height() - coverTop;
    if (under <= 0 || coverTop >= scrollerBottom || targetTop >= scrollerBottom) return;
    by = std::min(under, targetTop - barBottom);
    if (by <= 0) return;
  }
  if (area) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + by, bar->minimum(), bar->maximum()));
    return;
  }
  position->jumpWithin(position->pixels() + by);
}

}  // namespace orvia
