#include "orvia_ui/frame/app_bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/opaque_paint.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"

namespace orvia {

namespace {
using PlainAction = void (*)();
bool sameAction(const std::function<void()>& a, const std::function<void()>& b) {
  if (&a == &b) return true;
  if (!a || !b) return !a && !b;
  const PlainAction* fa = a.target<PlainAction>();
  const PlainAction* fb = b.target<PlainAction>();
  return fa && fb && *fa == *fb;
}
}  // namespace

bool IconButtonData::operator==(const IconButtonData& other) const {
  return glyph == other.glyph && sameAction(onPressed, other.onPressed) && tooltip == other.tooltip &&
         isLoading == other.isLoading && isSelected == other.isSelected;
}

QString IconButtonData::toString() const {
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  const QString g = glyph ? QStringLiteral("Glyph(%1 shapes)").arg(glyph->shapes.size()) : QStringLiteral("null");
  return QStringLiteral("IconButtonData(glyph: %1, onPressed: %2, tooltip: %3, isLoading: %4, isSelected: %5)")
      .arg(g, onPressed ? QStringLiteral("Closure") : QStringLiteral("null"), tooltip.value_or(QStringLiteral("null")),
           flag(isLoading), flag(isSelected));
}

std::size_t qHash(const IconButtonData& data, std::size_t seed) {
  const std::size_t action = data.onPressed ? data.onPressed.target_type().hash_code() : 0;
  return qHashMulti(seed, quintptr(data.glyph.get()), action, data.tooltip.value_or(QString()), data.tooltip.has_value(),
                    data.isLoading, data.isSelected);
}

namespace {

// A widget's preferred size, never below its minimum.
QSize hintOf(const QWidget* w) { return w->sizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(0, 0)); }

ThemeDataPtr themeAt(const QWidget* w) { return Theme::of(WidgetThemeContext(const_cast<QWidget*>(w))); }

// A route that covers the whole window: the root navigator's opaque page above its first one.
bool fillsWindow(const QWidget* w) {
  Route* route = Route::of(w);
  if (!route || !route->opaque() || route->isFirst()) return false;
  Navigator* root = OrviaApp::rootNavigator();
  return root && route->navigator() == root;
}

}  // namespace

StatusBarStyle overlayStyleOn(QColor colour) {
  const double l = Color::fromQColor(colour).computeLuminance() + 0.05;
  return l * l > 0.15 ? StatusBarStyle::dark : StatusBarStyle::light;
}

bool isCompactBar(const QWidget* context, bool isMobile) {
  return isMobile || SheetProvider::typeOf(context) != SheetType::page;
}

double appBarLeadingWidth(bool compact) { return extentOf(TonalButtonSize::bar) + 2 * (compact ? 16 : 20); }

double tapPaddingOf(const QWidget* context) {
  return themeAt(context)->tapTargetSize() == TapTargetSize::padded ? 4 : 0;
}

double spaceOf(AppBarActionEdge edge, const QWidget* context, bool isMobile) {
  if (edge == AppBarActionEdge::inset) return (isMobile ? 4 : 8) - tapPaddingOf(context);
  return isCompactBar(context, isMobile) ? 16 : 20;
}

// ---- Edge gap and action lists ----

ActionEdgeGap::ActionEdgeGap(AppBarActionEdge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  view_ = ViewScope::watch(this, [this]() { updateGeometry(); }, kViewIsMobile);
}

QSize ActionEdgeGap::sizeHint() const {
  return QSize(int(std::round(spaceOf(edge_, this, ViewScope::isMobileOf(this)))), 0);
}

bool ActionEdgeGap::event(QEvent* event) {
  // A move into or out of a sheet changes the compact rule.
  if (event->type() == QEvent::ParentChange) updateGeometry();
  return QWidget::event(event);
}

std::vector<QWidget*> genActions(const std::vector<QWidget*>& actions) {
  std::vector<QWidget*> out;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) {
      auto* gap = new QWidget;
      gap->setFixedSize(8, 0);
      gap->setAttribute(Qt::WA_TransparentForMouseEvents);
      out.push_back(gap);
    }
    out.push_back(actions[i]);
  }
  out.push_back(new ActionEdgeGap(AppBarActionEdge::container));
  return out;
}

// ---- Action button ----

