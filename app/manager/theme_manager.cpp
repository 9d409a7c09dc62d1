/*
 * Turns the settings, colour schemes and locales held in the state container into themes, a text
 * measure and view facts, and publishes them below the host widget. Setting, scheme and locale
 * changes lead to a rebuild, which compares theme pointers to decide whether listeners hear of it.
 * That comparison works because the theme cache hands back the same object while its inputs stay
 * equal. Resizes take a separate path: they are collected, written to the state after the frame,
 * and followed by a fresh check of the top inset.
 */
#include "manager/theme_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>
#include <map>

#include "base/timing.h"
#include "manager/theme_providers.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::manager {

namespace {

using namespace veldra::state;

// The cache key of a theme. The defaulted comparison covers each field, so a new input to the
// theme parameters has to be added here too, or a change of it would keep returning the old theme.
struct AppThemeInputs {
  orvia::ColorScheme scheme;
  std::optional<QString> fontFamily;
  QString locales;
  orvia::TargetPlatform platform = orvia::TargetPlatform::windows;
  bool operator==(const AppThemeInputs&) const = default;
};

struct CachedTheme {
  AppThemeInputs inputs;
  orvia::ThemeDataPtr theme;
};

// Holds one entry per brightness for the whole process, shared by all callers whatever container
// they pass. New inputs overwrite the entry, so going back to earlier settings builds a new
// object.
std::map<Brightness, CachedTheme>& appThemes() {
  static std::map<Brightness, CachedTheme> themes;
  return themes;
}

// Shared ownership keeps the last published measure alive here even after the manager that made it
// is destroyed.
std::shared_ptr<orvia::Measure>& measureSlot() {
  static std::shared_ptr<orvia::Measure> measure;
  return measure;
}

// Empty parts are skipped: language "zh", script "Hant" and country "TW" give "zh_Hant_TW", and
// without a script "zh_TW".
QString localeText(const orvia::LocaleTag& tag) {
  QStringList parts{tag.language};
  if (!tag.script.isEmpty()) parts << tag.script;
  if (!tag.country.isEmpty()) parts << tag.country;
  return parts.join(QLatin1Char('_'));
}

orvia::TextStyle textStyleOf(const orvia::BaseTextStyle& base) {
  orvia::TextStyle s;
  if (!base.fontFamily.isEmpty()) s.fontFamily = base.fontFamily;
  if (!base.fontFamilyFallback.isEmpty()) s.fontFamilyFallback = base.fontFamilyFallback;
  s.color = base.color.toQColor();
  return s;
}

}  // namespace

QList<orvia::LocaleTag> themeLocales(const std::optional<QString>& chosen, const QList<orvia::LocaleTag>& platform) {
  QList<orvia::LocaleTag> out;
  if (chosen) {
    // Splitting an empty string still gives one part, hence the separate check for emptiness.
    // "zh_Hant_TW" has three parts and is used; a text with four is ignored, which leaves just the
    // platform's locales.
    const QStringList parts = chosen->split(QLatin1Char('_'));
    // The same rule as the language setting: one to three parts name a locale.
    if (!chosen->isEmpty() && parts.size() <= 3) out << orvia::LocaleTag::parse(*chosen);
  }
  // The chosen language stays in front because order expresses preference. Duplicates are kept, so
  // a chosen language that the platform also lists appears twice.
  out << platform;
  return out;
}

orvia::ThemeDataPtr watchAppTheme(state::Container& container, Brightness brightness,
                                  std::optional<QList<orvia::LocaleTag>> platformLocales) {
  const auto chosen = container.read(appSettingProvider).locale;
  const auto fontFamily = container.read(themeSettingProvider).fontFamily;
  const orvia::ColorScheme scheme = container.read(genColorSchemeProvider(ColorSchemeRequest{brightness}));
  const QList<orvia::LocaleTag> locales = themeLocales(chosen, platformLocales ? *platformLocales : orvia::platformLocales());
  QStringList texts;
  for (const auto& l : locales) texts << localeText(l);
  AppThemeInputs inputs{scheme, fontFamily, texts.join(QLatin1Char(',')), orvia::TargetPlatform::windows};
  // The theme's platform stays the Windows one the design is drawn for; the fonts have to be
  // the ones installed where the program runs.
  auto& cache = appThemes();
  // Returning the stored pointer, not an equal copy, is what lets rebuild() recognise an unchanged
  // theme by comparing pointers.
  if (auto it = cache.find(brightness); it != cache.end() && it->second.inputs == inputs) return it->second.theme;
  orvia::ThemeDataParams params;
  params.colorScheme = scheme;
  params.fontFamily = fontFamily;
  params.fontFamilyFallback = orvia::appFontFamilyFallback(fontFamily, locales, orvia::hostTargetPlatform());
  params.platform = inputs.platform;
  if (brightness == Brightness::dark) params.elevatedColorScheme = orvia::elevatedScheme(scheme);
  orvia::ThemeDataPtr theme = orvia::ThemeData::create(params);
  cache[brightness] = CachedTheme{std::move(inputs), theme};
  return theme;
}

