// The window header: the caption controller against the window, the buttons' actions and
// looks, the caption bar's hit areas (drag and double click on the background only), the
// see-through band under a backdrop effect, and renders in light and dark.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "manager/window_header.h"
#include "manager/window_plugin.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "l10n/app_localizations.h"
#include "window_test_platform.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// A shown window holding a page under the header, over the scripted native side.
struct HeaderRig {
  // The pin answer and the view size are set before the header is built, because the caption
  // controller asks the window for its state when it is made.
  explicit HeaderRig(orvia::Brightness brightness = orvia::Brightness::light, bool pinned = false)
      : host(orvia::ThemeData::create({.brightness = brightness})) {
    desktop.setPlatform(platform);
    platform->answers[QStringLiteral("isAlwaysOnTop")] = pinned;
    container.notifier(state::viewSizeProvider).setState(QSizeF(800, 600));  // desktop layout
    page = new QWidget;
    page->setAutoFillBackground(true);
    // The close button ends here rather than at the window, so a test finds it in `ran` and not
    // among the platform's commands.
    layer = new WindowHeaderContainer(container, page, {.handleClose = [this]() -> QCoro::Task<void> {
                                        ran << "handleClose";
                                        co_return;
                                      }},
                                      desktop);
    host.setChild(layer);
    // The geometry checks rest on this size: a band of 32 pixels leaves 168 of the 200 for the
    // page.
    host.resize(800, 200);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    settle();
  }
  // The frame clock is a fake that stands still until it is pumped. Pending frames are run first,
  // then the events waiting in Qt's queue, so that a check afterwards sees the finished state.
  void settle() {
    frames.pumpUntilIdle(orvia::milliseconds(10));
    QCoreApplication::processEvents();
  }
  WindowHeader* header() const { return layer->windowHeader(); }
  WindowHeaderActions* actions() const { return header()->bar()->actions(); }
  // In the host's coordinates, which are those the mouse events sent to its native window use.
  QPoint centreOf(QWidget* w) const { return w->mapTo(&host, w->rect().center()); }
  // The click goes to the native window and not to a widget, so Qt's own hit testing picks the
  // receiver. A button covered by something else would fail the test.
  void click(QPoint at) {
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, at);
    settle();
  }

  // The order of these members matters. The clock comes before the override that refers to it, and
  // both come before the host, whose widgets are created under them. Destruction runs the other
  // way, so the host goes while the clock, the desktop window and the container are still alive.
  orvia::FakeFrameClock frames;
  orvia::FrameClockOverride installed{frames};
  // Without animations a changed look is reached at once, and the pixel checks do not catch a
  // colour halfway.
  orvia::ScopedAnimationsDisabled animations{true};
  DesktopWindow desktop;
  std::shared_ptr<test::ScriptedWindowPlatform> platform = std::make_shared<test::ScriptedWindowPlatform>();
  state::Container container;
  QStringList ran;
  orvia::Theme host;
  QWidget* page = nullptr;
  WindowHeaderContainer* layer = nullptr;
};

// The caption glyph as the kit paints it, centred in a widget of `size`.
QImage expectedCaptionGlyph(QSize size, orvia::CaptionGlyph glyph, const QColor& colour) {
  // The format and the antialiasing have to match the rendered widget, since the two images are
  // compared pixel for pixel and QImage treats different formats as unequal.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Integer division keeps the glyph's origin on a whole pixel: a 46 by 32 widget puts it at (18,
  // 11).
  p.translate((size.width() - 10) / 2, (size.height() - 10) / 2);
  orvia::paintCaptionGlyph(p, QSizeF(10, 10), glyph, colour);
  return image;
}