namespace {

// The button's content: the given icon, the action's glyph as a bar item glyph in the button's
// icon colour, or the spinner while loading.
class ActionContent : public QWidget {
 public:
  ActionContent(QWidget* icon, GlyphPtr glyph, ActivityIndicator* indicator, QWidget* parent)
      : QWidget(parent), child_(icon ? icon : indicator), glyph_(std::move(glyph)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (!child_ && glyph_) {
      glyphWidget_ = new BarItemGlyph(lookNow(), this);
      child_ = glyphWidget_;
      watch_ = Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) {
        glyphWidget_->setLook(lookNow());
        updateGeometry();
      });
    }
    if (child_) {
      child_->setParent(this);
      child_->show();
    }
  }
  QSize sizeHint() const override { return child_ ? child_->sizeHint() : QSize(24, 24); }

 protected:
  // The button's colours move through transitions: the glyph takes the colour of the moment.
  void paintEvent(QPaintEvent*) override {
    if (!glyphWidget_) return;
    const BarItemGlyphLook now = lookNow();
    if (!now.sameAs(glyphWidget_->look())) glyphWidget_->setLook(now);
  }
  void resizeEvent(QResizeEvent*) override {
    if (!child_) return;
    const QSize s = child_->sizeHint().boundedTo(size());
    child_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
  }

 private:
  BarItemGlyphLook lookNow() const {
    const IconThemeData* icons = Scope<IconThemeData>::find(this);
    BarItemGlyphLook look;
    look.glyph = glyph_.get();
    look.size = icons && icons->size ? *icons->size : 24;
    look.color = icons ? icons->color.toQColor() : QColor(Qt::black);
    return look;
  }
  QWidget* child_;
  GlyphPtr glyph_;
  BarItemGlyph* glyphWidget_ = nullptr;
  Subscription watch_;
};

// The painted title's place in the accessibility tree.
class TitleNode : public QWidget, public AccessibleSource {
 public:
  explicit TitleNode(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  QString text;
  AccessibleNode accessibleNode() const override {
    return AccessibleNode{.role = QAccessible::Heading, .name = text, .excluded = text.isEmpty()};
  }
};

}  // namespace

AppBarActionButton::AppBarActionButton(IconButtonData data, QWidget* icon, QWidget* parent)
    : IconButton(IconButtonConfig{}, parent),
      theme_(std::make_unique<WidgetThemeContext>(this, [this]() { rebuild(); })),
      data_(std::move(data)),
      icon_(icon) {
  (void)Theme::of(*theme_);  // follow the theme from now on
  rebuild();
}

bool AppBarActionButton::event(QEvent* event) {
  // The selected look and the button's styles come from the theme and button theme above.
  if (event->type() == QEvent::ParentChange) rebuild();
  return IconButton::event(event);
}

void AppBarActionButton::setData(IconButtonData data) {
  data_ = std::move(data);
  rebuild();
}

void AppBarActionButton::rebuild() {
  const bool enabled = !data_.isLoading;
  IconButtonConfig c;
  c.onPressed = enabled ? data_.onPressed : nullptr;
  c.isSelected = data_.isSelected;
  c.tooltip = data_.tooltip;
  if (data_.isSelected) {
    const ThemeDataPtr theme = Theme::of(*theme_);
    const ColorScheme& s = theme->colorScheme();
    ButtonStyle style;
    // Under glass buttons the selected action keeps the glass and only takes the colour.
    if (!TonalButtonTheme::glassOf(this)) style.backgroundColor = [bg = s.primary](const InteractionStates&) {
      return std::optional<Color>(bg);
    };
    style.foregroundColor = [fg = s.onPrimary](const InteractionStates&) { return std::optional<Color>(fg); };
    c.style = style;
  }
  // The given icon survives the swap of content.
  if (icon_) icon_->setParent(nullptr);
  setIconConfig(c);
  indicator_ = nullptr;
  if (!enabled) {
    indicator_ = new ActivityIndicator;
    indicator_->setIndicatorSize(kIndicatorSize);
  }
  // Into the holder, not in its place: the button restyles its holder on every state change.
  setContent(new ActionContent(enabled ? icon_.data() : nullptr, enabled ? data_.glyph : nullptr, indicator_, nullptr));
}

// ---- AppBar ----

AppBar::AppBar(QWidget* parent)
    : QWidget(parent),
      actionsRow_(new QWidget(this)),
      titleNode_(new TitleNode(this)),
      theme_(std::make_unique<WidgetThemeContext>(this, [this]() {
        publishIcons();
        update();
      })) {
  publishIcons();
  watchScopes();
}

// Icons in the bar are 24 px in on-surface; the actions' in on-surface-variant.
void AppBar::publishIcons() {
  const ColorScheme& scheme = Theme::of(*theme_)->colorScheme();
  Scope<IconThemeData>::provide(this, IconThemeData{scheme.onSurface, 24.0});
  Scope<IconThemeData>::provide(actionsRow_, IconThemeData{scheme.onSurfaceVariant, 24.0});
}