double appTextScale(state::Container& container, double platformScale) {
  const TextScale scale = container.read(themeSettingProvider).textScale;
  return orvia::effectiveTextScale(scale.enable ? std::optional<double>(scale.scale) : std::nullopt, platformScale, 0.8, 1.4);
}

// The comparison is strict: at a height of 800 the threshold is 240, so an inset of 240 stays and
// 300 becomes 20. At height 0 every positive inset becomes 20.
double correctedTopInset(double top, double viewHeight) { return top > 0.3 * viewHeight ? 20.0 : top; }

std::shared_ptr<orvia::Measure> appMeasure() { return measureSlot(); }

// ---- the manager

ThemeManager::ThemeManager(state::Container& container, QWidget* host, Hooks hooks)
    : QObject(host), container_(container), host_(host), hooks_(std::move(hooks)) {
  // Both hooks get a default before the first rebuild(), since they are called without a check and
  // an empty std::function would throw.
  if (!hooks_.afterFrame) hooks_.afterFrame = [](std::function<void()> fn) { runAfterFrame(std::move(fn)); };
  if (!hooks_.platformLocales) hooks_.platformLocales = [] { return orvia::platformLocales(); };
  auto onChange = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(genColorSchemeProvider(ColorSchemeRequest{Brightness::light}), onChange);
  lifetime_ += container_.listen(genColorSchemeProvider(ColorSchemeRequest{Brightness::dark}), onChange);
  // The selections narrow the listening to the fields that the themes and the measure depend on,
  // so that other settings cause no rebuild.
  lifetime_ += container_.listen(select(appSettingProvider, [](const AppSettingProps& a) { return a.locale; }), onChange);
  lifetime_ += container_.listen(select(themeSettingProvider, [](const ThemeProps& t) { return t.fontFamily; }), onChange);
  lifetime_ += container_.listen(select(themeSettingProvider, [](const ThemeProps& t) { return t.textScale; }), onChange);
  auto onView = [this](const auto&, const auto&) { publishViewFacts(); };
  lifetime_ += container_.listen(isMobileViewProvider, onView);
  lifetime_ += container_.listen(viewSizeProvider, onView);
  lifetime_ += container_.listen(versionProvider, onView);
  insetWatch_ = orvia::Scope<orvia::TopInset>::watch(host_, [this](const orvia::TopInset* above, orvia::AspectMask) {
    correctInset(above);
  });
  host_->installEventFilter(this);
  // The platform's preferred languages pick the Chinese, Japanese and Korean fonts.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // The first values are set up by hand, because the subscriptions above report changes. No theme
  // listener can be registered yet, so this rebuild notifies nobody.
  rebuild();
  publishViewFacts();
  correctInset(orvia::Scope<orvia::TopInset>::find(host_));
  // A host that is already visible may have had its resize before the event filter was installed,
  // so its present size is reported here.
  if (host_->isVisible()) reportViewSize(host_->size());
}

ThemeManager::~ThemeManager() = default;

// Walks up from the widget itself and looks among the direct children of each ancestor. This
// relies on the constructor making the host the manager's QObject parent; a manager moved to
// another parent would not be found.
ThemeManager* ThemeManager::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    for (QObject* child : w->children()) {
      if (auto* manager = dynamic_cast<ThemeManager*>(child); manager && manager->host_ == w) return manager;
    }
  }
  return nullptr;
}

