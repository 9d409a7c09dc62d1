/*
 * Builds modal dialogs: a card centred over a scrim, shown as a route the navigator pushes and
 * answered through a future. showFloatingDialog() puts the caller's widget in that route, and a
 * filter on the page that lets a press beside the card close it when allowed. The dialog works out
 * one card rectangle from its title, body and actions; layout, painting, the press effect and the
 * filter all go by it. A theme change, a new title and a body asking for layout each run the same
 * layout pass. Buttons rebuild their whole look when theme or interaction states change.
 */
#include "orvia_ui/overlays/dialog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

namespace {

// The route's page: the veil over the whole area and the dialog centred in it.
class AlertLayerWidget : public QWidget {
 public:
  AlertLayerWidget(AlertRoute* route, QWidget* child, QWidget* parent)
      : QWidget(parent), child_(child), theme_(this) {
    // Taken over before the route's builder fills it, so the content is created inside the page
    // and its lookups through parents start there.
    child->setParent(this);
    // The route's label is empty when the dialog can't be dismissed, so the veil then carries no
    // name.
    setAccessibleName(route->barrierLabel());
  }
  QWidget* child() const { return child_; }

 protected:
  // The content gets the whole page rather than the card's size: the dialog centres its card
  // itself.
  void resizeEvent(QResizeEvent*) override { child_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colorSchemeOf(theme_).alertScrim().toQColor());
  }

 private:
  QWidget* child_;
  WidgetThemeContext theme_;
};

class AlertRouteBox : public RouteBox {
 public:
  AlertRouteBox(Route* route, QWidget* parent, const AlertMotion& motion) : RouteBox(route, parent), motion_(motion) {}
  void refresh() override { motion_.apply(*this); }

 private:
  // A reference into the route that made the box, so the route has to outlive the box.
  const AlertMotion& motion_;
};

}  // namespace

// The lambda captures `this` before the route's own members are set and reads barrierLabel() when
// it runs, so it must not be called until this constructor is done.
AlertRoute::AlertRoute(Builder builder, bool dismissible, QString barrierLabel)
    : Route(
          [this, builder = std::move(builder)](QWidget* parent) -> QWidget* {
            auto* holder = new QWidget;
            auto* layer = new AlertLayerWidget(this, holder, parent);
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(builder(holder));
            return layer;
          },
          kDuration, kDuration),
      dismissible_(dismissible),
      label_(dismissible ? std::move(barrierLabel) : QString()) {}

RouteBox* AlertRoute::createBox(QWidget* host) {
  auto* box = new AlertRouteBox(this, host, motion_);
  motion_.watch(*this);
  return box;
}

// Does nothing while the route has no box.
void AlertRoute::refresh() {
  if (box()) box()->refresh();
}

namespace {
// Marks widgets on which a press counts as outside wherever the card lies; the barrier filter
// tests this property before it looks at any geometry.
constexpr const char* kBackdropProperty = "orviaDialogBackdrop";
// The parts of a dialog around its card that take no press of their own.
constexpr const char* kFrameProperty = "orviaDialogFrame";
void markDialogFrame(QWidget* widget) { widget->setProperty(kFrameProperty, true); }
// True for the dialog and for the marked parts that span more than its card. A hit on one of them
// doesn't tell inside from outside, so the caller has to compare the point with the card's
// rectangle.
bool standsForDialog(const QWidget* widget) {
  return dynamic_cast<const AlertDialog*>(widget) || widget->property(kFrameProperty).toBool();
}
}  // namespace

void markDialogBackdrop(QWidget* widget) { widget->setProperty(kBackdropProperty, true); }

namespace {
// A tap on the veil outside the dialog closes a dismissible dialog.
class AlertBarrierFilter : public QObject {
 public:
  // Owned by the layer as its QObject child, so the filter goes when the page does; the route is
  // only borrowed.
  AlertBarrierFilter(AlertRoute* route, QWidget* layer) : QObject(layer), route_(route), layer_(layer) {}

