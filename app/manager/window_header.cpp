/*
 * Draws the caption band of the frameless window and drives its buttons. Window events reach
 * WindowCaptionController, which turns them into a WindowCaptionState; WindowHeaderActions listens
 * to that state and updates its buttons in place. Presses travel the other way, as asynchronous
 * window requests, so a glyph changes once the window has reported its new state and not at the
 * click. WindowHeader ties these together and feeds the band the effect level and sidebar width
 * from the state container, while the layout classes keep the page below the band.
 */
#include "manager/window_header.h"
#include "manager/window_control.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>

#include "base/common_print.h"
#include "base/completion.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "l10n/app_localizations.h"

namespace veldra::manager {

// ---- WindowCaptionController

WindowCaptionController::WindowCaptionController(DesktopWindow& window) : window_(window) {
  listener_ = window_.addListener(this);
  // A constructor cannot await, so the first read of the flags runs on its own and the value holds
  // the defaults until it answers.
  runLoggingFailure(syncFromWindow(), QStringLiteral("Window caption sync"));
}

WindowCaptionController::~WindowCaptionController() { dispose(); }

// Sets the flag before dropping the registration, so a task that finishes later finds setCaption()
// closed. Calling it twice is harmless, which matters because both WindowHeader's destructor and
// this class's own destructor call it.
void WindowCaptionController::dispose() {
  disposed_ = true;
  listener_.reset();
}

// The one way the state is written here: the change works on a copy, which update() then takes as
// the new value. After dispose() it does nothing.
void WindowCaptionController::setCaption(const std::function<void(WindowCaptionState&)>& change) {
  if (disposed_) return;
  update([&](WindowCaptionState s) {
    change(s);
    return s;
  });
}

QCoro::Task<void> WindowCaptionController::syncFromWindow() {
  // Taken before the first suspension, because the controller may be destroyed while the window
  // answers. After the awaits this local is checked before any member is touched.
  const LifeWatch alive = lifetime_.watch();
  // QCoro tasks start when they are called, so all three questions are under way before the first
  // is awaited. The answers are then stored in one change, and listeners never see a half-read
  // state.
  auto pinned = window_.isAlwaysOnTop();
  auto maximized = window_.isMaximized();
  auto fullScreen = window_.isFullScreen();
  const bool p = co_await std::move(pinned);
  const bool m = co_await std::move(maximized);
  const bool f = co_await std::move(fullScreen);
  if (!alive) co_return;
  setCaption([&](WindowCaptionState& s) { s = WindowCaptionState{p, m, f}; });
}

QCoro::Task<void> WindowCaptionController::toggleMaximized() {
  // Full screen is tested first, so a window that is both maximised and full screen only leaves
  // full screen on the first press and is unmaximised on the second. No state is set here; the
  // window's events do that.
  if (co_await window_.isFullScreen()) {
    co_await window_.setFullScreen();  // leaves full screen
  } else if (co_await window_.isMaximized()) {
    co_await window_.unmaximize();
  } else {
    co_await window_.maximize();
  }
}

QCoro::Task<void> WindowCaptionController::togglePin() {
  const LifeWatch alive = lifetime_.watch();
  const bool pinned = co_await window_.isAlwaysOnTop();
  co_await window_.setAlwaysOnTop(!pinned);
  // Asks again instead of assuming success: if the window stays unpinned after
  // setAlwaysOnTop(true), isPinned stays false and the glyph remains truthful.
  const bool now = co_await window_.isAlwaysOnTop();
  if (!alive) co_return;
  setCaption([now](WindowCaptionState& s) { s.isPinned = now; });
}

void WindowCaptionController::onWindowMaximize() {
  setCaption([](WindowCaptionState& s) { s.isMaximized = true; });
}
void WindowCaptionController::onWindowUnmaximize() {
  setCaption([](WindowCaptionState& s) { s.isMaximized = false; });
}
void WindowCaptionController::onWindowEnterFullScreen() {
  setCaption([](WindowCaptionState& s) { s.isFullScreen = true; });
}
void WindowCaptionController::onWindowLeaveFullScreen() {
  setCaption([](WindowCaptionState& s) { s.isFullScreen = false; });
}

// ---- CaptionButton

CaptionButton::CaptionButton(Kind kind, QWidget* glyph, QSizeF size, QWidget* parent)
    : orvia::StyledButton(orvia::StyledButtonConfig{}, glyph, parent), kind_(kind), size_(size) {
  setFixedSize(size.toSize());
  // Reachable with the Tab key, while a mouse click does not move the keyboard focus to the
  // button.
  setFocusPolicy(Qt::TabFocus);
  restyle();
}

// The configuration holds its own copy of the action, so storing a new one has no effect until the
// configuration is built and handed over again.
void CaptionButton::setAction(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  setButtonConfig(config());
}

void CaptionButton::setTooltip(const QString& text) {
  // WindowHeaderActions::refresh() sets every tooltip on each run, so unchanged text returns early
  // and saves a rebuild.
  if (text == tooltipText_) return;
  tooltipText_ = text;
  setButtonConfig(config());
}

void CaptionButton::restyle() { setButtonConfig(config()); }

// Builds the whole configuration afresh from the current scheme, action and tooltip. The colour
// functions capture their colours by value, since they are called long after the local scheme is
// gone; a theme change therefore needs restyle() to show.
orvia::StyledButtonConfig CaptionButton::config() const {
  using orvia::Color;
  using orvia::InteractionState;
  using orvia::InteractionStates;
  orvia::WidgetThemeContext context(const_cast<CaptionButton*>(this));
  const orvia::ColorScheme s = orvia::Theme::of(context)->colorScheme();
  orvia::ButtonStyle style;
  const Color onSurface = s.onSurface;
  style.foregroundColor = orvia::allStates(onSurface);
  style.backgroundColor = orvia::allStates(Color());
  style.overlayColor = [onSurface](const InteractionStates& st) -> std::optional<Color> {
    // The order decides when several states hold: a button that is pressed under the pointer is
    // hovered as well, and gets the pressed 0.1 and not the hover 0.08.
    if (st.count(InteractionState::pressed)) return onSurface.withAlpha(0.1);
    if (st.count(InteractionState::hovered)) return onSurface.withAlpha(0.08);
    if (st.count(InteractionState::focused)) return onSurface.withAlpha(0.1);
    return std::nullopt;
  };
  if (kind_ == Kind::close) {
    const Color error = s.error, onError = s.onError;
    // Background and foreground share this test, so the error colour and the glyph colour meant
    // for it switch together. Keyboard focus alone does not light the button.
    const auto lit = [](const InteractionStates& st) {
      return st.count(InteractionState::hovered) != 0 || st.count(InteractionState::pressed) != 0;
    };
    style.backgroundColor = [error, lit](const InteractionStates& st) -> std::optional<Color> {
      return lit(st) ? error : Color();
    };
    style.foregroundColor = [onSurface, onError, lit](const InteractionStates& st) -> std::optional<Color> {
      return lit(st) ? onError : onSurface;
    };
    style.overlayColor = [error, onError, onSurface](const InteractionStates& st) -> std::optional<Color> {
      if (st.count(InteractionState::pressed)) return onError.withAlpha(0.12);
      if (st.count(InteractionState::hovered)) return error;  // the red itself, no extra hover wash
      // With focus alone the background is still clear, so the wash comes from the on-surface
      // colour, as on the plain buttons.
      if (st.count(InteractionState::focused)) return onSurface.withAlpha(0.1);
      return std::nullopt;
    };
  }
  style.shape = orvia::AppShape::all(0);
  style.padding = QMarginsF();
  // The layout relies on these exact sizes: place() and sizeHint() add up the button widths, so
  // the style must not ask for extra room around the glyph.
  style.fixedSize = size_;
  style.minimumSize = size_;
  style.tapTargetSize = orvia::TapTargetSize::shrinkWrap;
  style.visualDensity = orvia::VisualDensity{};
  style.pressLook = orvia::PressLook::none;
  orvia::StyledButtonConfig c;
  c.style = style;
  c.onPressed = onPressed_;
  if (!tooltipText_.isEmpty()) c.tooltip = tooltipText_;
  return c;
}

orvia::AccessibleNode CaptionButton::accessibleNode() const {
  orvia::AccessibleNode node = orvia::StyledButton::accessibleNode();
  // The buttons show only a glyph, so the tooltip serves as the accessible name. It changes with
  // the state, for example from maximise to restore.
  node.name = tooltipText_;
  return node;
}

// ---- WindowHeaderActions

WindowHeaderActions::WindowHeaderActions(WindowCaptionController& controller, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), controller_(controller), theme_(this, [this] { refresh(); }) {
  pinGlyph_ = new orvia::AnimatedGlyph(orvia::Glyphs::pin(), controller.value().isPinned);
  pinGlyph_->setIconSize(16);
  // The pin is a square, 32 by 32, while the other buttons are 46 wide.
  pin_ = new CaptionButton(CaptionButton::Kind::plain, pinGlyph_, QSizeF(kCaptionButtonSize.height(), kCaptionButtonSize.height()),
                           this);
  minimize_ = new CaptionButton(CaptionButton::Kind::plain, new orvia::CaptionIcon(orvia::CaptionGlyph::minimize),
                                kCaptionButtonSize, this);
  maximizeGlyph_ = new orvia::CaptionIcon(orvia::CaptionGlyph::maximize);
  maximize_ = new CaptionButton(CaptionButton::Kind::plain, maximizeGlyph_, kCaptionButtonSize, this);
  close_ = new CaptionButton(CaptionButton::Kind::close, new orvia::CaptionIcon(orvia::CaptionGlyph::close),
                             kCaptionButtonSize, this);
  pin_->setAction(std::move(callbacks.onPin));
  minimize_->setAction(std::move(callbacks.onMinimize));
  maximize_->setAction(std::move(callbacks.onMaximize));
  close_->setAction(std::move(callbacks.onClose));
  // Listening starts only after all buttons and glyphs exist, because refresh() uses every one of
  // them without a null check.
  watch_ = controller_.listen([this](const WindowCaptionState&) { refresh(); });
  refresh();
  place();
}

QSize WindowHeaderActions::sizeHint() const {
  // With the present sizes this is 32 + 3 × 46 = 170 pixels. WindowHeaderBar reserves exactly this
  // width at its right edge.
  const int w = pin_->width() + minimize_->width() + maximize_->width() + close_->width();
  return QSize(w, int(kCaptionButtonSize.height()));
}

void WindowHeaderActions::refresh() {
  (void)orvia::Theme::of(theme_);  // follow the theme from now on
  const WindowCaptionState& s = controller_.value();
  const AppLocalizations l10n{};
  pinGlyph_->setSelected(s.isPinned);
  pin_->setTooltip(s.isPinned ? l10n.unpinWindow() : l10n.pinWindow());
  minimize_->setTooltip(l10n.minimize());
  // Either state shows the restore glyph, but the tooltip below tests full screen first, in the
  // same order as toggleMaximized(), so the text names what the next press will do.
  const bool restores = s.isFullScreen || s.isMaximized;
  maximizeGlyph_->setGlyph(restores ? orvia::CaptionGlyph::restore : orvia::CaptionGlyph::maximize);
  maximize_->setTooltip(s.isFullScreen ? l10n.exitFullScreen() : s.isMaximized ? l10n.unmaximize() : l10n.maximize());
  close_->setTooltip(l10n.close());
  // Runs on theme changes as well as state changes, so it restyles even the buttons whose tooltip
  // stayed the same.
  for (CaptionButton* b : {pin_, minimize_, maximize_, close_}) b->restyle();
}

// Lays the buttons side by side and centres them vertically: the left edges are 0, 32, 78 and 124,
// and in a row 40 high each 32-high button sits at y = 4.
void WindowHeaderActions::place() {
  int x = 0;
  for (CaptionButton* b : {pin_, minimize_, maximize_, close_}) {
    b->move(x, (height() - b->height()) / 2);
    x += b->width();
  }
}

void WindowHeaderActions::resizeEvent(QResizeEvent*) { place(); }

// ---- WindowHeaderBar

WindowHeaderBar::WindowHeaderBar(double height, std::function<void()> onDragStart, std::function<void()> onDoubleTap,
                                 WindowHeaderActions* actions, QWidget* parent)
    : QWidget(parent),
      height_(height),
      onDragStart_(std::move(onDragStart)),
      onDoubleTap_(std::move(onDoubleTap)),
      actions_(actions),
      theme_(this, [this] { update(); }) {
  // Qt hides a widget when its parent changes, so the explicit show() is needed. The actions
  // pointer is used unchecked and must not be null.
  actions_->setParent(this);
  actions_->show();
  setAttribute(Qt::WA_TranslucentBackground);
}

// The width covers the buttons only; the icon and the name are painted and add nothing to the
// hint.
QSize WindowHeaderBar::sizeHint() const { return QSize(actions_->sizeHint().width(), int(height_)); }

void WindowHeaderBar::setEffectLevel(std::optional<double> level) {
  if (level == effectLevel_) return;
  effectLevel_ = level;
  update();
}

void WindowHeaderBar::resizeEvent(QResizeEvent*) {
  const QSize a = actions_->sizeHint();
  actions_->setGeometry(width() - a.width(), 0, a.width(), height());
}

void WindowHeaderBar::setSideWidth(double width) {
  // Clamped before the comparison, so a negative width counts as no sidebar and causes no repaint
  // when there was none.
  width = std::max(0.0, width);
  if (width == sideWidth_) return;
  sideWidth_ = width;
  update();
}

QRectF WindowHeaderBar::iconRect() const {
  // Over the rail's glyphs, else near the edge.
  const double x = sideWidth_ > 0 ? 16 : 12;
  // In a left-to-right band 32 high with no sidebar, this gives x = 12 and y = 8, so the icon
  // covers 12 to 28 across and 8 to 24 down.
  const QRectF box(x, (height() - 16) / 2.0, 16, 16);
  return layoutDirection() == Qt::RightToLeft ? QRectF(width() - box.right(), box.top(), 16, 16) : box;
}

QRectF WindowHeaderBar::titleRect() const {
  const QRectF icon = iconRect();
  const double w = 120;
  return layoutDirection() == Qt::RightToLeft ? QRectF(icon.left() - 8 - w, 0, w, height())
                                              : QRectF(icon.right() + 8, 0, w, height());
}

const QImage& programLogo() {
  // One decoded picture for the caption bar, the sign-in page, the About tile and the window's
  // icon (256 KiB each copy).
  static const QImage logo(QStringLiteral(":/assets/images/icon.png"));
  // Loading is tried once, at the first call. If the image cannot be read then, the null picture
  // stays for the life of the process, which is why callers test isNull().
  return logo;
}

namespace {

// The window's icon drawn from the logo when the window system asks for it (as a window is
// made), instead of a pixmap kept beside the logo for the life of the program.
class LogoIconEngine : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const QPixmap logo = QPixmap::fromImage(programLogo());
    // A null logo is returned as it is, because scaling a null pixmap only makes Qt print a
    // warning. Otherwise the proportions are kept: a square logo asked for at 48 × 32 comes back
    // as 32 × 32.
    return size == logo.size() || logo.isNull() ? logo : logo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    // Reports no size at all without a logo, so that nothing is offered which pixmap() could not
    // deliver.
    return programLogo().isNull() ? QList<QSize>{} : QList<QSize>{programLogo().size()};
  }
  // The engine has no state of its own, so a new one is as good as a copy.
  QIconEngine* clone() const override { return new LogoIconEngine; }
};

}  // namespace