void AppBar::watchScopes() {
  watching_.end();
  watching_.add(ViewScope::watch(this, [this]() { place(); update(); }, kViewIsMobile));
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { place(); update(); }));
  watching_.add(Scope<TextScale>::watch(this, [this](const TextScale*, AspectMask) { place(); update(); }));
}

bool AppBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) place();
  return QWidget::event(event);
}

bool AppBar::isCompact() const { return isCompactBar(this, ViewScope::isMobileOf(this)); }

void AppBar::setLeading(QWidget* leading) {
  if (leading_ && leading_ != leading) leading_->deleteLater();
  leading_ = leading;
  if (leading_) {
    leading_->setParent(this);
    leading_->show();
  }
  place();
}

void AppBar::setTitle(const QString& title) {
  title_ = title;
  static_cast<TitleNode*>(titleNode_)->text = title;
  update();
}

void AppBar::setTitleWidget(QWidget* title) {
  if (titleWidget_ && titleWidget_ != title) titleWidget_->deleteLater();
  titleWidget_ = title;
  if (titleWidget_) {
    titleWidget_->setParent(this);
    titleWidget_->show();
  }
  place();
}

void AppBar::setActions(std::vector<QWidget*> actions) {
  for (QWidget* old : actions_) {
    if (std::find(actions.begin(), actions.end(), old) == actions.end()) old->deleteLater();
  }
  actions_ = std::move(actions);
  for (QWidget* a : actions_) {
    a->setParent(actionsRow_);
    a->show();
  }
  place();
}

void AppBar::addAction(QWidget* action) {
  std::vector<QWidget*> next = actions_;
  next.push_back(action);
  setActions(std::move(next));
}

void AppBar::setCenterTitle(bool centre) {
  centerTitle_ = centre;
  place();
  update();
}

void AppBar::setTitleSpacing(std::optional<double> spacing) {
  titleSpacing_ = spacing;
  place();
  update();
}

void AppBar::setToolbarHeight(std::optional<double> height) {
  toolbarHeight_ = height;
  updateGeometry();
  place();
  update();
}

void AppBar::setTitleTextStyle(std::optional<TextStyle> style) {
  titleTextStyle_ = std::move(style);
  update();
}

void AppBar::setSystemOverlayStyle(std::optional<StatusBarStyle> style) { overlayStyle_ = style; }

StatusBarStyle AppBar::overlayStyle() const {
  if (overlayStyle_) return *overlayStyle_;
  return overlayStyleOn(themeAt(this)->colorScheme().surface.toQColor());
}

QSize AppBar::sizeHint() const {
  const QMarginsF pad = viewPaddingOf(this).padding;
  return QSize(360, int(std::ceil(pad.top() + toolbarHeight())));
}

QRect AppBar::toolbarRect() const {
  const QMarginsF pad = viewPaddingOf(this).padding;
  const int h = int(std::round(toolbarHeight()));
  const int left = int(std::round(pad.left()));
  const int right = int(std::round(pad.right()));
  return QRect(left, height() - h, std::max(0, width() - left - right), h);
}

// The toolbar's three slots: leading at the start, actions at the end, the title between.
QRect AppBar::titleRect() const {
  const QRect bar = toolbarRect();
  const double spacing = titleSpacing_.value_or(16);
  int actionsWidth = 0;
  for (QWidget* a : actions_) actionsWidth += hintOf(a).width();
  const int start = bar.left() + (leading_ ? leadingWidth() : 0) + int(spacing);
  const int end = bar.right() + 1 - actionsWidth - int(spacing);
  if (centerTitle_) {
    const int centre = bar.center().x() + 1 - bar.width() % 2;
    const int half = std::max(0, std::min(centre - start, end - centre));
    return QRect(centre - half, bar.top(), 2 * half, bar.height());
  }
  return QRect(start, bar.top(), std::max(0, end - start), bar.height());
}

TextStyle AppBar::titleStyle() const {
  const ThemeDataPtr theme = themeAt(this);
  TextStyle style = titleTextStyle_.value_or(themeTextStyle(*theme, AppTextStyle::title3));
  if (!style.color) style.color = theme->colorScheme().onSurface.toQColor();
  const double scale = std::clamp(Scope<TextScale>::of(this, TextScale{}).factor, 0.0, kTitleMaxTextScale);
  if (style.fontSize) style.fontSize = *style.fontSize * scale;
  return style;
}