 protected:
  // Sorts a press by the deepest widget under it. A backdrop is outside, and nothing at all or a
  // part of the dialog's frame is measured against the card. Another widget, such as a button,
  // counts as inside and the press goes on its way.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint at = me->position().toPoint();
    QWidget* hit = layer_->childAt(at);
    const bool backdrop = hit && hit->property(kBackdropProperty).toBool();
    const bool outside = backdrop || ((!hit || standsForDialog(hit)) ? outsideCard(at) : false);
    // Only the pop depends on these two conditions: an outside press is swallowed even when the
    // dialog can't be dismissed or isn't the current route.
    if (outside && route_->dismissible() && route_->isCurrent()) route_->navigator()->pop();
    return outside;
  }

 private:
  // Asks each dialog under the page for its card at its present size, with the point mapped into
  // that dialog's own coordinates. If the page holds no AlertDialog, the answer is true for every
  // point.
  bool outsideCard(QPoint at) const {
    for (QWidget* w : layer_->findChildren<QWidget*>()) {
      auto* dialog = dynamic_cast<AlertDialog*>(w);
      if (dialog && dialog->cardRectIn(dialog->size()).contains(dialog->mapFrom(layer_, at))) return false;
    }
    return true;
  }
  AlertRoute* route_;
  QWidget* layer_;
};
}  // namespace

RouteFuture<QVariant> showFloatingDialog(QWidget* context, std::function<QWidget*(QWidget* parent)> child,
                                         bool dismissible) {
  Navigator* navigator = Navigator::of(context);
  // With no navigator for the context nothing is shown, and the caller gets a finished future
  // holding an invalid QVariant.
  if (!navigator) return RouteFuture<QVariant>::ready(QVariant());
  WidgetThemeContext theme(context);
  const QString label = UiLocalizations::of(theme).close();
  auto route = std::make_unique<AlertRoute>(
      [child = std::move(child)](QWidget* parent) {
        auto* scoped = new QWidget(parent);
        const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(parent));
        // Provided before child() runs, so widgets built under `scoped` can find the level they
        // stand on. The choice between block and card has to match the one in paintCard() and
        // AlertDialog::applyTheme(), or raised fills would be reckoned from another surface than
        // the one painted.
        SurfaceScope::provide(scoped, scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card);
        auto* column = new QVBoxLayout(scoped);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(child(scoped));
        return scoped;
      },
      dismissible, label);
  // The move into push() leaves `route` empty, so the pointer is kept beforehand for the origin
  // and the filter.
  AlertRoute* raw = route.get();
  raw->setOrigin(context);
  RouteFuture<QVariant> result = navigator->push(std::move(route));
  // On the page the filter sees presses that land there directly and those that climb up because
  // the dialog ignored them. The page becomes its owner.
  if (QWidget* page = raw->page()) page->installEventFilter(new AlertBarrierFilter(raw, page));
  return result;
}

// Puts exactly two actions side by side if each fits half the width less a gap of 8, and otherwise
// stacks them at full width. With 316 available a half is 154: widths of 100 and 120 give columns
// at x 0 and 162, swapped when reading right to left, while a width of 160 in either stacks both.
// No actions give an empty layout of height 0.
AlertActionsLayout layoutAlertActions(const std::vector<QSizeF>& sizes, double available, bool rightToLeft) {
  AlertActionsLayout out;
  const std::size_t n = sizes.size();
  if (n == 0) return out;
  const double a = available;
  const double half = (a - 8) / 2;
  out.sideBySide = n == 2 && sizes[0].width() <= half && sizes[1].width() <= half;
  if (out.sideBySide) {
    const double h = std::max(sizes[0].height(), sizes[1].height());
    out.height = h;
    const double firstX = rightToLeft ? a - half : 0;
    const double secondX = rightToLeft ? 0 : a - half;
    // Both take the full half in width but keep their own height; the lower one is centred against
    // the taller.
    out.rects = {QRectF(firstX, (h - sizes[0].height()) / 2, half, sizes[0].height()),
                 QRectF(secondX, (h - sizes[1].height()) / 2, half, sizes[1].height())};
    return out;
  }
  out.rects.resize(n);
  double y = 0;
  // The second to the last run from the top; the first comes last, at the bottom.
  for (std::size_t i = 1; i < n; ++i) {
    // Three actions 48 high land like this: the second at 0, the third at 56 and the first at 112,
    // for a total height of 160. The 8 added after each one is the gap to the next, so none is
    // left over below the first.
    out.rects[i] = QRectF(0, y, a, sizes[i].height());
    y += sizes[i].height() + 8;
  }
  out.rects[0] = QRectF(0, y, a, sizes[0].height());
  out.height = y + sizes[0].height();
  return out;
}

