// The locale manager following the language setting (messages loaded, the locale published a
// frame later, only the last of a frame), and the theme manager: cached themes, the view size
// and view facts, the text measure and the top-inset correction.

#include <gtest/gtest.h>

#include <QWidget>

#include "l10n/app_localizations.h"
#include "manager/locale_manager.h"
#include "manager/theme_manager.h"
#include "orvia_ui/frame/view_scope.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using namespace veldra::manager;

namespace {

// Drives the locale and theme managers through a state container, with hooks standing in for the
// platform. The language hooks supply the platform's preferences, and most afterFrame hooks put
// callbacks into a vector instead of waiting for a real frame. Running that vector by hand plays
// the end of a frame, so a test can look at the state both before and after publication. Settings
// are changed through the container's notifiers, and the managers are expected to react to them
// without being called directly.
void runQueued(std::vector<std::function<void()>>& queue) {
  // The queue is moved out before anything runs, so a callback may queue another one without
  // disturbing this loop; the new one waits for the next call.
  auto due = std::move(queue);
  queue.clear();
  for (auto& fn : due) fn();
}

// An empty locale means no choice was made, which hands the decision back to the platform's
// preferred languages.
void chooseLanguage(Container& c, std::optional<QString> locale) {
  c.notifier(appSettingProvider).update([locale](AppSettingProps a) {
    a.locale = locale;
    return a;
  });
}

}  // namespace

TEST(LocaleManager, FollowsTheSettingAndPublishesOnlyTheLastLocaleOfAFrame) {
  Container c;
  std::vector<std::function<void()>> frame;
  QList<Locale> heard;
  LocaleManager::Hooks hooks;
  hooks.preferredLocales = [] { return QList<Locale>{Locale{QStringLiteral("de"), std::nullopt, QStringLiteral("DE")}}; };
  hooks.afterFrame = [&](std::function<void()> fn) { frame.push_back(std::move(fn)); };
  LocaleManager locales(c, nullptr, hooks);
  Subscription listening = locales.listen([&](const Locale& l) { heard << l; });

  // No setting and an unsupported platform language: English, published a frame later.
  EXPECT_EQ(locales.locale()->toString(), "en");
  // The locale is already chosen here, but the provider stays empty until the queued callback has
  // run.
  EXPECT_EQ(c.read(loadedLocaleProvider), std::nullopt);
  runQueued(frame);
  EXPECT_EQ(c.read(loadedLocaleProvider), QStringLiteral("en"));

  chooseLanguage(c, QStringLiteral("zh_CN"));
  chooseLanguage(c, QStringLiteral("fr"));
  // The messages have changed already although the frame has not ended, while the provider still
  // holds the earlier value.
  EXPECT_NE(currentAppLocalizations().about(), QStringLiteral("About"));
  runQueued(frame);
  EXPECT_EQ(c.read(loadedLocaleProvider), QStringLiteral("fr"));
  // Listeners hear both changes in order, unlike the provider, which ends with the last one. The
  // initial English is not among them because it was chosen before listening began.
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard[0].toString(), "zh_CN");
  EXPECT_EQ(heard[1].toString(), "fr");

  chooseLanguage(c, std::nullopt);
  runQueued(frame);
  EXPECT_EQ(c.read(loadedLocaleProvider), QStringLiteral("en"));
  EXPECT_EQ(currentAppLocalizations().about(), QStringLiteral("About"));
}

