// The application frame: theme choice and its cross-fade, the text-scale clamp, the services it
// installs around the navigator, view facts by aspect and the navigation bar's choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <limits>

#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/link_text.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/navigation_bar.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/measure.h"
#include "orvia_ui/overlays/banner.h"
#include "orvia_ui/runtime/scroll_behavior.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {
namespace {

OrviaAppConfig frameTestConfig(bool withDark) {
  OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  ThemeDataParams light;
  light.brightness = Brightness::light;
  config.theme = ThemeData::create(light);
  if (withDark) {
    ThemeDataParams dark;
    dark.brightness = Brightness::dark;
    config.darkTheme = ThemeData::create(dark);
  }
  config.home = [](QWidget* parent) { return new QWidget(parent); };
  return config;
}

TEST(AppFrameTest, TextScaleIsClamped) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> forced;
    double platform, min, max, expected;
  } cases[] = {
      {std::nullopt, 2.0, 0.8, 1.4, 1.4},
      {0.5, 1.0, 0.8, 1.4, 0.8},
      {std::nullopt, 2.0, 0.0, inf, 2.0},
      {1.1, 2.0, 0.8, 1.4, 1.1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(effectiveTextScale(c.forced, c.platform, c.min, c.max), c.expected);
}

double fontPixels(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72; }

// Kit widgets below the frame lay their text out at its factor, and follow a change of it
// without being built again: a link's line, a label button's label, padding and icon gap, a
// list row's title, a list header's title line, a chip's label.
TEST(AppFrameTest, KitTextGrowsWithTheTextScale) {
  navtest::NavHarness h;
  OrviaAppConfig config = frameTestConfig(false);
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  OrviaApp app(config, h.host.get());
  app.resize(600, 800);
  app.show();
  auto* page = new QWidget(app.navigator()->current()->page());
  auto* link = new LinkText({.text = QStringLiteral("Open the guide"), .onPressed = [] {}}, page);
  auto* button = makeFilledButton({.label = QStringLiteral("Update"), .icon = Glyphs::search(), .onPressed = [] {}}, page);
  auto* title = new QLabel(QStringLiteral("Allow LAN"));
  auto* row = new DecorationListItem(title, {}, page);
  auto* header = new ListHeader(QStringLiteral("Proxy groups"), nullptr, page);
  auto* chip = new Chip({.label = QStringLiteral("Rule")}, page);
  struct Measured {
    QSize link, button;
    double gap;
    double titlePixels;
    int header;
    QSize chip;
  };
  auto measure = [&] {
    return Measured{link->sizeHint(), button->sizeHint(), dynamic_cast<ButtonLabel*>(button->content())->gap(),
                    fontPixels(title->font()), header->heightForWidth(400), chip->sizeHint()};
  };
  const Measured at1 = measure();
  struct Case {
    double forced, factor;
  } cases[] = {{1.4, 1.4}, {2.0, 1.4}, {0.8, 0.8}, {1.0, 1.0}};
  for (const Case& c : cases) {
    app.setTextScale(c.forced);
    QCoreApplication::processEvents();
    const Measured m = measure();
    const double f = c.factor;
    // A subheadline line of 20 and the 4-wide ring inset around it.
    EXPECT_EQ(m.link.height(), int(std::ceil(20 * f + 8))) << f;
    EXPECT_NEAR(m.link.width(), (at1.link.width() - 9) * f + 9, 3) << f;
    EXPECT_NEAR(m.titlePixels, 17 * f, 1e-6) << f;
    EXPECT_DOUBLE_EQ(m.gap, 8 - 4 * (std::clamp(f, 1.0, 2.0) - 1)) << f;
    if (f > 1) {
      EXPECT_GT(m.button.width(), at1.button.width()) << f;
      EXPECT_GT(m.header, at1.header) << f;
      EXPECT_GT(m.chip.width(), at1.chip.width()) << f;
    } else if (f < 1) {
      EXPECT_LT(m.button.width(), at1.button.width()) << f;
      EXPECT_LT(m.chip.width(), at1.chip.width()) << f;
    } else {
      EXPECT_EQ(m.button, at1.button);
      EXPECT_EQ(m.header, at1.header);
    }
  }
  // The frame's measure follows the same factor.
  app.setTextScale(1.4);
  EXPECT_DOUBLE_EQ(MeasureScope::of(row)->textScaleFactor(), 1.4);
}

TEST(AppFrameTest, ThemeFollowsModeAndPlatform) {
  OrviaAppConfig config = frameTestConfig(false);
  config.themeMode = ThemeMode::dark;
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.theme);  // no dark theme: the light one
  config = frameTestConfig(true);
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.darkTheme);
  EXPECT_EQ(OrviaApp::themeOf(config, false), config.theme);
  config.themeMode = ThemeMode::light;
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.theme);
}