namespace {
TextStyle alertActionStyle(const ThemeContext& theme, AlertActionRole role) {
  TextStyle s = themeTextStyle(*Theme::of(theme), AppTextStyle::body, role == AlertActionRole::primary);
  if (role != AlertActionRole::primary) s.fontWeight = 500;
  return laidOutTextStyle(theme, std::move(s));
}

class AlertActionLabel : public QWidget {
 public:
  AlertActionLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    // Presses go through to the button underneath, which does the press handling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Changes what sizeHint() answers without telling the layout; applyLook() calls updateGeometry()
  // for the whole button afterwards.
  void setStyle(TextStyle style) {
    style_ = std::move(style);
    update();
  }
  void setText(QString text) {
    text_ = std::move(text);
    updateGeometry();
    update();
  }
  // Measures the full text, not the elided one, so a long label makes two actions stack before
  // painting has to cut it.
  QSize sizeHint() const override {
    return QSize(static_cast<int>(std::ceil(QFontMetricsF(style_.toFont()).horizontalAdvance(text_))),
                 static_cast<int>(std::ceil(style_.lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetricsF fm(style_.toFont());
    const QString shown = fm.elidedText(text_, Qt::ElideRight, width());
    const double w = fm.horizontalAdvance(shown);
    drawTextLine(p, QPointF((width() - w) / 2, (height() - style_.lineHeight()) / 2), shown, style_);
  }

 private:
  QString text_;
  TextStyle style_;
};
}  // namespace

AlertActionButton::AlertActionButton(AlertActionItem item, AlertActionRole role, std::optional<Color> fill,
                                     QWidget* parent)
    : PressSurface(PressSurfaceConfig{}, nullptr, parent), item_(std::move(item)), role_(role), fill_(fill),
      theme_(this, [this] { applyTheme(); }) {
  // The label has to be in place before applyTheme() runs, which hands it its style.
  setChild(new AlertActionLabel(item_.label, nullptr));
  // Hover, focus and press change the button's fill: it follows its own states.
  statesWatch_ = states_.listen([this] { applyTheme(); });
  applyTheme();
  // The label is painted by a child; the button itself carries the name a screen reader reads.
  setAccessibleName(item_.label);
}

// A disabled button shows the plain fill, even a primary one. A press multiplies the background's
// alpha, so an opaque primary button goes to 0.4 in the light theme, and an overlay is blended
// over that result. Focus tints only when `keyboardFocused` is set as well, and hover adds nothing
// during a press.
Color alertActionFill(const AlertActionColours& c, const InteractionStates& states, bool keyboardFocused) {
  if (states.count(InteractionState::disabled)) return c.fill;
  const bool pressed = states.count(InteractionState::pressed) != 0;
  Color background = c.background;
  if (pressed) background = background.withAlpha(background.a * c.pressedAlphaFactor);
  // The first state that has an overlay: focus, then press (none), then hover.
  std::optional<Color> overlay;
  if (keyboardFocused && states.count(InteractionState::focused)) overlay = c.role.withAlpha(0.1);
  else if (!pressed && states.count(InteractionState::hovered)) overlay = c.role.withAlpha(0.08);
  return overlay ? Color::alphaBlend(*overlay, background) : background;
}

// The listener captures `this`, so it is dropped before the members it would touch are destroyed.
AlertActionButton::~AlertActionButton() { statesWatch_.reset(); }

AlertActionColours AlertActionButton::colours() const {
  // The surface level is looked up from the parent, since the button is raised from what lies
  // under it; without a parent the button itself is the starting point.
  QWidget* under = parentWidget() ? parentWidget() : const_cast<AlertActionButton*>(this);
  const ColorScheme scheme = colorSchemeOf(theme_);
  AlertActionColours c;
  c.role = role_ == AlertActionRole::primary       ? scheme.onPrimary
           : role_ == AlertActionRole::destructive ? scheme.destructive()
                                                   : scheme.onSurface;
  // A fill given by the owner wins over the level found around the button. Plain and destructive
  // buttons use it as their background too; a primary one falls back to it only when disabled.
  c.fill = fill_.value_or(colorOf(raisedSurfaceLevelOf(under), scheme));
  c.background = role_ == AlertActionRole::primary ? scheme.primary : c.fill;
  // The factor 1.0 means that in the dark theme a press leaves the background of plain and
  // destructive buttons as it is.
  c.pressedAlphaFactor = role_ == AlertActionRole::primary ? (scheme.isDark() ? 0.5 : 0.4) : (scheme.isDark() ? 1.0 : 0.4);
  return c;
}

void AlertActionButton::applyTheme() {
  // Setting the look tells the states again; a change it brings is taken in the same pass.
  if (applying_) {
    reapply_ = true;
    return;
  }
  applying_ = true;
  do {
    // Cleared before the pass, so a change reported during applyLook() asks for one more pass
    // instead of a nested call. The loop ends with the first pass that reports none.
    reapply_ = false;
    applyLook();
  } while (reapply_);
  applying_ = false;
}

void AlertActionButton::applyLook() {
  const ColorScheme scheme = colorSchemeOf(theme_);
  const AlertActionColours c = colours();
  const Color roleColour = c.role;
  TextStyle style = alertActionStyle(theme_, role_);
  style.color = (item_.onPressed ? roleColour : scheme.onSurface.withAlpha(0.38)).toQColor();
  if (auto* label = dynamic_cast<AlertActionLabel*>(child())) label->setStyle(style);
  PressSurfaceConfig config;
  // A copy: the disabled state is derived here from the missing callback and serves to choose the
  // fill, without being written into `states_`, which would notify the listener.
  InteractionStates states = states_.value();
  if (!item_.onPressed) states.insert(InteractionState::disabled);
  config.color = alertActionFill(c, states, focusRingShown());
  config.statesController = &states_;
  config.tracksHover = true;
  config.showsHover = false;  // the fill shows the hover
  config.shape = AppShape::pill();
  config.look = PressLook::none;
  config.ringStandsOff = role_ == AlertActionRole::primary;
  config.foregroundColor = roleColour;
  // The 16 on either side make up the 32 that sizeHint() adds, and the 48 below is its smallest
  // height too. Change them together, or the row is laid out for other sizes than the buttons
  // need.
  config.padding = QMarginsF(16, 0, 16, 0);
  config.minimum = BoxConstraints{0, BoxConstraints::kInfinity, 48, BoxConstraints::kInfinity};
  config.onPressed = item_.onPressed;
  config.childFills = true;
  setConfig(std::move(config));
  updateGeometry();
}

// The text is held by the item, the accessible name and the painted child, and all three change
// here. The row isn't laid out again by this; AlertActions::setLabel() does that.
void AlertActionButton::setLabel(QString label) {
  item_.label = std::move(label);
  setAccessibleName(item_.label);
  if (auto* text = dynamic_cast<AlertActionLabel*>(child())) text->setText(item_.label);
  updateGeometry();
}

QSize AlertActionButton::sizeHint() const {
  const QSize label = child() ? child()->sizeHint() : QSize();
  return QSize(label.width() + 32, std::max(48, label.height()));
}

AlertActions::AlertActions(std::vector<AlertActionItem> actions, std::optional<Color> fillColor, bool destructive,
                           QWidget* parent)
    : QWidget(parent), destructive_(destructive) {
  // The last action carries the primary or destructive role and the ones before it are plain: of
  // three, 0 and 1 are plain. An empty list is split off because size() - 1 would wrap round on an
  // unsigned zero.
  const std::size_t last = actions.empty() ? 0 : actions.size() - 1;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const AlertActionRole role = i != last        ? AlertActionRole::plain
                                 : destructive ? AlertActionRole::destructive
                                               : AlertActionRole::primary;
    buttons_.push_back(new AlertActionButton(std::move(actions[i]), role, fillColor, this));
  }
}

std::vector<QSizeF> AlertActions::sizes() const {
  std::vector<QSizeF> out;
  for (auto* b : buttons_) out.emplace_back(b->sizeHint());
  return out;
}

int AlertActions::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(layoutAlertActions(sizes(), width, layoutDirection() == Qt::RightToLeft).height));
}