TEST(AppTheme, ThemesAreKeptWhileTheirInputsStayEqual) {
  Container c;
  const QList<orvia::LocaleTag> western{orvia::LocaleTag::parse("en-US")};
  const auto light = watchAppTheme(c, Brightness::light, western);
  const auto dark = watchAppTheme(c, Brightness::dark, western);
  // Light is asked for again after dark was built, so this also shows that one brightness does not
  // push the other out of the cache.
  EXPECT_EQ(watchAppTheme(c, Brightness::light, western), light);
  EXPECT_EQ(watchAppTheme(c, Brightness::dark, western), dark);
  EXPECT_NE(light, dark);
  EXPECT_FALSE(light->elevatedColorScheme().has_value());
  EXPECT_TRUE(dark->elevatedColorScheme().has_value());

  // Only the platform's languages change: new themes with another font fallback.
  const QList<orvia::LocaleTag> japanese{orvia::LocaleTag::parse("ja-JP")};
  // Font fallback depends on the platform's languages, so they are part of what decides whether a
  // kept theme still fits.
  const auto lightJa = watchAppTheme(c, Brightness::light, japanese);
  EXPECT_NE(lightJa, light);
  EXPECT_NE(lightJa->fontFamilyFallback(), light->fontFamilyFallback());

  // The font and the scheme are inputs too.
  c.notifier(themeSettingProvider).update([](ThemeProps t) {
    t.fontFamily = QStringLiteral("Noto Sans");
    return t;
  });
  const auto withFont = watchAppTheme(c, Brightness::light, japanese);
  EXPECT_NE(withFont, lightJa);
  EXPECT_EQ(withFont->fontFamily(), QStringLiteral("Noto Sans"));
  c.notifier(themeSettingProvider).update([](ThemeProps t) {
    t.primaryColor = 0xFF00AA00;
    return t;
  });
  EXPECT_NE(watchAppTheme(c, Brightness::light, japanese), withFont);
}

TEST(AppTheme, TextScaleAndTopInsetRules) {
  Container c;
  // The lower bound is 0.8, so 0.5 is raised to it, while 1.2 lies within the range and passes
  // unchanged.
  EXPECT_DOUBLE_EQ(appTextScale(c, 0.5), 0.8);  // the platform's, clamped
  EXPECT_DOUBLE_EQ(appTextScale(c, 1.2), 1.2);
  c.notifier(themeSettingProvider).update([](ThemeProps t) {
    t.textScale = TextScale{true, 2.0};
    return t;
  });
  // With the setting switched on, the platform's 1.0 is ignored and the user's 2.0 is cut to the
  // upper bound of 1.4.
  EXPECT_DOUBLE_EQ(appTextScale(c, 1.0), 1.4);

  // Only an inset that is too large for the extent is replaced: 400 of 1000 becomes 20, whereas
  // 300 of 1000 is kept as it is.
  EXPECT_DOUBLE_EQ(correctedTopInset(400, 1000), 20);
  EXPECT_DOUBLE_EQ(correctedTopInset(300, 1000), 300);
  EXPECT_DOUBLE_EQ(correctedTopInset(0, 1000), 0);
}

TEST(ThemeManager, PublishesViewFactsMeasureAndSizeAfterTheFrame) {
  Container c;
  std::vector<std::function<void()>> frame;
  QWidget root;
  root.resize(1000, 800);
  auto* host = new QWidget(&root);
  auto* page = new QWidget(host);
  root.show();
  ThemeManager::Hooks hooks;
  hooks.afterFrame = [&](std::function<void()> fn) { frame.push_back(std::move(fn)); };
  hooks.platformLocales = [] { return QList<orvia::LocaleTag>{orvia::LocaleTag::parse("en-US")}; };
  auto* themes = new ThemeManager(c, host, hooks);
  int themeChanges = 0;
  Subscription listening = themes->listenThemes([&](orvia::ThemeDataPtr, orvia::ThemeDataPtr) { ++themeChanges; });

  // The measure is in scope for widgets below the host at once, before any queued callback has
  // run.
  ASSERT_NE(orvia::MeasureScope::of(page), nullptr);
  EXPECT_EQ(orvia::MeasureScope::of(page), appMeasure());

  // Two sizes in one frame: only the latest reaches the state, after the frame.
  host->resize(500, 700);
  host->resize(900, 700);
  // A default QSizeF is invalid rather than 0 × 0, which tells "not published yet" apart from a
  // real size.
  EXPECT_EQ(c.read(viewSizeProvider), QSizeF());
  runQueued(frame);
  EXPECT_EQ(c.read(viewSizeProvider), QSizeF(900, 700));
  EXPECT_EQ(orvia::ViewScope::sizeOf(page), QSizeF(900, 700));
  EXPECT_FALSE(orvia::ViewScope::isMobileOf(page));
  EXPECT_EQ(orvia::ViewScope::windowControlsOf(page), QSizeF(0, 0));
  // The mobile flag follows the width: 900 was not mobile, 500 with the same height is.
  host->resize(500, 700);
  runQueued(frame);
  EXPECT_TRUE(orvia::ViewScope::isMobileOf(page));

  // An oversized top inset from above is corrected for the pages.
  orvia::Scope<orvia::TopInset>::provide(&root, orvia::TopInset{400.0});
  EXPECT_EQ(orvia::topInsetOf(page), 20.0);
  orvia::Scope<orvia::TopInset>::provide(&root, orvia::TopInset{100.0});
  EXPECT_EQ(orvia::topInsetOf(page), 100.0);

  // A new seed colour gives new themes and a new measure; the text scale a new measure only.
  const auto measure = appMeasure();
  const auto light = themes->lightTheme();
  c.notifier(themeSettingProvider).update([](ThemeProps t) {
    t.primaryColor = 0xFF123456;
    return t;
  });
  // One change of the setting gives one notification, which carries the light and the dark theme
  // together.
  EXPECT_EQ(themeChanges, 1);
  EXPECT_NE(themes->lightTheme(), light);
  EXPECT_NE(appMeasure(), measure);
  c.notifier(themeSettingProvider).update([](ThemeProps t) {
    t.textScale = TextScale{true, 1.2};
    return t;
  });
  // The count stays at 1: text scale reaches the measure but is no input of the themes, so theme
  // listeners are left alone.
  EXPECT_EQ(themeChanges, 1);
  EXPECT_DOUBLE_EQ(appMeasure()->textScaleFactor(), 1.2);
}