// The callback is not called on registration, so a caller that needs the present themes reads them
// itself. The subscription may outlive the manager: the lifetime watch then turns its end into a
// no-op.
Subscription ThemeManager::listenThemes(std::function<void(orvia::ThemeDataPtr, orvia::ThemeDataPtr)> onThemes) {
  const quint64 id = nextListener_++;
  listeners_.emplace_back(id, std::move(onThemes));
  return Subscription([this, id, alive = lifetime_.watch()] {
    if (alive) std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  });
}

orvia::ThemeDataPtr ThemeManager::theme(Brightness brightness) {
  return watchAppTheme(container_, brightness, hooks_.platformLocales());
}

// One change of settings can reach this several times, for instance through both scheme listeners.
// Repeated calls are cheap: the cache returns the same pointers, and neither the measure nor the
// listeners are touched.
void ThemeManager::rebuild() {
  const orvia::ThemeDataPtr light = theme(Brightness::light);
  const orvia::ThemeDataPtr dark = theme(Brightness::dark);
  const double scale = appTextScale(container_);
  // A new measure only when what it measures changed: its caches go with it.
  if (!measure_ || light != light_ || scale != measureScale_) {
    // The measure takes its styles from the light theme alone, so a new dark theme by itself does
    // not replace it. The styles are captured by value, which keeps the measure independent of the
    // theme object.
    orvia::TextStyle display = textStyleOf(light->displayTextStyle());
    orvia::TextStyle body = textStyleOf(light->bodyTextStyle());
    measure_ = std::make_shared<orvia::Measure>(
        scale, [display, body](orvia::AppTextStyle style) { return orvia::appTextStyle(style, display, body); });
    measureScale_ = scale;
    orvia::MeasureScope::provide(host_, measure_);
    measureSlot() = measure_;
  }
  // A change of text scale alone ends here: the new measure is already published, but the themes
  // are the same objects and their listeners are not called.
  if (light == light_ && dark == dark_) return;
  // The members are updated before the calls, so a listener that causes another rebuild is
  // compared with the new themes and does not start the same round again.
  light_ = light;
  dark_ = dark;
  // Iterating over a copy lets a listener subscribe or unsubscribe during the round. One removed
  // meanwhile is still called this time, and one added waits for the next change.
  const auto listeners = listeners_;
  for (const auto& entry : listeners) entry.second(light, dark);
}

void ThemeManager::publishViewFacts() {
  orvia::ViewFacts facts;
  facts.size = container_.read(viewSizeProvider);
  facts.isMobile = container_.read(isMobileViewProvider);
  facts.windowControls = QSizeF(0, 0);  // no caption-button area reserved on this platform
  orvia::ViewScope::provide(host_, facts);
}

// The limit depends on the view height in the state, so this runs both when the inset above
// changes and after each reported size. Without an inset above, nothing is published.
void ThemeManager::correctInset(const orvia::TopInset* above) {
  if (!above || !above->inset) return;
  const double height = container_.read(viewSizeProvider).height();
  orvia::Scope<orvia::TopInset>::provide(host_, orvia::TopInset{correctedTopInset(*above->inset, height)});
}

// Returning false lets the watched objects handle their events as usual. After a locale change the
// rebuild has no effect on the themes if the joined locale text is still the same.
bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) rebuild();
  if (watched == host_ && event->type() == QEvent::Resize) {
    reportViewSize(QSizeF(static_cast<QResizeEvent*>(event)->size()));
  }
  return false;
}

void ThemeManager::reportViewSize(QSizeF size) {
  // Reported after the frame, never while laying out; only the latest size of a frame counts.
  const bool queued = pendingSize_.has_value();
  // A filled pendingSize_ also means that a callback is already queued. Widths of 800, 810 and 820
  // arriving before it runs lead to one state update, with 820.
  pendingSize_ = size;
  if (queued) return;
  hooks_.afterFrame([this, alive = lifetime_.watch()] {
    // The watch is tested first because the manager may be gone by now, and then no member may be
    // read.
    if (!alive || !pendingSize_) return;
    const QSizeF latest = *pendingSize_;
    // Cleared before the state changes: a resize caused by the update then queues a callback of
    // its own instead of being taken for one already queued.
    pendingSize_.reset();
    container_.notifier(viewSizeProvider).setState(latest);
    correctInset(orvia::Scope<orvia::TopInset>::find(host_));
  });
}

}  // namespace veldra::manager