// Asks for the widest single action. At that width two actions can't share a row, as half of it is
// less than the wider one needs, so the height given is that of the stack.
QSize AlertActions::sizeHint() const {
  double w = 0;
  for (const QSizeF& s : sizes()) w = std::max(w, s.width());
  return QSize(static_cast<int>(std::ceil(w)), heightForWidth(static_cast<int>(std::ceil(w))));
}

// Runs the last action's callback and tells whether it did. False, for an empty row, a destructive
// dialog or a last action that is disabled or has no callback, lets keyPressEvent() pass the key
// on.
bool AlertActions::pressDefault() const {
  if (buttons_.empty() || destructive_) return false;
  const AlertActionButton* last = buttons_.back();
  if (!last->isEnabled() || !last->config().onPressed) return false;
  last->config().onPressed();
  return true;
}

void AlertActions::setLabel(std::size_t index, const QString& label) {
  // An index past the end is ignored.
  if (index >= buttons_.size()) return;
  buttons_[index]->setLabel(label);
  // Two short actions may now stack, or the reverse.
  layout_ = layoutAlertActions(sizes(), width(), layoutDirection() == Qt::RightToLeft);
  // Placed here by hand because the row's own size may stay the same, and then no resize event
  // would come to do it. layoutAlertActions() gives one rectangle per button, in the same order.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(layout_.rects[i].toRect());
  updateGeometry();
}