// QIcon takes ownership of the engine and deletes it.
QIcon programIcon() { return QIcon(new LogoIconEngine); }

void paintProgramIcon(QPainter& painter, const QRectF& box, const orvia::ColorScheme& scheme) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The program's one mark, the logo the sign-in page shows too.
  if (!programLogo().isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, programLogo());
    painter.restore();
    return;
  }
  // Without the logo a bolt on a rounded square stands in. For a 16-pixel box the corner radius is
  // 4.48 and the glyph is 11.2 wide, starting 2.4 in, which leaves 2.4 on each side.
  painter.fillPath(orvia::AppShape::all(box.width() * 0.28).toPath(box), scheme.primary.toQColor());
  painter.translate(box.topLeft() + QPointF(box.width() * 0.15, box.height() * 0.15));
  orvia::paintGlyph(painter, box.size() * 0.7, *orvia::Glyphs::bolt(), 1.0, scheme.onPrimary.toQColor());
  painter.restore();
}

void WindowHeaderBar::paintEvent(QPaintEvent*) {
  const orvia::ColorScheme scheme = orvia::Theme::of(theme_)->colorScheme();
  QPainter p(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The part over the sidebar, at its start edge, and the rest over the page.
  const double side = std::min(sideWidth_, double(width()));
  // The sidebar width was capped at the band's width above, so the page band never gets a negative
  // width. In a left-to-right band 800 wide with a 200 sidebar, the bands cover 0 to 200 and 200
  // to 800.
  const QRectF sideBand(rtl ? width() - side : 0, 0, side, height());
  const QRectF pageBand(rtl ? 0 : side, 0, width() - side, height());
  if (effectLevel_) {
    // The window's backdrop shows through the chrome colour.
    p.fillRect(rect(), orvia::chromeSurface(scheme).withAlpha(*effectLevel_).toQColor());
  } else {
    p.fillRect(pageBand, scheme.surface.toQColor());
    p.fillRect(sideBand, orvia::chromeSurface(scheme).toQColor());
  }
  const QColor divider = scheme.outlineVariant.toQColor();
  p.fillRect(QRectF(pageBand.left(), height() - 1, pageBand.width(), 1), divider);
  // The sidebar's divider on its end side goes on up through the band.
  if (side > 0) p.fillRect(QRectF(rtl ? sideBand.left() : sideBand.right() - 1, 0, 1, height()), divider);

  paintProgramIcon(p, iconRect(), scheme);
  orvia::TextStyle style =
      orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*orvia::Theme::of(theme_), orvia::AppTextStyle::footnote, true));
  style.color = scheme.onSurface.toQColor();
  const QRectF title = titleRect();
  const QString name = QString::fromLatin1(kProgramName);
  const double textWidth = QFontMetricsF(style.toFont()).horizontalAdvance(name);
  const double x = rtl ? title.right() - textWidth : title.left();
  orvia::drawTextLine(p, QPointF(x, (height() - style.lineHeight()) / 2.0), name, style);
}

void WindowHeaderBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressAt_ = event->position();
  // Accepts every button, so a press on the band does not travel on to the parent widget; only the
  // left one can begin a drag.
  event->accept();
}

void WindowHeaderBar::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
  // Small movements still count as a click. With Qt's default distance of 10, a move of (6, 3)
  // adds up to 9 and is ignored, while (6, 4) starts the drag. Clearing the press before the
  // callback limits each press to one drag.
  if ((event->position() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  pressAt_.reset();  // the window manager takes the pointer from here
  if (onDragStart_) onDragStart_();
}

void WindowHeaderBar::mouseReleaseEvent(QMouseEvent*) { pressAt_.reset(); }

// Qt delivers the second press as this event and not as a press, so no start point is recorded and
// moving during the second click drags nothing.
void WindowHeaderBar::mouseDoubleClickEvent(QMouseEvent* event) {
  pressAt_.reset();
  if (event->button() == Qt::LeftButton && onDoubleTap_) onDoubleTap_();
}

// ---- WindowHeader

WindowHeader::WindowHeader(state::Container& container, Hooks hooks, DesktopWindow& window, QWidget* parent)
    : QWidget(parent),
      container_(container),
      window_(window),
      controller_(std::make_unique<WindowCaptionController>(window)) {
  // The callbacks hold this raw pointer; the controller lives on the heap, so its address stays
  // fixed for as long as the header owns it.
  WindowCaptionController* controller = controller_.get();
  WindowHeaderActions::Callbacks callbacks;
  callbacks.onPin = [controller] { runLoggingFailure(controller->togglePin(), QStringLiteral("Window pin")); };
  callbacks.onMinimize = [&window] { runLoggingFailure(window.minimize(), QStringLiteral("Window minimise")); };
  callbacks.onMaximize = [controller] {
    runLoggingFailure(controller->toggleMaximized(), QStringLiteral("Window maximise"));
  };
  // Keeps its own copy of the hook, as the parameter ends with the constructor. With an empty hook
  // the close button does nothing.
  callbacks.onClose = [close = hooks.handleClose] {
    if (close) runLoggingFailure(close(), QStringLiteral("Window close handling"));
  };
  auto* actions = new WindowHeaderActions(*controller_, std::move(callbacks));
  bar_ = new WindowHeaderBar(
      kWindowHeaderHeight, [&window] { runLoggingFailure(window.startDragging(), QStringLiteral("Window drag")); },
      [controller] { runLoggingFailure(controller->toggleMaximized(), QStringLiteral("Window maximise")); }, actions, this);
  // The listeners use bar_, so they are registered only after it has been created.
  lifetime_ += container_.listen(state::windowBlurProvider,
                                 [this](const std::optional<std::optional<double>>&, const std::optional<double>&) {
                                   updateEffectLevel();
                                 });
  lifetime_ += container_.listen(state::isMobileViewProvider,
                                 [this](const std::optional<bool>&, const bool&) { updateEffectLevel(); });
  lifetime_ += container_.listen(
      state::sideWidthProvider, [this](const std::optional<double>&, const double& width) { bar_->setSideWidth(width); },
      true);
  // Takes the starting level from the providers' current values instead of waiting for a change.
  updateEffectLevel();
}

// Stops the window's events before any member is destroyed.
WindowHeader::~WindowHeader() { controller_->dispose(); }

QSize WindowHeader::sizeHint() const { return bar_->sizeHint(); }

void WindowHeader::resizeEvent(QResizeEvent*) { bar_->setGeometry(rect()); }

void WindowHeader::updateEffectLevel() {
  // The mobile view wins over a published effect level: the band is painted opaque there, and the
  // level returns when the view changes back.
  if (container_.read(state::isMobileViewProvider)) {
    bar_->setEffectLevel(std::nullopt);
    return;
  }
  bar_->setEffectLevel(container_.read(state::windowBlurProvider));
}

// ---- WindowHeaderLayout

WindowHeaderLayout::WindowHeaderLayout(double headerHeight, QWidget* header, QWidget* page, QWidget* parent)
    : QWidget(parent), headerHeight_(headerHeight), header_(header), page_(page) {
  // Reparented children stay hidden unless shown again (the layout may join a shown window).
  if (page_) {
    page_->setParent(this);
    page_->show();
  }
  if (header_) {
    header_->setParent(this);
    header_->raise();  // drawn over the page's top edge
    header_->show();
  }
}

void WindowHeaderLayout::resizeEvent(QResizeEvent*) {
  const int top = qRound(headerHeight_);
  // In a window lower than the header the page gets height 0 and not a negative one: at 20 pixels,
  // 20 − 32 is raised to 0. The checks are needed because a QPointer turns null when its widget is
  // deleted elsewhere.
  if (page_) page_->setGeometry(0, top, width(), std::max(0, height() - top));
  if (header_) header_->setGeometry(0, 0, width(), top);
}

// ---- WindowHeaderContainer

WindowHeaderContainer::WindowHeaderContainer(state::Container& container, QWidget* page, WindowHeader::Hooks hooks,
                                             DesktopWindow& window, QWidget* parent)
    : WindowHeaderLayout(kWindowHeaderHeight, new WindowHeader(container, std::move(hooks), window), page, parent) {
  // The cast holds because the base was given a WindowHeader just above and keeps it as a plain
  // QWidget.
  header_ = static_cast<WindowHeader*>(header());
}

}  // namespace veldra::manager
