#include "orvia_ui/runtime/painted_emoji.h"
#include "orvia_ui/frame/app_frame.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/lists/measure.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/banner.h"
#include "orvia_ui/popups/text_menu_popup.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/platform_brightness.h"
#include "orvia_ui/runtime/platform_text_scale.h"
#include "orvia_ui/runtime/scroll_behavior.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {

namespace {
QPointer<Navigator>& rootNavigatorSlot() {
  static QPointer<Navigator> slot;
  return slot;
}

// Keeps one child of a plain host at the host's size.
class FillChild : public QObject {
 public:
  FillChild(QWidget* host, QWidget* child) : QObject(host), host_(host), child_(child) {
    host->installEventFilter(this);
    child->setGeometry(host->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && event->type() == QEvent::Resize && child_) child_->setGeometry(host_->rect());
    return false;
  }

 private:
  QWidget* host_;
  QPointer<QWidget> child_;
};

// The last frame painted of `widget`: read back from its window's raster backing store where
// there is one (what is on screen, at no rendering cost), else rendered afresh.
QImage lastFrameOf(QWidget* widget) {
  QWidget* top = widget->window();
  QBackingStore* store = widget->isVisible() ? top->backingStore() : nullptr;
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (device && device->devType() == QInternal::Image) {
    const QImage& frame = *static_cast<const QImage*>(device);
    const double dpr = frame.devicePixelRatio();
    const QRectF logical(QPointF(widget->mapTo(top, QPoint(0, 0))), QSizeF(widget->size()));
    const QRect pixels = QRectF(logical.topLeft() * dpr, logical.size() * dpr).toAlignedRect();
    if (!pixels.isEmpty() && frame.rect().contains(pixels)) {
      QImage copy = frame.copy(pixels);
      copy.setDevicePixelRatio(dpr);
      return copy;
    }
  }
  return widget->grab().toImage();
}

void fillWith(QWidget* host, QWidget* child) {
  child->setParent(host);
  child->show();
  new FillChild(host, child);
}

}  // namespace

FrameOverlay::FrameOverlay(QWidget* child, QWidget* parent) : QWidget(parent) {
  if (!child) child = new QWidget;  // an empty entry holds the place of a missing child
  insert(child);
}

FrameOverlay* FrameOverlay::of(const QWidget* widget) {
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* overlay = dynamic_cast<const FrameOverlay*>(w)) return const_cast<FrameOverlay*>(overlay);
  }
  return nullptr;
}

void FrameOverlay::insert(QWidget* entry) {
  entries_.push_back(entry);
  entry->setParent(this);
  entry->setGeometry(rect());
  entry->raise();
  entry->show();
}

void FrameOverlay::resizeEvent(QResizeEvent*) {
  for (QWidget* entry : entries_) entry->setGeometry(rect());
}

void FrameOverlay::childEvent(QChildEvent* event) {
  // A child being destroyed is only a QObject by now: compared as one, never cast.
  if (event->type() == QEvent::ChildRemoved) {
    const QObject* child = event->child();
    std::erase_if(entries_, [child](QWidget* entry) { return static_cast<QObject*>(entry) == child; });
  }
  QWidget::childEvent(event);
}

double effectiveTextScale(std::optional<double> forced, double platform, double minScale, double maxScale) {
  return std::clamp(forced.value_or(platform), minScale, maxScale);
}

class OrviaApp::FadeOverlay : public QWidget {
 public:
  FadeOverlay(OrviaApp* app) : QWidget(app), app_(app) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeCrossFade& fade = app_->fade_;
    if (!fade.isFading() || fade.snapshot().isNull()) return;
    // A window resized during the fade shows the new frame only: the old picture no longer fits.
    if (fade.snapshotSize() && *fade.snapshotSize() != QSizeF(size())) return;
    QPainter p(this);
    p.setOpacity(1.0 - fade.progress());
    p.drawImage(QRectF(rect()), fade.snapshot());
  }

 private:
  OrviaApp* app_;
};