void AlertActions::resizeEvent(QResizeEvent*) {
  layout_ = layoutAlertActions(sizes(), width(), layoutDirection() == Qt::RightToLeft);
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(layout_.rects[i].toRect());
}

namespace {
// The title wraps onto further lines rather than cutting a long one (a narrow window).
class AlertTitle : public QWidget {
 public:
  AlertTitle(QString text, TextStyle style, bool centred, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)), centred_(centred) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QString& text() const { return text_; }
  // Repaints only. The new text may need another width or line count, and AlertDialog::setTitle()
  // runs the layout for that.
  void setText(QString text) {
    text_ = std::move(text);
    update();
  }
  // The width on a single line, from which the dialog works out how wide it would like to be
  // before any wrapping.
  double textWidth() const { return QFontMetricsF(style_.toFont()).horizontalAdvance(text_); }
  double lineHeight() const { return style_.lineHeight(); }
  double heightFor(double width) const { return static_cast<double>(linesFor(width).size()) * lineHeight(); }
  int lineCount() const { return static_cast<int>(linesFor(width()).size()); }
  void setStyle(TextStyle style) {
    style_ = std::move(style);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetricsF fm(style_.toFont());
    double y = 0;
    for (const QString& line : linesFor(width())) {
      const double x = centred_ ? (width() - fm.horizontalAdvance(line)) / 2 : 0;
      drawTextLine(p, QPointF(x, y), line, style_);
      y += lineHeight();
    }
  }

 private:
  // An empty text still counts as one line, so the title keeps its line height in the card.
  // Measuring and painting both come through here and so agree on the breaks.
  QStringList linesFor(double width) const {
    QStringList lines = wrappedTextLines(text_, style_.toFont(), width);
    if (lines.isEmpty()) lines << QString();
    return lines;
  }

  QString text_;
  TextStyle style_;
  bool centred_;
};

class AlertText : public QWidget {
 public:
  AlertText(QString text, TextStyle style, QWidget* parent) : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Counts the wrapped lines with the font's own spacing, then gives each the style's line height.
  // A measured height of 54 at a spacing of 18 is 3 lines, which at a line height of 20 makes 60.
  // The result is at least one line, also for an empty text, and the very tall box keeps the
  // height from limiting the measurement.
  int heightForWidth(int w) const override {
    const QFontMetricsF fm(style_.toFont());
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, text_);
    const int lines = std::max(1, static_cast<int>(std::round(r.height() / fm.lineSpacing())));
    return static_cast<int>(std::ceil(lines * style_.lineHeight()));
  }
  // 288 is the body width of a dialog without input layout: 348 less 30 of padding on each side.
  QSize sizeHint() const override { return QSize(288, heightForWidth(288)); }
  void setStyle(TextStyle style) {
    style_ = std::move(style);
    updateGeometry();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(style_.toFont());
    p.setPen(style_.color.value_or(Qt::black));
    p.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
  }

 private:
  QString text_;
  TextStyle style_;
};
}  // namespace