TEST(AppFrameTest, APlatformSwitchCrossFadesOver200Milliseconds) {
  navtest::NavHarness h;
  OrviaAppConfig config = frameTestConfig(true);
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  OrviaApp app(config, h.host.get());
  app.resize(400, 300);
  app.show();
  EXPECT_EQ(OrviaApp::rootNavigator(), app.navigator());
  EXPECT_EQ(app.navigator()->depth(), 1);
  app.setPlatformTextScale(2.0);
  EXPECT_DOUBLE_EQ(app.textScale(), 1.4);
  EXPECT_DOUBLE_EQ(Scope<TextScale>::of(app.navigator()).factor, 1.4);

  app.setPlatformDark(true);
  EXPECT_EQ(app.themeHost()->data(), config.darkTheme);
  EXPECT_TRUE(app.isCrossFading());
  h.clock.pump();  // the fade's first frame
  const Duration started = h.clock.now();
  h.clock.pump(milliseconds(100));
  EXPECT_TRUE(app.isCrossFading());
  EXPECT_GT(app.crossFadeProgress(), 0.3);
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(app.isCrossFading());
  EXPECT_GE(h.clock.now() - started, milliseconds(200));
  EXPECT_LE(h.clock.now() - started, milliseconds(200) + 2 * h.clock.refreshInterval());
}

// A page that fills itself with its theme's surface colour.
class SurfacePage : public QWidget {
 public:
  explicit SurfacePage(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), colorSchemeOf(theme_).surface.toQColor());
  }

 private:
  WidgetThemeContext theme_;
};

// A shown frame over a page of its theme's surface colour, light, with a dark theme to fade to.
struct SurfaceFrame {
  static OrviaAppConfig surfaceConfig() {
    OrviaAppConfig config = frameTestConfig(true);
    config.followPlatformBrightness = false;
    config.home = [](QWidget* parent) { return new SurfacePage(parent); };
    return config;
  }
  SurfaceFrame() : config(surfaceConfig()), app(config, h.host.get()) {
    app.resize(400, 300);
    app.show();
    h.clock.pumpUntilIdle();
  }
  navtest::NavHarness h;
  OrviaAppConfig config;
  OrviaApp app;
};

// Resized during the fade, the frame shows the new frame alone (the old picture would be
// stretched); hidden, it starts no fade at all.
TEST(AppFrameTest, TheFadeGivesWayToAResizeAndSkipsAHiddenWindow) {
  SurfaceFrame frame;
  navtest::NavHarness& h = frame.h;
  const OrviaAppConfig& config = frame.config;
  OrviaApp& app = frame.app;
  const QColor dark = config.darkTheme->colorScheme().surface.toQColor();
  auto centre = [&] { return app.grab().toImage().pixelColor(200, 150); };
  app.setPlatformDark(true);
  h.clock.pump();
  h.clock.pump(milliseconds(100));
  ASSERT_TRUE(app.isCrossFading());
  EXPECT_NE(centre(), dark);  // half way: the old light picture over the dark one
  app.resize(420, 300);
  EXPECT_EQ(centre(), dark);
  h.clock.pumpUntilIdle();

  app.hide();
  app.setPlatformDark(false);
  EXPECT_FALSE(app.isCrossFading());
}