OrviaApp::OrviaApp(OrviaAppConfig config, QWidget* parent)
    : FocusRoot(parent), config_(std::move(config)) {
  installPopupTextMenus();
  if (config_.followPlatformBrightness) {
    // Read before the first theme is chosen, so a dark desktop starts dark.
    PlatformBrightness& desktop =
        config_.platformBrightness ? *config_.platformBrightness : PlatformBrightness::instance();
    platformDark_ = desktop.isDark();
    brightness_ = desktop.listen([this, &desktop] { setPlatformDark(desktop.isDark()); });
  }
  if (config_.followPlatformTextScale) {
    PlatformTextScale& desktop = config_.platformTextScale ? *config_.platformTextScale : PlatformTextScale::instance();
    platformTextScale_ = desktop.factor();
    platformScale_ = desktop.listen([this, &desktop] {
      if (desktop.factor() != platformTextScale_) setPlatformTextScale(desktop.factor());
    });
  }
  setWindowTitle(config_.title);
  if (config_.locale) setLocale(*config_.locale);
  Scope<ScrollBehavior>::provide(this, ScrollBehavior::base());
  theme_ = new Theme(themeOf(config_, platformDark_), this);
  // Innermost first, as each wraps the one before.
  navigator_ = new Navigator;
  frameOverlay_ = new FrameOverlay(navigator_);
  focus_ = new RemoteFocusAdapter(false);
  fillWith(focus_, frameOverlay_);
  QWidget* content = focus_;
  if (config_.builder) {
    built_ = config_.builder(focus_);
    content = built_;
  }
  banner_ = new BannerHost(config_.stackBanners, config_.bannerTopOffset);
  banner_->setChild(content);
  glassHost_ = new LiquidGlassHost;
  glassHost_->setGlassEnabled(config_.glassQuality.has_value());
  if (config_.emojiFont) {
    Scope<EmojiFont>::provide(glassHost_, *config_.emojiFont);
    // Lines the kit paints itself take the emoji family too.
    setPaintedEmojiFont(config_.emojiFont);
  }
  fillWith(glassHost_, banner_);
  theme_->setChild(glassHost_);
  LiquidGlassScope::provide(theme_, config_.glassQuality.has_value(),
                            config_.glassQuality.value_or(LiquidGlassQuality::standard));
  // Banners keep below the view's top padding.
  padding_ = Scope<ViewPadding>::watch(banner_, [this](const ViewPadding* p, AspectMask) {
    banner_->setTopPadding(p ? p->padding.top() : 0);
  });
  banner_->setTopPadding(viewPaddingOf(banner_).padding.top());
  overlay_ = new FadeOverlay(this);
  // Shown only while a fade runs: a see-through widget over the whole window would otherwise
  // take every repaint below it through the window's full widget walk.
  overlay_->hide();
  publishTextScale();
  publishThemed();
  ViewScope::provide(this, ViewFacts{QSizeF(size()), isMobileWidth(width()), QSizeF(0, 0)});
  fade_.didChangeDependencies(theme_->data(), {}, nullptr);
  fade_.onRepaint = [this]() { overlay_->update(); };
  ticker_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration elapsed) {
    if (!fade_.onFrame(elapsed)) {
      ticker_->stop();
      overlay_->hide();
      return;
    }
    overlay_->update();
  });
  rootNavigatorSlot() = navigator_;
  if (config_.home) navigator_->push(std::make_unique<CardPageRoute>(config_.home));
}

OrviaApp::~OrviaApp() {
  brightness_ = Subscription();
  platformScale_ = Subscription();
  ticker_.reset();
  fade_.dispose();
}

Navigator* OrviaApp::rootNavigator() { return rootNavigatorSlot(); }

ThemeDataPtr OrviaApp::themeOf(const OrviaAppConfig& config, bool platformDark) {
  const bool dark = config.themeMode == ThemeMode::dark || (config.themeMode == ThemeMode::system && platformDark);
  return dark && config.darkTheme ? config.darkTheme : config.theme;
}

double OrviaApp::textScale() const {
  return effectiveTextScale(config_.textScale, platformTextScale_, config_.minTextScale, config_.maxTextScale);
}

void OrviaApp::setThemeMode(ThemeMode mode) {
  config_.themeMode = mode;
  applyTheme();
}

void OrviaApp::setTheme(ThemeDataPtr theme) { setThemes(std::move(theme), config_.darkTheme); }


