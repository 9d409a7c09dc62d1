// The desktop's text scaling factor through the XDG desktop portal (the stand-in of
// scripts/portal_settings_mock.py on a private bus): read at start, followed live, 1.0 where the
// desktop publishes none, and left to Qt under X11 where an Xft.dpi already scales everything
// (checked for real in a child under an Xvfb whose resources say Xft.dpi 120).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "orvia_ui/controls/link_text.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/platform_text_scale.h"
#include "orvia_ui/runtime/text_scale_platform.h"
#include "orvia_ui/tests/support/portal_bus.h"
#include "orvia_ui/tests/support/xvfb_child.h"

namespace orvia {
namespace portaltest {

constexpr char kChildFlag[] = "--xft-dpi-child";

bool isXChild() { return QCoreApplication::arguments().contains(QLatin1String(kChildFlag)); }

PlatformTextScale::Options textScaleOnBus(const PortalBus& bus, std::optional<double> dpi = std::nullopt) {
  PlatformTextScale::Options o;
  o.busAddress = bus.address();
  o.resourceDpi = [dpi] { return dpi; };
  return o;
}

OrviaAppConfig followingConfig(PlatformTextScale* source) {
  OrviaAppConfig config;
  ThemeDataParams light;
  light.brightness = Brightness::light;
  config.theme = ThemeData::create(light);
  config.followPlatformBrightness = false;
  config.platformTextScale = source;
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  config.home = [](QWidget* parent) { return new QWidget(parent); };
  return config;
}

TEST(PlatformTextScalePortal, ReadAtStartFollowedAndOneWhereNoneIsPublished) {
  PortalBus bus;
  START_PORTAL_BUS(bus);
  // A portal without the setting: 1.0.
  ASSERT_EQ(bus.startPortal(0), QString());
  PlatformTextScale source(textScaleOnBus(bus));
  EXPECT_DOUBLE_EQ(source.factor(), 1.0);
  EXPECT_DOUBLE_EQ(source.desktopFactor(), 1.0);
  int changes = 0;
  Subscription sub = source.listen([&] { ++changes; });

  // The frame in "follow system" takes it, and its text is laid out at it.
  OrviaApp app(followingConfig(&source));
  app.resize(400, 300);
  app.show();
  auto* link = new LinkText({.text = QStringLiteral("Open the guide"), .onPressed = [] {}},
                            app.navigator()->current()->page());
  EXPECT_EQ(link->sizeHint().height(), 28);  // a subheadline line of 20 and the ring's inset

  ASSERT_TRUE(bus.setTextScalingFactor(1.25));
  ASSERT_TRUE(spinUntil([&] { return source.factor() == 1.25; }));
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(app.textScale(), 1.25);
  EXPECT_EQ(link->sizeHint().height(), int(std::ceil(20 * 1.25 + 8)));
  // Read at start by a source made now.
  EXPECT_DOUBLE_EQ(PlatformTextScale(textScaleOnBus(bus)).factor(), 1.25);

  ASSERT_TRUE(bus.setTextScalingFactor(1.5));
  ASSERT_TRUE(spinUntil([&] { return source.factor() == 1.5; }));
  EXPECT_DOUBLE_EQ(app.textScale(), 1.4);  // clamped by the frame
  EXPECT_EQ(link->sizeHint().height(), int(std::ceil(20 * 1.4 + 8)));

  // A scale the user forced wins over the desktop's.
  app.setTextScale(0.9);
  ASSERT_TRUE(bus.setTextScalingFactor(1.3));
  ASSERT_TRUE(spinUntil([&] { return source.factor() == 1.3; }));
  EXPECT_DOUBLE_EQ(app.textScale(), 0.9);
}

TEST(PlatformTextScalePortal, AnXftDpiMeansQtHasAppliedItAlready) {
  PortalBus bus;
  START_PORTAL_BUS(bus);
  ASSERT_EQ(bus.startPortal(0, 1.25), QString());
  PlatformTextScale source(textScaleOnBus(bus, 120.0));
  EXPECT_DOUBLE_EQ(source.desktopFactor(), 1.25);  // what the user sees
  EXPECT_DOUBLE_EQ(source.factor(), 1.0);          // what is left for the kit
  OrviaApp app(followingConfig(&source));
  EXPECT_DOUBLE_EQ(app.textScale(), 1.0);
}

// The real thing: an X server whose resources say Xft.dpi 120, as GNOME writes them for a text
// factor of 1.25. Qt scales everything by 1.25 and the kit adds nothing.
TEST(PlatformTextScaleX11, XftDpi120IsAppliedOnceByQt) {
  if (!isXChild()) {
    QProcessEnvironment env;
    QString written;
    const auto setDpi = [&written](const QString& display) {
      xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
      if (xcb_connection_has_error(c)) {
        written = QStringLiteral("no connection");
        xcb_disconnect(c);
        return;
      }
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      const char resources[] = "Xft.dpi:\t120\nXft.antialias:\t1\n";
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                          std::strlen(resources), resources);
      // Read back: the server has it before the child connects.
      xcb_get_property_reply_t* back = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1024), nullptr);
      written = back ? QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(back)),
                                           xcb_get_property_value_length(back))
                     : QStringLiteral("no reply");
      std::free(back);
      xcb_disconnect(c);
    };
    const xvfbtest::XvfbRun run = xvfbtest::runUnderXvfb(
        QStringLiteral("PlatformTextScaleX11.XftDpi120IsAppliedOnceByQt"),
        {QString::fromLatin1(kChildFlag), QStringLiteral("-platform"), QStringLiteral("xcb")}, env, setDpi);
    if (!run.reason.isEmpty()) GTEST_SKIP() << run.reason.toStdString();
    ASSERT_TRUE(written.startsWith(QLatin1String("Xft.dpi:\t120"))) << written.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    if (run.output.contains(QLatin1String("[  SKIPPED ]")) && run.exitCode == 0) GTEST_SKIP() << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << run.output.toStdString();
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  EXPECT_EQ(platform::x11ResourceDpi(), 120.0);
  EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.25);
  PortalBus bus;
  START_PORTAL_BUS(bus);
  ASSERT_EQ(bus.startPortal(0, 1.25), QString());
  PlatformTextScale::Options options;
  options.busAddress = bus.address();  // the real Xft.dpi reader
  PlatformTextScale source(options);
  EXPECT_DOUBLE_EQ(source.desktopFactor(), 1.25);
  EXPECT_DOUBLE_EQ(source.factor(), 1.0);
  OrviaApp app(followingConfig(&source));
  app.resize(400, 300);
  app.show();
  auto* link = new LinkText({.text = QStringLiteral("Open the guide"), .onPressed = [] {}},
                            app.navigator()->current()->page());
  EXPECT_DOUBLE_EQ(app.textScale(), 1.0);
  EXPECT_EQ(link->sizeHint().height(), 28);  // logical pixels: Qt's 1.25 lies below them
}

}  // namespace portaltest
}  // namespace orvia