// The fade's layer over the whole window is there only while a fade runs: shown, a see-through
// widget takes every repaint below it through the window's whole tree, and is painted for it.
TEST(AppFrameTest, TheFadesLayerTakesNoPartInRepaintsBetweenFades) {
  SurfaceFrame frame;
  navtest::NavHarness& h = frame.h;
  const OrviaAppConfig& config = frame.config;
  OrviaApp& app = frame.app;
  QWidget* layer = nullptr;
  for (QWidget* w : app.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) layer = w;
  ASSERT_TRUE(layer);
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } layerPaints;
  layer->installEventFilter(&layerPaints);
  SurfacePage* page = app.findChild<SurfacePage*>();
  ASSERT_TRUE(page);
  const auto repaintPage = [&] {
    page->repaint();
    QApplication::processEvents();
  };
  repaintPage();
  EXPECT_FALSE(layer->isVisible());
  EXPECT_EQ(layerPaints.paints, 0);

  const QColor light = config.theme->colorScheme().surface.toQColor();
  const QColor dark = config.darkTheme->colorScheme().surface.toQColor();
  app.setPlatformDark(true);
  h.clock.pump();
  h.clock.pump(milliseconds(100));
  ASSERT_TRUE(app.isCrossFading());
  EXPECT_TRUE(layer->isVisible());
  const QColor mid = app.grab().toImage().pixelColor(200, 150);
  EXPECT_NE(mid, dark);  // the old light picture over the dark one
  EXPECT_NE(mid, light);
  EXPECT_GT(layerPaints.paints, 0);
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(layer->isVisible());
  EXPECT_EQ(app.grab().toImage().pixelColor(200, 150), dark);
  layerPaints.paints = 0;
  repaintPage();
  EXPECT_EQ(layerPaints.paints, 0);
}

TEST(ViewScopeTest, WatchersHearOnlyTheirAspect) {
  QWidget root;
  auto* child = new QWidget(&root);
  ViewScope::provide(&root, ViewFacts{QSizeF(500, 800), isMobileWidth(500), QSizeF(0, 0)});
  int sizeChanges = 0, mobileChanges = 0, controlChanges = 0;
  Subscription a = ViewScope::watch(child, [&]() { ++sizeChanges; }, kViewSize);
  Subscription b = ViewScope::watch(child, [&]() { ++mobileChanges; }, kViewIsMobile);
  Subscription c = ViewScope::watch(child, [&]() { ++controlChanges; }, kViewWindowControls);
  ViewScope::provide(&root, ViewFacts{QSizeF(550, 800), isMobileWidth(550), QSizeF(0, 0)});
  EXPECT_EQ(sizeChanges, 1);
  EXPECT_EQ(mobileChanges, 0);
  ViewScope::provide(&root, ViewFacts{QSizeF(700, 800), isMobileWidth(700), QSizeF(0, 0)});
  EXPECT_EQ(sizeChanges, 2);
  EXPECT_EQ(mobileChanges, 1);
  EXPECT_EQ(controlChanges, 0);
  EXPECT_EQ(ViewScope::windowControlsOf(child), QSizeF(0, 0));
  EXPECT_TRUE(isPageActive(child));
  EXPECT_DOUBLE_EQ(bottomInsetOf(child), 0.0);
  EXPECT_FALSE(topInsetOf(child).has_value());
  int insetChanges = 0;
  Scope<TopInset>::provide(&root, TopInset{});
  Subscription d = Scope<TopInset>::watch(child, [&](const TopInset*, AspectMask) { ++insetChanges; });
  Scope<TopInset>::provide(&root, TopInset{});
  EXPECT_EQ(insetChanges, 0);
}