// Paints the card; it fills the dialog, so what stands on it keeps the dialog's coordinates.
class AlertDialog::Frame : public QWidget {
 public:
  // Marked because it covers the whole dialog: a press beside the card can hit it as well and then
  // has to be measured against the card.
  explicit Frame(const AlertDialog* dialog) : dialog_(dialog) { markDialogFrame(this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    dialog_->paintCard(p);
  }

 private:
  const AlertDialog* dialog_;
};

AlertDialog::AlertDialog(AlertDialogConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] { applyTheme(); }) {
  frame_ = new Frame(this);
  ElasticPressConfig elastic;
  elastic.edgePull = true;
  elastic.growDistance = 4;
  elastic.reach = 3;
  elastic.pressesOnSurfaceOnly = true;
  // Ties the press effect to the card instead of the whole dialog area, through the calculation
  // the layout uses. It is evaluated on each call, so a card that has grown is followed.
  elastic.boundsOf = [this](QSizeF area) { return cardRectIn(area); };
  press_ = new ElasticPress(frame_, std::move(elastic), this);
  markDialogFrame(press_);
  markDialogFrame(press_->content());
  auto* title = new AlertTitle(config_.title, TextStyle{}, config_.inputLayout, frame_);
  // The other methods find the title again by this name.
  title->setObjectName(QStringLiteral("alert-title"));
  if (config_.trailing) config_.trailing->setParent(frame_);
  // Content from the caller takes the place of the text, and `config_.text` is then not shown. The
  // scroll area becomes the body's owner in setWidget().
  body_ = config_.content ? config_.content : new AlertText(config_.text, TextStyle{}, nullptr);
  scroll_ = new QScrollArea(frame_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("background: transparent"));
  scroll_->setWidget(body_);
  // The content's frame is no Tab stop of its own (it has no ring to show); its controls are.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // A content that grows (a field taking more lines) gives the card another height.
  body_->installEventFilter(this);
  if (!config_.actions.empty()) actions_ = new AlertActions(config_.actions, std::nullopt, config_.destructive, frame_);
  // A question opens on its default action, so Return answers it as the default says; a
  // destructive one has no default and opens on the action before it (Cancel), so Return never
  // confirms it by itself. An input dialog keeps the keyboard for its field.
  if (actions_ && !config_.inputLayout) {
    const auto& buttons = actions_->buttons();
    // With two actions in a destructive dialog this is index 0, with three index 1. A lone
    // destructive action is not focused on opening.
    AlertActionButton* opening = config_.destructive ? (buttons.size() > 1 ? buttons[buttons.size() - 2] : nullptr) : buttons.back();
    if (opening && opening->isEnabled()) markAutofocus(opening);
  }
  applyTheme();
}

// The title's, the text's and the fields' looks come from the theme the dialog is shown under:
// it is often made before it joins its window, and the theme may change while it is open.
void AlertDialog::applyTheme() {
  const ColorScheme scheme = colorSchemeOf(theme_);
  const ThemeDataPtr theme = Theme::of(theme_);
  if (auto* title = findChild<AlertTitle*>(QStringLiteral("alert-title"))) {
    TextStyle titleStyle = themeTextStyle(*theme, config_.inputLayout ? AppTextStyle::body : AppTextStyle::headline);
    titleStyle.color = scheme.onSurface.toQColor();
    title->setStyle(laidOutTextStyle(theme_, std::move(titleStyle)));
  }
  if (auto* text = dynamic_cast<AlertText*>(body_)) {
    TextStyle contentStyle = themeTextStyle(*theme, AppTextStyle::subheadline);
    contentStyle.color = scheme.onSurfaceVariant.withAlpha(scheme.isDark() ? 1.0 : 0.85).toQColor();
    text->setStyle(laidOutTextStyle(theme_, std::move(contentStyle)));
  }
  if (config_.inputLayout) {
    // Fields of an input dialog take the filled look, one surface level above the dialog's.
    const SurfaceLevel frame = scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card;
    setInputDecorationThemeOf(scroll_, filledInputTheme(scheme, colorOf(raisedSurfaceLevel(frame), scheme), 24.0,
                                                        QMarginsF(10, 12, 10, 12)));
  }
  // resizeEvent() doesn't read its argument, so null simply runs the layout again; new fonts can
  // change the title's and text's heights and with them the card.
  if (width() > 0) resizeEvent(nullptr);
  update();
}