AppBar::TitleFit AppBar::titleFit() const {
  TitleFit fit{titleStyle(), {title_}};
  const QRect box = titleRect();
  const double room = box.width();
  if (title_.isEmpty() || !fit.style.fontSize || textLineWidth(title_, fit.style) <= room) return fit;
  // First smaller on one line, down to the floor; then on two lines at the largest size that
  // fits the toolbar; only then cut. Width does not scale exactly with the size (hinting).
  const double natural = *fit.style.fontSize;
  const double floor = natural * kTitleMinFit;
  TextStyle style = fit.style;
  for (double size = natural; size >= floor - 1e-9; size -= 0.5) {
    style.fontSize = size;
    if (textLineWidth(title_, style) <= room) return TitleFit{style, {title_}};
  }
  for (double size = natural; size >= floor - 1e-9; size -= 0.5) {
    style.fontSize = size;
    // A word wider than the room stands alone on its line.
    const QStringList lines = wrappedTextLines(title_, style.toFont(), room, 0, false);
    if (lines.size() != 2 || 2 * style.lineHeight() > box.height()) continue;
    if (textLineWidth(lines[0], style) <= room && textLineWidth(lines[1], style) <= room) return TitleFit{style, lines};
  }
  style.fontSize = floor;
  return TitleFit{style, {QFontMetricsF(style.toFont()).elidedText(title_, Qt::ElideRight, room)}};
}

TextStyle AppBar::shownTitleStyle() const { return titleFit().style; }

QString AppBar::shownTitle() const { return titleFit().lines.join(QLatin1Char(' ')); }

int AppBar::shownTitleLines() const { return static_cast<int>(titleFit().lines.size()); }

void AppBar::resizeEvent(QResizeEvent*) { place(); }

void AppBar::place() {
  const QRect bar = toolbarRect();
  if (leading_) {
    const QSize s = hintOf(leading_);
    const int w = leadingWidth();
    leading_->setGeometry(bar.left() + (w - s.width()) / 2, bar.top() + (bar.height() - s.height()) / 2, s.width(),
                          s.height());
  }
  titleNode_->setGeometry(titleRect());
  int rowWidth = 0;
  for (QWidget* a : actions_) rowWidth += hintOf(a).width();
  actionsRow_->setGeometry(bar.right() + 1 - rowWidth, bar.top(), rowWidth, bar.height());
  int x = 0;
  for (QWidget* a : actions_) {
    const QSize s = hintOf(a);
    a->setGeometry(x, (bar.height() - s.height()) / 2, s.width(), std::max(0, s.height()));
    x += s.width();
  }
  if (titleWidget_) {
    // A title taller than the bar is centred and overflows evenly.
    const QRect slot = titleRect();
    const QSize s = hintOf(titleWidget_);
    const int w = std::min(s.width(), slot.width());
    const int x0 = centerTitle_ ? slot.left() + (slot.width() - w) / 2 : slot.left();
    titleWidget_->setGeometry(x0, slot.top() + (slot.height() - s.height()) / 2, w, s.height());
  }
}