TEST(AppFrameTest, ServicesWrapTheNavigatorInTheirOrder) {
  navtest::NavHarness h;
  OrviaAppConfig config = frameTestConfig(true);
  config.themeMode = ThemeMode::dark;
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  config.textScale = 0.5;
  config.stackBanners = true;
  config.bannerTopOffset = 12;
  config.emojiFont = EmojiFont{QStringLiteral("Twemoji"), QRegularExpression(QStringLiteral("\\p{So}"))};
  QWidget* wrapped = nullptr;
  config.builder = [&](QWidget* child) {
    wrapped = child;
    auto* box = new QWidget;
    child->setParent(box);
    return box;
  };
  OrviaApp app(config, h.host.get());
  app.resize(400, 300);
  // Innermost first: navigator, overlay, remote-focus adapter, builder, banners, glass host, theme.
  QWidget* nav = app.navigator();
  EXPECT_EQ(nav->parentWidget(), app.overlay());
  EXPECT_EQ(app.overlay()->parentWidget(), app.focusAdapter());
  EXPECT_EQ(wrapped, app.focusAdapter());
  EXPECT_FALSE(app.focusAdapter()->enabled());
  EXPECT_EQ(app.focusAdapter()->parentWidget(), app.built());
  EXPECT_EQ(app.built()->parentWidget(), app.bannerHost());
  EXPECT_EQ(app.bannerHost()->parentWidget(), app.glassHost());
  EXPECT_EQ(app.glassHost()->parentWidget(), app.themeHost());
  EXPECT_DOUBLE_EQ(app.bannerHost()->topMargin(), 12.0);
  Scope<ViewPadding>::provide(h.host.get(), ViewPadding{QMarginsF(0, 24, 0, 0), 0});
  EXPECT_DOUBLE_EQ(app.bannerHost()->topMargin(), 24.0 + 12.0);
  EXPECT_EQ(BannerHost::maybeOf(nav), app.bannerHost());
  // No glass quality: glass is off and the scope still reports the standard quality.
  EXPECT_FALSE(app.glassHost()->glassEnabled());
  EXPECT_FALSE(LiquidGlassScope::of(nav));
  EXPECT_EQ(LiquidGlassScope::qualityOf(nav), LiquidGlassQuality::standard);
  ASSERT_NE(Scope<EmojiFont>::find(nav), nullptr);
  EXPECT_EQ(Scope<EmojiFont>::find(nav)->fontFamily, QStringLiteral("Twemoji"));
  EXPECT_EQ(Scope<EmojiFont>::find(app.glassHost()), nullptr);  // the font sits inside the glass host
  // The forced factor is clamped, and text measurements use the same factor.
  EXPECT_DOUBLE_EQ(textScaleOf(nav), 0.8);
  EXPECT_DOUBLE_EQ(MeasureScope::of(nav)->textScaleFactor(), 0.8);
  // Dark mode shows the dark theme; the platform colour stays the light theme's primary.
  const ColorScheme& dark = config.darkTheme->colorScheme();
  EXPECT_EQ(app.themeHost()->data(), config.darkTheme);
  EXPECT_EQ(app.appColor(), config.theme->colorScheme().primary.toQColor());
  EXPECT_EQ(app.overlayStyle(), StatusBarStyle::light);
  const DefaultSelectionStyle selection = Scope<DefaultSelectionStyle>::of(nav);
  EXPECT_EQ(selection.cursorColor, dark.primary.toQColor());
  EXPECT_EQ(selection.selectionColor, textSelectionColorOf(dark));
  EXPECT_EQ(nav->palette().color(QPalette::Highlight), textSelectionColorOf(dark));
  EXPECT_EQ(Scope<ScrollBehavior>::of(nav).kind, ScrollBehavior::Kind::base);
  // A later switch to light changes what was derived from the theme.
  app.setThemeMode(ThemeMode::light);
  EXPECT_EQ(Scope<DefaultSelectionStyle>::of(nav).cursorColor, config.theme->colorScheme().primary.toQColor());
  EXPECT_EQ(app.overlayStyle(), StatusBarStyle::dark);
}