AlertDialog::~AlertDialog() {
  // The swell measures the card through this dialog, also while it lets its effect go: it goes
  // first, while the dialog is whole.
  delete press_;
  press_ = nullptr;
}

QString AlertDialog::title() const { return config_.title; }

void AlertDialog::setTitle(const QString& title) {
  config_.title = title;
  if (auto* t = findChild<AlertTitle*>(QStringLiteral("alert-title"))) t->setText(title);
  // The card may need another width or another line.
  if (width() > 0) resizeEvent(nullptr);
  update();
}

int AlertDialog::titleLineCount() const {
  auto* t = findChild<AlertTitle*>(QStringLiteral("alert-title"));
  return t ? t->lineCount() : 0;
}

QMarginsF AlertDialog::contentPadding() const {
  const double x = config_.inputLayout ? 16 : 30;
  return config_.contentPadding.value_or(QMarginsF(x, config_.inputLayout ? 16 : 6, x, 20));
}

// Body and padding add up to 348 in both standard layouts: 288 + 2 * 30, or 316 + 2 * 16 for
// input. With padding of the caller's own, the body asks for 300 and that padding comes on top.
double AlertDialog::contentWidth() const {
  const double x = config_.inputLayout ? 16 : 30;
  return config_.contentPadding ? 300 : 348 - 2 * x;
}

// Height of the title row: the wrapped title or the trailing control, whichever is taller. With a
// card of 348 and a trailing width of 40 the title has 248 to wrap in, or 208 in the input layout,
// which keeps the same room free on both sides. resizeEvent() has to use the same widths, or lines
// would be cut.
double AlertDialog::titleHeight(double cardWidth) const {
  auto* title = findChild<AlertTitle*>(QStringLiteral("alert-title"));
  const double t = config_.trailing ? config_.trailing->sizeHint().width() : 0;
  const double room = cardWidth - 60 - (config_.inputLayout ? 2 * t : t);
  double h = title ? title->heightFor(room) : 0;
  if (config_.trailing) h = std::max<double>(h, config_.trailing->sizeHint().height());
  return h;
}

// The widest of body, one-line title and widest action, each with its margins, with no regard to
// the window; cardRectIn() limits it. The trailing control counts twice, which leaves a centred
// title equal room on both sides.
double AlertDialog::naturalWidth() const {
  const QMarginsF pad = contentPadding();
  double w = contentWidth() + pad.left() + pad.right();
  if (auto* title = findChild<AlertTitle*>(QStringLiteral("alert-title"))) {
    double t = title->textWidth() + 60;
    if (config_.trailing) t += 2 * config_.trailing->sizeHint().width();
    w = std::max(w, t);
  }
  if (actions_) w = std::max<double>(w, actions_->sizeHint().width() + 32);
  return std::ceil(w);
}

// Only the body gives way when space is short. With a title row of 28, padding of 6 and 20 and one
// row of actions, the fixed part is 21 + 28 + 26 + 64 = 139; under a limit of 400 a body of 500
// gets 261 and scrolls, while one of 100 makes a card of 239. If the fixed part alone exceeds the
// limit, the body gets 0 and the card is taller than `maxHeight`.
double AlertDialog::cardHeightFor(double width, double maxHeight) const {
  const QMarginsF pad = contentPadding();
  const double inner = std::max(0.0, width - pad.left() - pad.right());
  const double body = body_->hasHeightForWidth() ? body_->heightForWidth(static_cast<int>(inner)) : body_->sizeHint().height();
  const double actions = actions_ ? actions_->heightForWidth(static_cast<int>(width - 32)) + 16 : 0;
  const double fixed = 21 + titleHeight(width) + pad.top() + pad.bottom() + actions;
  return fixed + std::min(body, std::max(0.0, maxHeight - fixed));
}