void AppBar::paintEvent(QPaintEvent*) {
  if (title_.isEmpty() || titleWidget_) return;
  QPainter p(this);
  p.setClipRect(toolbarRect());
  const TitleFit fit = titleFit();
  const QRect box = titleRect();
  p.setFont(fit.style.toFont());
  p.setPen(fit.style.color.value_or(Qt::black));
  if (fit.lines.size() == 1) {
    p.drawText(box, (centerTitle_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, fit.lines[0]);
    return;
  }
  const double line = fit.style.lineHeight();
  double y = box.top() + (box.height() - line * fit.lines.size()) / 2;
  for (const QString& text : fit.lines) {
    p.drawText(QRectF(box.left(), y, box.width(), line), (centerTitle_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
    y += line;
  }
}

// ---- ScaffoldBar ----

// Paints the scrim's tail below the bar and holds the loading bar; presses pass through it.
class ScaffoldBar::Skirt : public QWidget {
 public:
  explicit Skirt(ScaffoldBar* bar) : QWidget(nullptr), bar_(bar), loading_(new LoadingBar(false, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    loading_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  LoadingBar* loading() const { return loading_; }

 protected:
  void resizeEvent(QResizeEvent*) override { loading_->setGeometry(0, 0, width(), kLoadingBarHeight); }
  void paintEvent(QPaintEvent*) override {
    if (bar_->compact()) return;
    // The fade is for rows scrolled under the bar: over a scroll view at rest at its start,
    // whose first row stands right at the bar's edge, it shows nothing, and it comes in over
    // the first pixels scrolled. (Whatever scrolls repaints what lies over it.)
    const double shown = std::clamp(scrolledUnder(this).value_or(kScrimExtension) / kScrimExtension, 0.0, 1.0);
    if (shown <= 0) return;
    QPainter p(this);
    p.setOpacity(shown);
    bar_->paintScrim(p, bar_->height(), width());
  }

 private:
  ScaffoldBar* bar_;
  LoadingBar* loading_;
};

ScaffoldBar::ScaffoldBar(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      skirt_(new Skirt(this)),
      theme_(std::make_unique<WidgetThemeContext>(this, [this]() {
        update();
        skirt_->update();
      })) {
  skirtAlive_ = skirt_;
  if (parent) skirt_->setParent(parent);
  if (config_.listenable) rebuild_ = config_.listenable->listen([this]() { build(); });
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) {
    layoutContent();
    update();
    skirt_->update();
  }));
  watching_.add(ViewScope::watch(this, [this]() { layoutContent(); }, kViewWindowControls));
  if (parent) build();
}

ScaffoldBar::~ScaffoldBar() {
  if (skirtAlive_) delete skirt_;
}

QSize ScaffoldBar::sizeHint() const {
  const double top = config_.compact ? 0 : viewPaddingOf(this).padding.top();
  return QSize(360, int(std::ceil(top + preferredHeight())));
}

bool ScaffoldBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    skirt_->setParent(parentWidget());
    if (parentWidget()) skirt_->show();
    if (!builds_ && parentWidget()) build();
    layoutContent();
  }
  return QWidget::event(event);
}

void ScaffoldBar::build() {
  if (content_) {
    // Hidden now: deleted only on the next turn, the old content would paint over the new.
    content_->hide();
    content_->deleteLater();
  }
  content_ = config_.builder ? config_.builder(this) : nullptr;
  ++builds_;
  if (content_) {
    content_->setParent(this);
    content_->show();
  }
  layoutContent();
}

double ScaffoldBar::windowControlsClearance() const {
  const QSizeF reserved = ViewScope::windowControlsOf(this);
  if (!(reserved.width() > 0 && reserved.height() > 0) || !fillsWindow(this)) return 0;
  return reserved.width();
}

void ScaffoldBar::layoutContent() {
  // The content keeps clear of caption controls by a larger left padding.
  ViewPadding pad = viewPaddingOf(this);
  if (!config_.compact) {
    const double reserved = windowControlsClearance();
    if (reserved > 0) pad.padding.setLeft(std::max(pad.padding.left(), reserved));
  }
  Scope<ViewPadding>::provide(this, pad);
  if (content_) content_->setGeometry(rect());
}

double ScaffoldBar::solidFraction() const {
  // Solid under the whole bar, not only the status area: rows scrolled under it must not show
  // through the title and actions (at rest nothing lies there, so nothing changes); they fade
  // out across the 16 px below its edge instead.
  return 1.0;
}

QColor ScaffoldBar::scrimColor() const {
  if (config_.color) return *config_.color;
  return colorOf(SurfaceLevel::page, Theme::of(*theme_)->colorScheme()).toQColor();
}

void ScaffoldBar::paintScrim(QPainter& painter, double offset, double w) {
  const double total = height() + kScrimExtension;
  QLinearGradient g(QPointF(0, -offset), QPointF(0, total - offset));
  g.setStops(floatingHeaderScrim(scrimColor(), solidFraction(), kScrimExtension, total));
  // Opaque under the bar itself (the scrim's 90 % would leave a ghost of the rows behind the
  // title); the fade below keeps the scrim's alpha.
  if (offset < height()) painter.fillRect(QRectF(0, 0, w, height() - offset), scrimColor());
  painter.fillRect(QRectF(0, 0, w, total - offset), g);
}

void ScaffoldBar::paintEvent(QPaintEvent*) {
  // Its box is filled: rows that move under it need no repaint (the list asks Qt).
  claimOpaquePaint(this, !config_.compact && scrimColor().alpha() == 255);
  if (config_.compact) return;
  QPainter p(this);
  paintScrim(p, 0, width());
}

void ScaffoldBar::resizeEvent(QResizeEvent*) {
  layoutContent();
  place(geometry());
}

void ScaffoldBar::place(const QRect& rect) {
  if (geometry() != rect) setGeometry(rect);
  skirt_->setGeometry(rect.left(), rect.bottom() + 1, rect.width(), kScrimExtension);
  skirt_->raise();
}

void ScaffoldBar::setLoading(bool loading) {
  loading_ = loading;
  skirt_->loading()->setActive(loading);
}

LoadingBar* ScaffoldBar::loadingBar() const { return skirt_->loading(); }

QWidget* ScaffoldBar::skirt() const { return skirt_; }

}  // namespace orvia