TEST(AppFrameTest, GlassQualityAndAMissingBuilder) {
  navtest::NavHarness h;
  OrviaAppConfig config = frameTestConfig(false);
  config.themeMode = ThemeMode::dark;  // no dark theme: the light one, and its status style
  config.glassQuality = LiquidGlassQuality::ultra;
  OrviaApp app(config, h.host.get());
  app.resize(300, 200);
  EXPECT_EQ(app.themeHost()->data(), config.theme);
  EXPECT_EQ(app.overlayStyle(), StatusBarStyle::dark);
  EXPECT_TRUE(app.glassHost()->glassEnabled());
  EXPECT_TRUE(LiquidGlassScope::of(app.navigator()));
  EXPECT_EQ(LiquidGlassScope::qualityOf(app.navigator()), LiquidGlassQuality::ultra);
  EXPECT_EQ(app.built(), nullptr);
  EXPECT_EQ(app.focusAdapter()->parentWidget(), app.bannerHost());
  // The overlay keeps the navigator at full size and shows later entries over it.
  EXPECT_EQ(app.navigator()->size(), app.overlay()->size());
  auto* entry = new QWidget;
  FrameOverlay::of(app.navigator())->insert(entry);
  EXPECT_EQ(entry->geometry(), app.overlay()->rect());
  ASSERT_EQ(app.overlay()->entries().size(), 2u);
  EXPECT_EQ(app.overlay()->entries().back(), entry);
  delete entry;
  EXPECT_EQ(app.overlay()->entries().size(), 1u);
}

TEST(NavigationBarTest, TapsReportTheIndexAndThePillFollowsTheCaller) {
  navtest::NavHarness h;
  NavigationBar bar({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Proxies")},
                     {nullptr, QStringLiteral("Connections")}, {nullptr, QStringLiteral("Settings")}},
                    0, h.host.get());
  bar.resize(400, NavigationBar::kBarHeight);
  EXPECT_DOUBLE_EQ(bar.destinationRect(1).width(), 100.0);
  EXPECT_DOUBLE_EQ(bar.pillValue(0), 1.0);  // shown at once on the first build
  std::vector<int> chosen;
  bar.setOnDestinationSelected([&](int i) { chosen.push_back(i); });
  const QPoint middle(50, NavigationBar::kBarHeight / 2);
  QTest::mouseClick(bar.destinationWidget(0), Qt::LeftButton, {}, middle);  // the selected one again
  QTest::mouseClick(bar.destinationWidget(2), Qt::LeftButton, {}, middle);
  QTest::mousePress(bar.destinationWidget(1), Qt::LeftButton, {}, middle);
  navtest::sendNavMouse(bar.destinationWidget(1), QEvent::MouseMove, middle + QPoint(200, 0), 5000);
  QTest::mouseRelease(bar.destinationWidget(1), Qt::LeftButton, {}, middle + QPoint(200, 0));  // moved off: no choice
  h.clock.pumpUntilIdle();
  EXPECT_EQ(chosen, (std::vector<int>{0, 2}));
  EXPECT_EQ(bar.selectedIndex(), 0);  // the caller decides
  bar.setSelectedIndex(2);
  h.clock.pump(milliseconds(250));
  h.clock.pump(milliseconds(100));
  EXPECT_GT(bar.pillValue(2), 0.0);
  EXPECT_LT(bar.pillValue(2), 1.0);
  EXPECT_LT(bar.pillValue(0), 1.0);
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(bar.pillValue(2), 1.0);
  EXPECT_DOUBLE_EQ(bar.pillValue(0), 0.0);
  bar.setBottomPadding(20);
  EXPECT_EQ(bar.sizeHint().height(), 100);
}

// Each destination's pill, glyph and label paint across the whole destination, not in a
// box of the content's own (empty) size hint.
TEST(NavigationBarTest, DestinationContentFillsItsDestination) {
  navtest::NavHarness h;
  NavigationBar bar({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Proxies")}}, 0, h.host.get());
  bar.resize(300, NavigationBar::kBarHeight);
  bar.show();
  for (int i = 0; i < 2; ++i) {
    QWidget* item = bar.destinationWidget(i);
    EXPECT_EQ(item->size(), QSize(150, NavigationBar::kBarHeight));
    const auto children = item->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.empty());
    for (QWidget* child : children) EXPECT_EQ(child->geometry(), item->rect()) << i;
  }
  // The selected destination's pill shows in the bar's picture.
  const QImage picture = bar.grab().toImage();
  const QColor fill = picture.pixelColor(5, 5);
  const QColor pill = picture.pixelColor(75, NavigationBar::kBarHeight / 2 - 10);
  EXPECT_NE(pill, fill);
}

}  // namespace
}  // namespace orvia