TEST(ThemeManager, ThePlatformsLanguagesAreFollowedWithTheFontsOfThisPlatform) {
  Container c;
  QWidget host;
  QList<orvia::LocaleTag> platform{orvia::LocaleTag::parse("en-US")};
  ThemeManager::Hooks hooks;
  // Callbacks are dropped here, so whatever this test sees must happen without waiting for a
  // frame.
  hooks.afterFrame = [](std::function<void()>) {};
  hooks.platformLocales = [&] { return platform; };
  auto* themes = new ThemeManager(c, &host, hooks);
  // Both stay null until the listener runs, which lets the later check prove that a notification
  // arrived.
  orvia::ThemeDataPtr light, dark;
  Subscription listening = themes->listenThemes([&](orvia::ThemeDataPtr l, orvia::ThemeDataPtr d) {
    light = l;
    dark = d;
  });
  QList<Locale> preferred{Locale{QStringLiteral("de"), std::nullopt, QStringLiteral("DE")}};
  LocaleManager::Hooks localeHooks;
  localeHooks.preferredLocales = [&] { return preferred; };
  localeHooks.afterFrame = [](std::function<void()>) {};
  LocaleManager locales(c, nullptr, localeHooks);
  EXPECT_EQ(locales.locale()->toString(), "en");

  // The families are the ones of the platform the program runs on, not the design's Windows.
  const auto tries = [](const orvia::ThemeDataPtr& theme, const char* family) {
    // A theme without a fallback list counts as not containing the family.
    return theme->fontFamilyFallback().value_or(QStringList{}).contains(QLatin1String(family));
  };
  EXPECT_TRUE(tries(themes->lightTheme(), "Noto Sans CJK SC"));
  EXPECT_FALSE(tries(themes->lightTheme(), "Microsoft YaHei UI"));

  // The hooks capture these lists by reference, so assigning them changes the next answer; the
  // event below is what makes the managers ask again.
  platform = {orvia::LocaleTag::parse("ja-JP")};
  preferred = {Locale{QStringLiteral("ja"), std::nullopt, std::nullopt}};
  QEvent changed(QEvent::LocaleChange);
  // sendEvent delivers before it returns, so the results can be checked on the next lines without
  // running the event loop. One event has to reach both managers.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
  ASSERT_TRUE(light && dark);
  EXPECT_TRUE(tries(light, "Noto Sans CJK JP"));
  EXPECT_TRUE(tries(dark, "Noto Sans CJK JP"));
  EXPECT_EQ(locales.locale()->toString(), "ja");
}