void OrviaApp::setThemes(ThemeDataPtr theme, ThemeDataPtr darkTheme) {
  if (theme) config_.theme = std::move(theme);
  config_.darkTheme = std::move(darkTheme);
  applyTheme();
}

void OrviaApp::setPlatformDark(bool dark) {
  platformDark_ = dark;
  applyTheme();
}

void OrviaApp::setPlatformTextScale(double factor) {
  platformTextScale_ = factor;
  publishTextScale();
}

void OrviaApp::setGlassQuality(std::optional<LiquidGlassQuality> quality) {
  if (quality == config_.glassQuality) return;
  config_.glassQuality = quality;
  glassHost_->setGlassEnabled(quality.has_value());
  LiquidGlassScope::provide(theme_, quality.has_value(), quality.value_or(LiquidGlassQuality::standard));
  // Panes that read the setting as they paint.
  update();
}

void OrviaApp::setTextScale(std::optional<double> factor) {
  config_.textScale = factor;
  publishTextScale();
}

QColor OrviaApp::appColor() const { return config_.theme->colorScheme().primary.toQColor(); }

StatusBarStyle OrviaApp::overlayStyle() const {
  return theme_->data()->brightness() == Brightness::dark ? StatusBarStyle::light : StatusBarStyle::dark;
}

// Text below the frame scales by the clamped factor, and its measurements use the same one.
void OrviaApp::publishTextScale() {
  const double factor = textScale();
  const TextScale* before = Scope<TextScale>::at(this) ? &Scope<TextScale>::at(this)->value() : nullptr;
  const bool changed = before && before->factor != factor;
  Scope<TextScale>::provide(this, TextScale{factor});
  if (changed) {
    // Whatever lays text out below measures again: the text widgets keep no sizes of their own.
    for (QWidget* w : findChildren<QWidget*>()) {
      w->updateGeometry();
      w->update();
    }
  }
  const ThemeDataPtr theme = theme_->data();
  if (measure_ && factor == measureScale_ && theme == measureTheme_) return;
  measureScale_ = factor;
  measureTheme_ = theme;
  measure_ = std::make_shared<Measure>(factor, [theme](AppTextStyle style) { return themeTextStyle(*theme, style); });
  MeasureScope::provide(theme_, measure_);
}

void OrviaApp::publishThemed() {
  const ColorScheme& scheme = theme_->data()->colorScheme();
  const DefaultSelectionStyle selection{scheme.primary.toQColor(), textSelectionColorOf(scheme)};
  Scope<DefaultSelectionStyle>::provide(theme_, selection);
  // Plain Qt text below the frame takes the same look.
  QPalette palette = glassHost_->palette();
  palette.setColor(QPalette::Highlight, selection.selectionColor);
  glassHost_->setPalette(palette);
  publishTextScale();
}

void OrviaApp::applyTheme() {
  ThemeDataPtr next = themeOf(config_, platformDark_);
  if (next == theme_->data()) return;
  ThemeCrossFade::Environment env;
  env.animationsDisabled = AnimationSwitch::animationsDisabled();
  // A hidden or minimised window has nothing on screen to fade from.
  env.applicationVisible = isVisible() && !(window()->windowState() & Qt::WindowMinimized);
  env.devicePixelRatio = devicePixelRatioF();
  // The last frame with the old theme, taken before the new one is adopted.
  const QImage last = lastFrameOf(theme_);
  ThemeCrossFade::Box box{[this]() { return std::optional<QSizeF>(QSizeF(size())); },
                          [last](double) { return last; }};
  const bool fading = fade_.didChangeDependencies(next, env, &box);
  theme_->setData(std::move(next));
  publishThemed();
  if (fading) {
    overlay_->raise();
    overlay_->show();
    ticker_->start();
  } else if (!fade_.isFading()) {
    ticker_->stop();
    overlay_->hide();
  }
  overlay_->update();
}

void OrviaApp::resizeEvent(QResizeEvent*) {
  theme_->setGeometry(rect());
  overlay_->setGeometry(rect());
  ViewScope::provide(this, ViewFacts{QSizeF(size()), isMobileWidth(width()), QSizeF(0, 0)});
}

}  // namespace orvia