// The widget's window background is left out and the image starts transparent, so what remains is
// what the widget paints itself. That lets a test read the alpha of a see-through band.
QImage renderedAlone(QWidget* w) {
  QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace

TEST(WindowCaptionController, FollowsTheWindowAndItsOwnToggles) {
  DesktopWindow desktop;
  auto platform = std::make_shared<test::ScriptedWindowPlatform>();
  desktop.setPlatform(platform);
  // Set before the controller exists: its first value is already expected to hold these answers.
  platform->answers[QStringLiteral("isAlwaysOnTop")] = true;
  platform->answers[QStringLiteral("isMaximized")] = true;
  WindowCaptionController controller(desktop);
  EXPECT_EQ(controller.value(), (WindowCaptionState{true, true, false}));

  // Sends an event along the path the native side uses, through the desktop window to its
  // listeners.
  const auto event = [&](const char* name) { desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", name}}); };
  event("unmaximize");
  event("enter-full-screen");
  // Focus is no part of the caption state, so it must leave the value as it was.
  event("focus");
  EXPECT_EQ(controller.value(), (WindowCaptionState{true, false, true}));
  event("leave-full-screen");
  event("maximize");
  EXPECT_EQ(controller.value(), (WindowCaptionState{true, true, false}));

  // The maximise button: full screen is left first, a maximised window is restored.
  struct Case {
    bool fullScreen;
    bool maximized;
    QString command;
  };
  // A window that is both full screen and maximised gets a single command, the one that leaves
  // full screen; its maximised state is left for a later press.
  for (const Case& c : {Case{true, true, "setFullScreen{\"value\":false}"}, Case{false, true, "unmaximize"},
                        Case{false, false, "maximize"}}) {
    // The answers change without an event, so the controller's own value still says not full
    // screen in the first case. The right command therefore comes from asking the window afresh.
    platform->answers[QStringLiteral("isFullScreen")] = c.fullScreen;
    platform->answers[QStringLiteral("isMaximized")] = c.maximized;
    platform->calls.clear();
    test::runSync(controller.toggleMaximized());
    EXPECT_EQ(platform->commands(), QStringList{c.command});
  }
  const WindowCaptionState before = controller.value();
  // A query that fails must reach the caller as an exception and leave the state untouched.
  platform->failOn = QStringLiteral("isFullScreen");
  EXPECT_THROW(test::runSync(controller.toggleMaximized()), PlatformChannelException);
  EXPECT_EQ(controller.value(), before);
  platform->failOn.clear();

  // Two pins in quick succession: the state is what the window reports after the second.
  Completion<> release;
  // Holds back the answer to the pin query, so that both toggles are under way before either can
  // finish.
  platform->held[QStringLiteral("isAlwaysOnTop")] = release;
  auto first = controller.togglePin();
  auto second = controller.togglePin();
  // Lifted before the release, so that queries the resumed toggles still make are answered without
  // waiting.
  platform->held.clear();
  release.complete();
  test::runSync(std::move(first));
  test::runSync(std::move(second));
  // No fixed value is expected, because the two toggles overlap. What counts is that the
  // controller ends up agreeing with the window.
  EXPECT_EQ(controller.value().isPinned, platform->answers.at(QStringLiteral("isAlwaysOnTop")).get<bool>());

  // After disposal neither answers nor events change the state.
  const WindowCaptionState kept = controller.value();
  Completion<> late;
  platform->held[QStringLiteral("isAlwaysOnTop")] = late;
  // This toggle is still waiting for its answer when the controller is disposed. It has to run to
  // its end without an error and without writing the late answer into the state.
  auto pending = controller.togglePin();
  controller.dispose();
  platform->held.clear();
  late.complete();
  test::runSync(std::move(pending));
  event("unmaximize");
  EXPECT_EQ(controller.value(), kept);
}

TEST(WindowHeaderButtons, EachButtonRunsItsActionAndTheLooksFollowTheWindow) {
  HeaderRig rig;
  WindowHeaderActions* a = rig.actions();
  const AppLocalizations l10n{};
  EXPECT_EQ(a->maximizeButton()->tooltip()->message(), l10n.maximize());
  EXPECT_EQ(a->pinButton()->tooltip()->message(), l10n.pinWindow());

  // Drops the queries made while the header was built, so that the list below holds what the
  // clicks caused.
  rig.platform->calls.clear();
  // Close comes last and adds no command to the list: it runs handleClose and leaves the window
  // alone.
  for (QWidget* b : {static_cast<QWidget*>(a->pinButton()), static_cast<QWidget*>(a->minimizeButton()),
                     static_cast<QWidget*>(a->maximizeButton()), static_cast<QWidget*>(a->closeButton())}) {
    rig.click(rig.centreOf(b));
  }
  EXPECT_EQ(rig.platform->commands(), (QStringList{"setAlwaysOnTop{\"value\":true}", "minimize", "maximize"}));
  EXPECT_EQ(rig.ran, QStringList{"handleClose"});
  EXPECT_TRUE(a->pinGlyph()->selected());
  EXPECT_EQ(a->pinButton()->tooltip()->message(), l10n.unpinWindow());

  // A maximise made elsewhere (the keyboard) turns the button into restore.
  const QColor onSurface = rig.host.data()->colorScheme().onSurface.toQColor();
  const QSize glyphSize = a->maximizeGlyph()->size();
  // The click on maximise above has not changed the glyph. It changes with the window's own event,
  // sent next, so the button shows what the window did and not what was asked of it.
  EXPECT_EQ(renderedAlone(a->maximizeGlyph()), expectedCaptionGlyph(glyphSize, orvia::CaptionGlyph::maximize, onSurface));
  rig.desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", "maximize"}});
  rig.settle();
  EXPECT_EQ(a->maximizeButton()->tooltip()->message(), l10n.unmaximize());
  EXPECT_EQ(renderedAlone(a->maximizeGlyph()), expectedCaptionGlyph(glyphSize, orvia::CaptionGlyph::restore, onSurface));
  // The window is now maximised and full screen at once. Full screen wins the label, in step with
  // the button leaving full screen first.
  rig.desktop.handleMethodCall(QStringLiteral("onEvent"), Json{{"name", "enter-full-screen"}});
  rig.settle();
  EXPECT_EQ(a->maximizeButton()->tooltip()->message(), l10n.exitFullScreen());
  orvia::AccessibleNode node;
  // The name given to assistive tools has to change along with the tooltip, or a screen reader
  // would announce the former action.
  const orvia::AccessibleNode* described = orvia::accessibleNodeOf(a->maximizeButton(), node);
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(described->name, l10n.exitFullScreen());

  // Only the close button turns red under the pointer.
  const orvia::ColorScheme scheme = rig.host.data()->colorScheme();
  // The colours are resolved for the hovered state directly, so no pointer has to be moved here.
  EXPECT_EQ(a->closeButton()->resolveBackground({orvia::InteractionState::hovered}), scheme.error);
  EXPECT_EQ(a->closeButton()->resolveForeground({orvia::InteractionState::hovered}), scheme.onError);
  EXPECT_EQ(a->minimizeButton()->resolveBackground({orvia::InteractionState::hovered}), orvia::Color());
  EXPECT_EQ(a->minimizeButton()->resolvedConfig().shape, orvia::AppShape::all(0));
}

TEST(WindowHeaderBar, OnlyTheBackgroundDragsAndDoubleClicks) {
  HeaderRig rig;
  WindowHeaderActions* a = rig.actions();
  // Layout: the band spans the top 32 pixels, the buttons sit at its right edge, full height.
  EXPECT_EQ(rig.header()->geometry(), QRect(0, 0, 800, 32));
  EXPECT_EQ(rig.page->geometry(), QRect(0, 32, 800, 168));
  // One pin button of 32 and three caption buttons of 46 make 170, so the group starts at x = 630
  // in a window of 800.
  EXPECT_EQ(a->geometry(), QRect(800 - (32 + 3 * 46), 0, 32 + 3 * 46, 32));
  EXPECT_EQ(a->closeButton()->size(), QSize(46, 32));
  EXPECT_EQ(a->pinButton()->size(), QSize(32, 32));

  struct Case {
    QPoint from;
    bool onButton;
  };
  const QPoint close = rig.centreOf(a->closeButton());
  const QPoint minimize = rig.centreOf(a->minimizeButton());
  // The first two points lie left of x = 630, one of them close to the top edge; the other two are
  // button centres.
  for (const Case& c : {Case{QPoint(20, 16), false}, Case{QPoint(600, 2), false}, Case{close, true}, Case{minimize, true}}) {
    // The hit may be the button group itself, something inside it, or nothing at all; nothing
    // counts as background.
    QWidget* hit = rig.host.childAt(c.from);
    const bool inButtons = hit && (hit == a || a->isAncestorOf(hit));
    EXPECT_EQ(inButtons, c.onButton) << c.from.x();

    rig.platform->calls.clear();
    QTest::mousePress(rig.host.windowHandle(), Qt::LeftButton, {}, c.from);
    // The first step moves 15 and 10 pixels, 25 in all and well over Qt's default drag distance of
    // 10. The second step continues the same drag and must not start another, which is why the
    // commands are counted.
    QTest::mouseMove(rig.host.windowHandle(), c.from + QPoint(15, 10));
    QTest::mouseMove(rig.host.windowHandle(), c.from + QPoint(30, 12));
    QTest::mouseRelease(rig.host.windowHandle(), Qt::LeftButton, {}, c.from + QPoint(30, 12));
    rig.settle();
    EXPECT_EQ(rig.platform->commands().count(QStringLiteral("startDragging")), c.onButton ? 0 : 1) << c.from.x();

    // The drag's commands are dropped, so that the next check sees the double click alone.
    rig.platform->calls.clear();
    rig.ran.clear();
    QTest::mouseDClick(rig.host.windowHandle(), Qt::LeftButton, {}, c.from);
    rig.settle();
    // A double click also contains ordinary presses, so a button may add commands of its own, such
    // as minimize. The check looks just for maximize.
    EXPECT_EQ(rig.platform->commands().contains(QStringLiteral("maximize")), !c.onButton) << c.from.x();
  }
  // A press on the page below the band is the page's own.
  rig.platform->calls.clear();
  // Starts 28 pixels below the band and travels far enough for a drag, yet the window must receive
  // no command.
  QTest::mousePress(rig.host.windowHandle(), Qt::LeftButton, {}, QPoint(20, 60));
  QTest::mouseMove(rig.host.windowHandle(), QPoint(80, 90));
  QTest::mouseRelease(rig.host.windowHandle(), Qt::LeftButton, {}, QPoint(80, 90));
  EXPECT_TRUE(rig.platform->commands().isEmpty());
}

TEST(WindowHeaderBar, SeeThroughAtTheEffectLevelAndOpaqueInTheMobileView) {
  HeaderRig rig;
  WindowHeaderBar* bar = rig.header()->bar();
  const orvia::ColorScheme scheme = rig.host.data()->colorScheme();
  EXPECT_EQ(bar->effectLevel(), std::nullopt);
  EXPECT_EQ(renderedAlone(bar).pixelColor(10, 10), scheme.surface.toQColor());

  // The bar takes the new level over at once: it is read back without settling first.
  rig.container.notifier(state::windowBlurProvider).setState(0.5);
  EXPECT_EQ(bar->effectLevel(), std::optional<double>(0.5));
  const QColor seeThrough = renderedAlone(bar).pixelColor(10, 10);
  // Eight bits cannot hold exactly one half (128 / 255 is about 0.502), and premultiplied colours
  // lose a little more when they are read back, hence the tolerance here and on the colours below.
  EXPECT_NEAR(seeThrough.alphaF(), 0.5, 0.01);
  const QColor chrome = orvia::chromeSurface(scheme).toQColor();
  EXPECT_NEAR(seeThrough.redF(), chrome.redF(), 0.01);
  EXPECT_NEAR(seeThrough.greenF(), chrome.greenF(), 0.01);

  // The blur level stays at 0.5 throughout. The narrow view merely suspends it, and the wide view
  // after it must bring it back without the level being set again.
  rig.container.notifier(state::viewSizeProvider).setState(QSizeF(400, 600));  // mobile
  EXPECT_EQ(bar->effectLevel(), std::nullopt);
  rig.container.notifier(state::viewSizeProvider).setState(QSizeF(900, 600));
  EXPECT_EQ(bar->effectLevel(), std::optional<double>(0.5));
}

TEST(WindowHeaderRender, LightAndDarkBands) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
  // Saving an image does not create its folder, so the folder is made first; one that already
  // exists is fine.
  QDir().mkpath(dir);
  for (const auto& [brightness, name] : {std::pair{orvia::Brightness::light, "light"}, std::pair{orvia::Brightness::dark, "dark"}}) {
    // A rig for each brightness, so no hover or pin state carries over from one picture to the
    // next.
    HeaderRig rig(brightness, true);  // pinned, to show the filled pin
    rig.host.resize(480, 120);
    rig.settle();
    const orvia::ColorScheme scheme = rig.host.data()->colorScheme();
    // The close button lit under the pointer.
    QTest::mouseMove(rig.host.windowHandle(), QPoint(10, 60));  // enters the window afresh
    QTest::mouseMove(rig.host.windowHandle(), rig.centreOf(rig.actions()->closeButton()));
    rig.settle();
    // The checks below use widget coordinates as image pixels, which holds as long as the device
    // pixel ratio is 1.
    const QImage shot = rig.host.grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/window_header_") + name + QStringLiteral(".png")));
    // Three pixels in from the button's corner, clear of the glyph in its middle, so the plain
    // background colour is read.
    const QPoint closeCorner = rig.actions()->closeButton()->mapTo(&rig.host, QPoint(3, 3));
    EXPECT_EQ(shot.pixelColor(closeCorner), scheme.error.toQColor()) << name;
    EXPECT_EQ(shot.pixelColor(QPoint(10, 10)), scheme.surface.toQColor()) << name;
    // Row 31 is the last of the band's 32 rows.
    EXPECT_EQ(shot.pixelColor(QPoint(10, 31)), scheme.outlineVariant.toQColor()) << name;  // the divider
  }
}

TEST(WindowResizeBorder, AFramelessWindowResizesFromItsEdgesOnly) {
  struct Case {
    QPointF at;
    Qt::Edges edges;
  };
  const QSizeF size(400, 300);
  // Pixels run from 0 to 399 across, so -1 and 400 lie outside and give no edge. Further in, x = 5
  // is already past the left border, while y = 296, four short of the height, still belongs to the
  // bottom one. Near a corner both edges are returned together.
  for (const Case& c : {Case{{200, 150}, {}}, Case{{0, 150}, Qt::LeftEdge}, Case{{399, 150}, Qt::RightEdge},
                        Case{{200, 2}, Qt::TopEdge}, Case{{200, 296}, Qt::BottomEdge},
                        Case{{1, 1}, Qt::LeftEdge | Qt::TopEdge}, Case{{398, 299}, Qt::RightEdge | Qt::BottomEdge},
                        Case{{5, 150}, {}}, Case{{-1, 150}, {}}, Case{{400, 150}, {}}}) {
    EXPECT_EQ(resizeEdgesAt(size, c.at), c.edges) << c.at.x() << "," << c.at.y();
  }

  QWidget widget;
  // No event callback is given: the plug-in is driven through answer() alone, without a
  // DesktopWindow.
  QtWindowPlugin plugin(&widget, {});
  plugin.answer(QStringLiteral("setTitleBarStyle"), Json{{"style", "hidden"}, {"windowButtonVisibility", true}});
  widget.resize(400, 300);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QTest::mouseMove(widget.windowHandle(), QPoint(398, 150));
  EXPECT_EQ(widget.cursor().shape(), Qt::SizeHorCursor);
  // Left and bottom together, so the cursor follows the diagonal from bottom left to top right.
  QTest::mouseMove(widget.windowHandle(), QPoint(2, 298));
  EXPECT_EQ(widget.cursor().shape(), Qt::SizeBDiagCursor);
  // Leaving the border has to put the arrow back, or the resize cursor would stay over the
  // content.
  QTest::mouseMove(widget.windowHandle(), QPoint(200, 150));
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
  // A maximised window has no border to pull.
  widget.showMaximized();
  // Lets the change of window state arrive before the pointer moves. At normal size x = 1 would be
  // on the left border.
  QCoreApplication::processEvents();
  QTest::mouseMove(widget.windowHandle(), QPoint(1, 150));
  EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

// The program's name in the band is laid out at the frame's text scale, and follows a change.
TEST(WindowHeaderBar, TheNameFollowsTheTextScale) {
  HeaderRig rig;
  WindowHeaderBar* bar = rig.header()->bar();
  // The rows of the name's box that the painted name reaches.
  const auto nameHeight = [&] {
    // The scale may have just changed, so the new layout has to be finished before the band is
    // painted.
    rig.settle();
    const QImage band = renderedAlone(bar);
    // Clipped to the band, so that no pixel outside the image is asked for.
    const QRect box = bar->titleRect().toAlignedRect().intersected(band.rect());
    // Taken near the top right of the name's box, where background is expected; a pixel of any
    // other colour counts as part of the name, its soft edges included.
    const QColor fill = band.pixelColor(box.right() - 1, 1);
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        if (band.pixelColor(x, y) == fill) continue;
        // The first painted row fixes the top and later ones push the bottom down. Rows 10 to 21
        // give 21 - 10 + 1 = 12. One painted pixel settles a row, so the rest of it is skipped.
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
    return top < 0 ? 0 : bottom - top + 1;
  };
  const int plain = nameHeight();
  // A name that was not painted would measure 0 and make the comparisons below meaningless.
  ASSERT_GT(plain, 4);
  // Provided on the host after the header was built, so the bar has to notice the change. Ten rows
  // would grow to about 14; asking for three more leaves room for rounding.
  orvia::Scope<orvia::TextScale>::provide(&rig.host, orvia::TextScale{1.4});
  EXPECT_GE(nameHeight(), plain + 3);
  orvia::Scope<orvia::TextScale>::provide(&rig.host, orvia::TextScale{1.0});
  // Exactly the first height again, so the scale is applied to the original size and not on top of
  // the previous one.
  EXPECT_EQ(nameHeight(), plain);
}