// Keeps 40 free at each side and 24 above and below, but lets the side margins go before the card
// gets narrower than 280. A natural width of 348 gives 320 in an area of 400, 280 in one of 300,
// and the full 250 in one of 250.
QRectF AlertDialog::cardRectIn(QSizeF area) const {
  const double availW = std::max(0.0, area.width() - 80);
  const double availH = std::max(0.0, area.height() - 48);
  const double w = std::max(std::min(naturalWidth(), availW), std::min(280.0, area.width()));
  const double h = cardHeightFor(w, availH);
  return QRectF((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

void AlertDialog::resizeEvent(QResizeEvent*) {
  // Comes first: everything below is placed from it, and paintCard() and mousePressEvent() read it
  // later.
  card_ = cardRectIn(size());
  press_->setLayoutGeometry(rect());
  const QMarginsF pad = contentPadding();
  // Runs down the card with the same 21 and paddings that cardHeightFor() adds up. With the card's
  // top at 100, a title row of 28 and a top padding of 6, the body starts at 155.
  double y = card_.top() + 21;
  const double th = titleHeight(card_.width());
  auto* title = findChild<AlertTitle*>(QStringLiteral("alert-title"));
  const double t = config_.trailing ? config_.trailing->sizeHint().width() : 0;
  if (config_.inputLayout) {
    // The title stays centred over the whole width, the trailing control's width kept free on
    // both sides.
    const double w = card_.width() - 60;
    // The title alone can be lower than the row when the trailing control is the taller one; it is
    // then centred in the row.
    const double titleH = title->heightFor(w - 2 * t);
    title->setGeometry(QRectF(card_.left() + 30 + t, y + (th - titleH) / 2, std::max(0.0, w - 2 * t), titleH).toRect());
    if (config_.trailing) config_.trailing->setGeometry(QRectF(card_.left() + 30 + w - t, y, t, th).toRect());
  } else {
    title->setGeometry(QRectF(card_.left() + 30, y, card_.width() - 60 - t, th).toRect());
    if (config_.trailing) config_.trailing->setGeometry(QRectF(card_.right() - 30 - t, y, t, th).toRect());
  }
  y += th + pad.top();
  const double actionsH = actions_ ? actions_->heightForWidth(static_cast<int>(card_.width() - 32)) : 0;
  // Reckoned upwards from the card's bottom with the gaps that cardHeightFor() counted. If the two
  // differ, the body is cut short or leaves a hole above the actions. The height below is held at
  // 0 when the fixed parts use up the card.
  const double bodyBottom = card_.bottom() - (actions_ ? actionsH + 16 : 0) - pad.bottom();
  scroll_->setGeometry(QRectF(card_.left() + pad.left(), y, card_.width() - pad.left() - pad.right(),
                              std::max(0.0, bodyBottom - y)).toRect());
  if (actions_) {
    actions_->setGeometry(QRectF(card_.left() + 16, card_.bottom() - 16 - actionsH, card_.width() - 32, actionsH).toRect());
  }
}

void AlertDialog::paintCard(QPainter& p) const {
  const ColorScheme scheme = colorSchemeOf(theme_);
  p.setRenderHint(QPainter::Antialiasing);
  const Color frame = colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
  p.fillPath(AppShape::all(kRadius).toPath(card_), frame.toQColor());
}

// Qt sends the body a LayoutRequest when something inside it asks for another size. The event is
// only observed here and still reaches the body.
bool AlertDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::LayoutRequest && width() > 0) {
    resizeEvent(nullptr);
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
  // Return confirms wherever focus rests in the dialog; a focused action takes its own keys first.
  if (isConfirmKey(event) && actions_ && actions_->pressDefault()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// An ignored press climbs through the parents to the page, where the barrier's filter judges it;
// an accepted one stops here.
void AlertDialog::mousePressEvent(QMouseEvent* event) {
  // Presses on the card stay on it; presses beside it belong to the barrier.
  if (card_.contains(event->position())) event->accept();
  else event->ignore();
}

}  // namespace orvia
