// The dashboard's formatters and layout rules, and the update pill and popover over the
// update download state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <map>

#include "actions/update_action.h"
#include "components/components_test_support.h"
#include "components/dashboard_test_support.h"
#include "components/text_scale_probe.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/fade_scale_box.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/hct/hct.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "support/test_support.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/update_progress.h"

using namespace veldra;

namespace {

// A themed window of `size` (phone-sized below the mobile width) with a navigator for routes.
std::unique_ptr<orvia::Theme> popoverWindow(QSize size, orvia::Brightness brightness, orvia::Navigator*& navigator) {
  auto theme = std::make_unique<orvia::Theme>(orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
  test::installComponentTexts(theme.get());
  theme->resize(size);
  orvia::ViewScope::provide(theme.get(), orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
  navigator = new orvia::Navigator(theme.get());
  theme->setChild(navigator);
  theme->show();
  return theme;
}

}  // namespace

TEST(DashboardFormatters, CountsTrafficAndShares) {
  EXPECT_EQ(dashboardCount(99999), QStringLiteral("99,999"));
  EXPECT_EQ(dashboardCount(100000), QStringLiteral("100K"));
  EXPECT_EQ(dashboardTrafficPercent(0.005), QStringLiteral("1%"));
  EXPECT_EQ(dashboardTrafficPercent(0.004), QStringLiteral("0%"));
  EXPECT_EQ(dashboardTrafficShare(150, 100), 1.0);
  EXPECT_EQ(dashboardTraffic(1536), QStringLiteral("1.5 KB"));
  EXPECT_EQ(updateProgressText(UpdateDownloading{QStringLiteral("v2"), 1258291, 0}), QStringLiteral("1.2MB"))
      << "no total: the received amount alone";
  EXPECT_EQ(updateProgressText(UpdateDownloading{QStringLiteral("v2"), 1024, 2048}), QStringLiteral("1KB / 2KB"));
}

TEST(DashboardLayout, CappedRowFadeAndRaisedChild) {
  EXPECT_EQ(cappedTrailingWidth(6, 8, 0.5), 0.0) << "narrower than the spacing: no room";
  EXPECT_EQ(cappedTrailingWidth(208, 8, 0.5), 100.0);
  EXPECT_EQ(fadeOutStop(44), 0.0) << "44 high or less fades over the whole height";
  EXPECT_EQ(fadeOutStop(0), 1.0);
  EXPECT_DOUBLE_EQ(fadeOutStop(88), 0.5);
  const std::vector<QRectF> boxes{{0, 0, 40, 30}, {43, 0, 40, 30}, {86, 0, 40, 30}};
  EXPECT_EQ(raisedChildAt(boxes, {50, 10}), 1);
  EXPECT_EQ(raisedChildAt(boxes, {43, 0}), 1) << "left and top edges count";
  EXPECT_EQ(raisedChildAt(boxes, {41, 10}), std::nullopt) << "the gap raises nothing";
  EXPECT_EQ(DashboardDensityScope::of(nullptr), DashboardDensity::mobile);
  EXPECT_EQ(DashboardDensityScope::scaleOf(nullptr), 1.0);
  EXPECT_TRUE(DashboardDensityScope::differs(DashboardDensity::mobile, std::nan(""), DashboardDensity::mobile, std::nan("")));
}

TEST(DashboardLayout, ShadowsHalveTheirBlurAsSigma) {
  const DashboardShadow s = DashboardShadows::make(23, 12, 32, -6);
  EXPECT_NEAR(s.blurRadius * 0.57735 + 0.5, 16.0, 1e-9);
  EXPECT_EQ(DashboardShadows::make(13, 0.5, 1).blurRadius, 0.0);
  EXPECT_EQ(DashboardShadows::e1(orvia::Brightness::light).size(), 3u);
  EXPECT_EQ(DashboardShadows::e2(orvia::Brightness::dark).size(), 2u);
}

// A held card's shadow, drawn into a picture as large as the shadows reach beyond the card, fades
// out inside it: its edges hold nothing (the big light shadow reaches 128 px below a card, and
// the held card's shadow ended there in a straight cut).
TEST(DashboardLayout, ALiftedCardsShadowFadesOutWithinItsReach) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    const auto& shadows = DashboardShadows::e2(brightness);
    const QMargins m = dashboardShadowReach(shadows);
    EXPECT_GE(m.bottom(), 100);
    EXPECT_GT(m.bottom(), m.top());
    const QSize card(300, 120);
    QImage image(card + QSize(m.left() + m.right(), m.top() + m.bottom()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(QRectF(QPointF(m.left(), m.top()), QSizeF(card)), 34, 34);
      paintDashboardShadows(p, path, shadows);
    }
    int edge = 0;
    for (int x = 0; x < image.width(); ++x) edge = std::max({edge, qAlpha(image.pixel(x, 0)), qAlpha(image.pixel(x, image.height() - 1))});
    for (int y = 0; y < image.height(); ++y) edge = std::max({edge, qAlpha(image.pixel(0, y)), qAlpha(image.pixel(image.width() - 1, y))});
    EXPECT_LE(edge, 2) << (brightness == orvia::Brightness::dark ? "dark" : "light");
    // And it is there: darkest just below the card.
    EXPECT_GT(qAlpha(image.pixel(m.left() + card.width() / 2, m.top() + card.height() + 8)), 20);
  }
}

TEST(UpdatePill, LabelsFractionsAndTicks) {
  const UpdateDownloading unknown{QStringLiteral("v2.1.0"), 1258291, 0};
  EXPECT_EQ(updateFraction(unknown), std::nullopt);
  EXPECT_EQ(updateProgressLabel(unknown), QStringLiteral("1.2MB"));
  const UpdateDownloading almost{QStringLiteral("v2.1.0"), 199, 200};
  EXPECT_EQ(updateProgressLabel(almost), QStringLiteral("99%")) << "the fraction is floored";
  EXPECT_EQ(litTicks(*updateFraction(almost)), 60) << "while the dial lights round(0.995 × 60)";
  EXPECT_EQ(litTicks(0), 0);
  EXPECT_EQ(readyVersionText(QStringLiteral("v2.1.0")), QStringLiteral("2.1.0"));
  EXPECT_EQ(readyVersionText(QStringLiteral("2.1.0")), QStringLiteral("2.1.0"));
}

TEST(UpdatePill, TheDialLightsOnlyTheDoneTicks) {
  QImage none(140, 140, QImage::Format_ARGB32_Premultiplied), half(140, 140, QImage::Format_ARGB32_Premultiplied);
  for (auto* image : {&none, &half}) image->fill(Qt::white);
  {
    QPainter p(&none);
    paintTicks(p, QRectF(4, 4, 132, 132), 0, Qt::red, Qt::blue);
  }
  {
    QPainter p(&half);
    paintTicks(p, QRectF(4, 4, 132, 132), 0.5, Qt::red, Qt::blue);
  }
  auto reds = [](const QImage& image, bool rightHalf) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = rightHalf ? 71 : 0; x < (rightHalf ? image.width() : 69); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.blue() < 80 && c.green() < 80) ++n;
      }
    }
    return n;
  };
  EXPECT_EQ(reds(none, true), 0);
  EXPECT_GT(reds(half, true), 50) << "half done lights the right half (clockwise from the top)";
  EXPECT_EQ(reds(half, false), 0);
}

TEST(UpdatePopover, DownloadingConfirmingStopAndReady) {
  state::Container c;
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 512, 1024});
  UpdatePopover popover(c);
  const AppLocalizations t;
  EXPECT_EQ(popover.title(), t.downloadingUpdate());
  EXPECT_EQ(popover.subtitle(), QStringLiteral("512B / 1KB"));
  EXPECT_EQ(popover.buttons(), QStringList{t.cancel()});
  popover.press(t.cancel());
  EXPECT_TRUE(popover.confirming());
  EXPECT_EQ(popover.title(), t.stopUpdateDownloadTip());
  EXPECT_EQ(popover.buttons(), (QStringList{t.cancel(), t.stopDownload()}));
  popover.press(t.cancel());
  EXPECT_FALSE(popover.confirming()) << "the second Cancel goes back";
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateReady{QStringLiteral("v2.1.0"), QStringLiteral("/tmp/x"), QStringLiteral("https://example.com/x")});
  EXPECT_EQ(popover.title(), t.updateReady());
  // This build cannot start installers, so the popover says so and offers the release page.
  EXPECT_EQ(popover.subtitle(), canInstallUpdates() ? t.updateRestartTip() : t.updateInstallFailed());
  EXPECT_EQ(popover.buttons(), QStringList{canInstallUpdates() ? t.installUpdate() : t.goDownload()});
}

// The ready pill, the ready hero and the install button use the popover's own success pair:
// a container of the success hue muted to a chroma of at most 16, and the ink on the success
// colour at tone 100 (light) or 20 (dark), not the kit's saturated container.
TEST(UpdatePopover, ItsSuccessPairIsMutedAndReadsOnTheSuccessColour) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    const bool dark = brightness == orvia::Brightness::dark;
    const orvia::ColorScheme scheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF));
    const orvia::Hct container = orvia::Hct::fromInt(updateSuccessContainer(scheme).toArgb());
    EXPECT_LE(container.chroma(), 16.5) << (dark ? "dark" : "light");
    EXPECT_NEAR(container.tone(), dark ? 30 : 90, 1);
    EXPECT_NEAR(container.hue(), orvia::Hct::fromInt(0xFF4CAF50).hue(), 8);
    EXPECT_GT(orvia::Hct::fromInt(scheme.successContainer().toArgb()).chroma(), 20) << "the kit's container is the saturated one";
    const orvia::Color ink = updateOnSuccess(scheme);
    if (!dark) EXPECT_EQ(ink.toArgb(), 0xFFFFFFFFu);
    EXPECT_NEAR(ink.tone(), dark ? 20 : 100, 1);
    const auto shadows = updatePopoverShadows(scheme);
    ASSERT_EQ(shadows.size(), 2u);
    EXPECT_EQ(shadows[0].offset, QPointF(0, 16));
    EXPECT_EQ(shadows[0].blurRadius, 40);
    EXPECT_NEAR(shadows[0].color.alphaF(), 0.16, 0.01);
    EXPECT_EQ(shadows[1].offset, QPointF(0, 2));
    EXPECT_NEAR(shadows[1].color.alphaF(), 0.06, 0.01);
  }
}

// The ready hero carries a close button ("Close") 8 from the top and the end that closes the
// popover; the downloading hero has none.
TEST(UpdatePopover, TheReadyHeroClosesThePopover) {
  orvia::ScopedAnimationsDisabled still;
  state::Container c;
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 512, 1024});
  orvia::Navigator* navigator = nullptr;
  const auto theme = popoverWindow(QSize(1280, 800), orvia::Brightness::light, navigator);
  QPointer<QWidget> page;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) { return page = new QWidget(parent); }));
  ASSERT_TRUE(test::spinUntil([&] { return page && page->isVisible(); }, 5000));
  showUpdatePopover(c, page);
  ASSERT_TRUE(test::spinUntil([&] { return openUpdatePopover() && openUpdatePopover()->isVisible(); }, 5000));
  QPointer<UpdatePopover> popover = openUpdatePopover();
  EXPECT_EQ(popover->findChild<QWidget*>(QStringLiteral("updatePopoverClose")), nullptr);
  c.notifier(actions::updateDownloadStateProvider)
      .setState(UpdateReady{QStringLiteral("v2.1.0"), QStringLiteral("/tmp/x"), QStringLiteral("https://example.com/x")});
  auto* close = dynamic_cast<orvia::IconButton*>(popover->findChild<QWidget*>(QStringLiteral("updatePopoverClose")));
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return close->isVisible() && close->width() > 0; }, 5000));
  EXPECT_EQ(close->iconConfig().tooltip, AppLocalizations().close());
  const QRect inPopover(close->mapTo(popover.data(), QPoint()), close->size());
  EXPECT_EQ(inPopover.top(), 8 + 8) << "8 into the hero, which sits inside the popover's padding of 8";
  EXPECT_EQ(popover->width() - inPopover.right() - 1, 8 + 8);
  close->iconConfig().onPressed();
  EXPECT_TRUE(test::spinUntil([&] { return !popover; }, 5000)) << "the close button pops the popover";
}

// The pill grows in through the kit's fade-and-scale box and swaps the same way on ready.
TEST(UpdatePill, ThePillFadesAndScalesIn) {
  state::Container c;
  QWidget host;
  auto* button = new UpdateProgressButton(c, &host);
  host.resize(200, 60);
  host.show();
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2"), 50, 100});
  ASSERT_NE(button->pill(), nullptr);
  button->resize(button->sizeHint());
  EXPECT_TRUE(button->box()->isSwitching()) << "the pill arrives with the motion";
  EXPECT_LT(button->box()->presenceOf(button->pill()), 1.0);
  ASSERT_TRUE(test::spinUntil([&] { return !button->box()->isSwitching(); }, 5000));
  EXPECT_EQ(button->box()->current(), button->pill());
  QPointer<UpdateProgressPill> downloading = button->pill();
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateReady{QStringLiteral("v2"), QString(), QString()});
  EXPECT_TRUE(button->box()->isSwitching()) << "the ready pill replaces it with the motion";
  EXPECT_TRUE(test::spinUntil([&] { return !downloading; }, 5000)) << "the leaving pill goes once faded";
}

// The download's progress moves the dial and the subtitle of the open popover in place: its
// buttons stay the same widgets, so a press on "Stop" or the keyboard focus survives a step.
TEST(UpdatePopover, ProgressKeepsTheButtonsUnderThePointer) {
  state::Container c;
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 100, 1000});
  UpdatePopover popover(c);
  const AppLocalizations t;
  popover.press(t.cancel());
  ASSERT_TRUE(popover.confirming());
  const auto buttons = popover.findChildren<QWidget*>(QStringLiteral("updatePopoverButton"));
  ASSERT_EQ(buttons.size(), 2u);
  QPointer<QWidget> stop = buttons[1];
  QPointer<QWidget> hero = popover.findChild<QWidget*>(QStringLiteral("updateDownloadHero"));
  ASSERT_TRUE(hero);
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 500, 1000});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(stop) << "the Stop button is the same widget after a step";
  EXPECT_TRUE(hero) << "and so is the dial";
  EXPECT_TRUE(popover.confirming()) << "the confirmation stays";
  EXPECT_EQ(popover.subtitle(), t.stopUpdateDownloadDesc());
  popover.press(t.cancel());
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 700, 1000});
  auto* subtitle = popover.findChild<orvia::EmojiText*>(QStringLiteral("updatePopoverSubtitle"));
  ASSERT_NE(subtitle, nullptr);
  EXPECT_EQ(subtitle->text(), QStringLiteral("700B / 1000B")) << "the subtitle follows the received amount";
}

TEST(UpdatePill, TheButtonFollowsTheStateAndSwapsThePillOnReady) {
  state::Container c;
  UpdateProgressButton button(c);
  EXPECT_EQ(button.pill(), nullptr);
  EXPECT_EQ(button.sizeHint(), QSize(0, 0));
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2"), 50, 100});
  ASSERT_NE(button.pill(), nullptr);
  EXPECT_EQ(button.pill()->label(), QStringLiteral("50%"));
  UpdateProgressPill* downloading = button.pill();
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2"), 60, 100});
  EXPECT_EQ(button.pill(), downloading) << "progress updates the same pill";
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateReady{QStringLiteral("v2"), QString(), QString()});
  ASSERT_NE(button.pill(), nullptr);
  EXPECT_TRUE(button.pill()->ready());
  EXPECT_EQ(button.pill()->label(), QStringLiteral("100%"));
  c.notifier(actions::updateDownloadStateProvider).setState(std::nullopt);
  EXPECT_EQ(button.pill(), nullptr);
}

// Where the popover stands: centred without an anchor; under the pill at the end of a desktop
// bar, pulled up near the bottom; centred on a phone, kept to the safe area's left edge when
// the window is narrower than the popover.
TEST(UpdatePopover, PlacementAgainstThePill) {
  const QRectF desktop(0, 0, 1280, 800);
  const QRectF pill(1150, 20, 90, 32);
  struct Case {
    const char* what;
    QRectF area;
    std::optional<QRectF> anchor;
    bool mobile;
    QRectF expected;
  };
  const Case cases[] = {
      {"no anchor", desktop, std::nullopt, false, QRectF(480, 250, 320, 300)},
      {"desktop pill", desktop, pill, false, QRectF(1280 - 40 - 320, 52 + 56, 320, 300)},
      {"pill near the bottom", desktop, QRectF(1150, 600, 90, 32), false, QRectF(920, 800 - 16 - 300, 320, 300)},
      {"phone", QRectF(0, 0, 400, 800), QRectF(300, 20, 80, 32), true, QRectF(40, 250, 320, 300)},
      {"narrower than the popover", QRectF(10, 0, 300, 800), QRectF(200, 20, 80, 32), true, QRectF(10, 250, 300, 300)},
      {"safe area on top", QRectF(0, 40, 1280, 250), pill, false, QRectF(920, 40, 320, 250)},
  };
  for (const Case& c : cases) EXPECT_EQ(updatePopoverRect(c.area, c.anchor, c.mobile), c.expected) << c.what;
}

// Opened from the pill in a desktop window: it stands under the pill, a second tap opens no
// second one, and a press beside it closes it.
TEST(UpdatePopover, OpensUnderThePillAndClosesOnAPressBesideIt) {
  orvia::ScopedAnimationsDisabled still;
  state::Container c;
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 512, 1024});
  orvia::Navigator* navigator = nullptr;
  const auto theme = popoverWindow(QSize(1280, 800), orvia::Brightness::light, navigator);
  QPointer<QWidget> pill;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    auto* page = new QWidget(parent);
    pill = new QWidget(page);
    pill->setGeometry(1150, 20, 90, 32);
    return page;
  }));
  ASSERT_TRUE(test::spinUntil([&] { return pill && pill->isVisible(); }, 5000));
  showUpdatePopover(c, pill);
  ASSERT_TRUE(test::spinUntil([&] { return openUpdatePopover() && openUpdatePopover()->isVisible(); }, 5000));
  QPointer<UpdatePopover> popover = openUpdatePopover();
  const QPoint pillAt = pill->mapTo(navigator, QPoint());
  // (The frame fills the route; the route's box paints it where the navigator stands.)
  EXPECT_EQ(popover->geometry(), QRect(1280 - 40 - 320, pillAt.y() + 32 + 56, 320, 300));
  showUpdatePopover(c, pill);
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(openUpdatePopover(), popover.data()) << "one popover per navigator";
  // Presses as the route's page receives them (its box stands in for it on screen).
  QWidget* layer = navigator->current()->page();
  ASSERT_NE(layer, nullptr);
  const auto press = [&](QPoint at) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), layer->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &event);
  };
  press(popover->geometry().center());
  test::spinUntil([] { return false; }, 100);
  EXPECT_TRUE(popover) << "a press on the popover keeps it";
  press(QPoint(200, 600));
  EXPECT_TRUE(test::spinUntil([&] { return !popover; }, 5000)) << "a press beside it closes it";
}

// The popover is always laid out 300 high: in a window too short for it, it is scaled down
// (never up) into the top right corner of its rectangle, presses reach the button drawn under
// the pointer, and a press on what its full-size box would cover beside it still closes it.
// Pictured at 400, 720 and 1280 wide and 260 high in both themes (screens/update_popover_short_*).
TEST(UpdatePopover, AShortWindowScalesItDownToFit) {
  orvia::ScopedAnimationsDisabled still;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  struct Case {
    QSize window;
    orvia::Brightness brightness;
  };
  const Case cases[] = {
      {QSize(1280, 800), orvia::Brightness::light}, {QSize(1280, 260), orvia::Brightness::light},
      {QSize(720, 260), orvia::Brightness::dark},   {QSize(400, 260), orvia::Brightness::dark},
      {QSize(400, 260), orvia::Brightness::light},  {QSize(720, 260), orvia::Brightness::light},
      {QSize(1280, 260), orvia::Brightness::dark},
  };
  for (const Case& k : cases) {
    const std::string what = std::to_string(k.window.width()) + "x" + std::to_string(k.window.height());
    state::Container c;
    c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 700, 1024});
    orvia::Navigator* navigator = nullptr;
    const auto theme = popoverWindow(k.window, k.brightness, navigator);
    QPointer<QWidget> pill;
    navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
      auto* page = new QWidget(parent);
      pill = new UpdateProgressButton(c, page);
      pill->setGeometry(k.window.width() - 110, 20, 90, 36);
      return page;
    }));
    ASSERT_TRUE(test::spinUntil([&] { return pill && pill->isVisible(); }, 5000)) << what;
    showUpdatePopover(c, pill);
    ASSERT_TRUE(test::spinUntil([&] { return openUpdatePopover() && openUpdatePopover()->isVisible(); }, 5000)) << what;
    QPointer<UpdatePopover> popover = openUpdatePopover();
    ASSERT_TRUE(test::spinUntil([&] { return popover->shownRect().height() > 0; }, 5000)) << what;
    const QRectF shown = popover->shownRect();
    EXPECT_EQ(popover->size(), QSize(320, 300)) << what << ": laid out at full size whatever the window";
    const auto* hero = popover->findChild<QWidget*>(QStringLiteral("updateDownloadHero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_GE(hero->height(), 132) << what << ": the dial keeps its room";
    const auto buttons = popover->findChildren<QWidget*>(QStringLiteral("updatePopoverButton"));
    ASSERT_EQ(buttons.size(), 1u);
    // Clicks through the window as a pointer gives them: the route's box paints the popover's
    // frame, which fills the route, where the navigator stands, and hands presses on to it.
    QWidget* frame = popover->parentWidget();
    const auto click = [&](QPointF inFrame) {
      QTest::mouseClick(theme->windowHandle(), Qt::LeftButton, Qt::NoModifier, navigator->mapTo(theme.get(), inFrame.toPoint()));
    };
    // A click where "Cancel" is drawn presses it, and the popover goes on to its confirmation
    // (its content is made again from inside that press).
    const auto clickCancel = [&](double scale) {
      const QRect cancel(buttons[0]->mapTo(popover.data(), QPoint()), buttons[0]->size());
      click(shown.topLeft() + QPointF(cancel.center()) * scale);
      EXPECT_TRUE(test::spinUntil([&] { return popover && popover->confirming(); }, 5000)) << what << ": the drawn button took the click";
      test::spinUntil([] { return false; }, 100);
      ASSERT_TRUE(popover) << what;
      EXPECT_EQ(popover->buttons(), (QStringList{AppLocalizations().cancel(), AppLocalizations().stopDownload()})) << what;
    };
    if (k.window.height() >= 332) {
      EXPECT_EQ(shown, QRectF(popover->geometry())) << what << ": a tall window shows it at scale 1";
      EXPECT_FALSE(popover->testAttribute(Qt::WA_TransparentForMouseEvents));
      // A click on the dial: nothing takes it, and it does not close the popover.
      click(QPointF(hero->mapTo(frame, hero->rect().center())));
      test::spinUntil([] { return false; }, 100);
      ASSERT_TRUE(popover) << what;
      clickCancel(1.0);
      continue;
    }
    // The rectangle is the window's height (nothing of the safe area here); the scaled box
    // keeps its right edge and top and is exactly that high.
    const double scale = k.window.height() / 300.0;
    EXPECT_NEAR(shown.height(), k.window.height(), 0.5) << what;
    EXPECT_NEAR(shown.width(), 320 * scale, 0.5) << what;
    EXPECT_NEAR(shown.right(), popover->geometry().x() + 320, 0.5) << what << ": aligned to the top right";
    EXPECT_NEAR(shown.top(), popover->geometry().y(), 0.5) << what;
    const QString file = folder + QStringLiteral("/update_popover_short_%1_%2x%3.png")
                                      .arg(k.brightness == orvia::Brightness::dark ? "dark" : "light")
                                      .arg(k.window.width())
                                      .arg(k.window.height());
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(theme->grab().toImage().save(file)) << file.toStdString();
    clickCancel(scale);
    // Left of the drawn box, inside what the full-size box would cover: the barrier.
    const QPointF besideInFrame(shown.left() - 6, shown.center().y());
    ASSERT_TRUE(QRectF(popover->geometry()).contains(besideInFrame)) << what;
    click(besideInFrame);
    EXPECT_TRUE(test::spinUntil([&] { return !popover; }, 5000)) << what << ": a press beside the drawn box closes it";
  }
}

// The popover opened from a pill at the end of the bar, pictured at 1280×800 and 400×800 in
// both themes (build folder, screens/update_popover_placed_*.png).
TEST(UpdatePopover, PicturedUnderThePill) {
  orvia::ScopedAnimationsDisabled still;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      state::Container c;
      c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.1.0"), 700, 1024});
      orvia::Navigator* navigator = nullptr;
      const auto theme = popoverWindow(size, brightness, navigator);
      QPointer<QWidget> pill;
      navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
        auto* page = new QWidget(parent);
        pill = new UpdateProgressButton(c, page);
        pill->setGeometry(size.width() - 110, 20, 90, 36);
        return page;
      }));
      ASSERT_TRUE(test::spinUntil([&] { return pill && pill->isVisible(); }, 5000));
      showUpdatePopover(c, pill);
      ASSERT_TRUE(test::spinUntil([&] { return openUpdatePopover() && openUpdatePopover()->isVisible(); }, 5000));
      test::spinUntil([] { return false; }, 300);
      const QString file = folder + QStringLiteral("/update_popover_placed_%1_%2x%3.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height());
      EXPECT_TRUE(theme->grab().toImage().save(file)) << file.toStdString();
      // Ready: the pill and the popover change in place.
      c.notifier(actions::updateDownloadStateProvider)
          .setState(UpdateReady{QStringLiteral("v2.1.0"), QStringLiteral("/tmp/x"), QStringLiteral("https://example.com/x")});
      test::spinUntil([] { return false; }, 400);
      QString ready = file;
      ready.replace(QStringLiteral("update_popover_placed_"), QStringLiteral("update_popover_ready_"));
      EXPECT_TRUE(theme->grab().toImage().save(ready)) << ready.toStdString();
    }
  }
}

// The popover keeps its fixed 320 × 300 box and 128-high footer at the largest text scale: in
// every state the buttons stay whole inside the footer, the title keeps to one line and the
// subtitle to the whole lines that fit above the buttons (at most two, the last cut with an
// ellipsis), and the texts still grow with the scale, live too. Pictured at 100 % and 140 % in
// both themes (screens/update_popover_text_*).
// The dial's label and version keep clear of the ticks: "100%", a long received size and "7%"
// at 100 % and 140 % text scale have all their ink inside the long ticks' inner ends, and "7%"
// is still larger at 140 % than at 100 %. The ink is what changes when the text takes the container's colour.
// Pictured in both themes (screens/update_dial_label_*).
TEST(UpdatePopover, TheDialLabelKeepsClearOfTheTicks) {
  orvia::ScopedAnimationsDisabled still;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  const struct {
    const char* name;
    UpdateDownloading state;
  } labels[] = {{"done", UpdateDownloading{QStringLiteral("v2.1.0"), 1024, 1024}},
                {"size", UpdateDownloading{QStringLiteral("v12.10.100"), qint64(1023) << 20, 0}},
                {"short", UpdateDownloading{QStringLiteral("v2.1.0"), 72, 1024}}};
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const auto& label : labels) {
      std::map<double, double> widths;
      for (const double scale : {1.0, 1.4}) {
        const std::string what = std::string(label.name) + " at " + std::to_string(scale);
        const orvia::ColorScheme scheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF));
        orvia::ColorScheme hidden = scheme;
        hidden.onPrimaryContainer = scheme.primaryContainer;
        QImage shots[2];
        QRect heroRect;
        for (int i = 0; i < 2; ++i) {
          state::Container c;
          c.notifier(actions::updateDownloadStateProvider).setState(label.state);
          test::ScaledHosts hosts;
          UpdatePopover* popover = nullptr;
          hosts.open(
              scale, QSize(320, 300), [&](QWidget* parent) { return popover = new UpdatePopover(c, parent); },
              orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = i == 0 ? scheme : hidden}));
          test::settleScreen(100);
          auto* hero = popover->findChild<QWidget*>(QStringLiteral("updateDownloadHero"));
          ASSERT_NE(hero, nullptr) << what;
          heroRect = hero->rect();
          shots[i] = hero->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        ASSERT_EQ(shots[0].size(), shots[1].size()) << what;
        const double dpr = shots[0].devicePixelRatio();
        const QPointF centre = QRectF(heroRect).center();
        const double clear = dialClearRadius(132);
        double farthest = 0, left = 1e9, right = -1e9;
        int ink = 0;
        for (int y = 0; y < shots[0].height(); ++y)
          for (int x = 0; x < shots[0].width(); ++x) {
            if (shots[0].pixel(x, y) == shots[1].pixel(x, y)) continue;
            ++ink;
            const QPointF at((x + 0.5) / dpr, (y + 0.5) / dpr);
            farthest = std::max(farthest, QLineF(centre, at).length());
            left = std::min(left, at.x());
            right = std::max(right, at.x());
          }
        ASSERT_GT(ink, 50) << what << ": the texts are drawn";
        EXPECT_LE(farthest, clear) << what << ": clear of the ticks (inner ends at " << clear << ")";
        widths[scale] = right - left;
        const QString file = folder + QStringLiteral("/update_dial_label_%1_%2_%3.png")
                                          .arg(QString::fromLatin1(label.name))
                                          .arg(int(std::lround(scale * 100)))
                                          .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
        EXPECT_TRUE(shots[0].save(file)) << file.toStdString();
      }
      // Shrunk only as far as it must: "100%" about fills the clear middle already at 100 %, and
      // a short label that fits follows the scale.
      EXPECT_GE(widths[1.4], widths[1.0] - 1) << label.name;
      if (std::string(label.name) == "short") EXPECT_GT(widths[1.4], widths[1.0] * 1.2) << label.name << ": larger at 140 %";
    }
  }
}

TEST(UpdatePopover, FooterTextsAndButtonsStayWholeAtLargeText) {
  orvia::ScopedAnimationsDisabled still;
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  const AppLocalizations t;
  const UpdateDownloading downloading{QStringLiteral("v2.1.0"), 700, 1024};
  const UpdateReady ready{QStringLiteral("v2.1.0"), QStringLiteral("/tmp/x"), QStringLiteral("https://example.com/x")};
  enum class Step { downloading, confirming, ready };
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const Step step : {Step::downloading, Step::confirming, Step::ready}) {
      std::map<std::string, int> titleHeights;
      for (const dashboard_tests::ScaleStep& at : dashboard_tests::kScaleSteps) {
        const char* scaleName = at.name;
        const char* stepName = step == Step::downloading ? "downloading" : step == Step::confirming ? "confirming" : "ready";
        const std::string what = std::string(stepName) + " at " + scaleName;
        state::Container c;
        if (step == Step::ready) c.notifier(actions::updateDownloadStateProvider).setState(ready);
        else c.notifier(actions::updateDownloadStateProvider).setState(downloading);
        test::ScaledHosts hosts;
        UpdatePopover* popover = nullptr;
        QWidget* host = hosts.open(
            at.opened, QSize(320, 300), [&](QWidget* parent) { return popover = new UpdatePopover(c, parent); },
            orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(brightness, orvia::Color::fromArgb(0xFF007AFF))}));
        if (step == Step::confirming) ASSERT_TRUE(popover->press(t.cancel())) << what;
        test::settleScreen(150);
        at.apply(host);
        ASSERT_EQ(popover->size(), QSize(320, 300)) << what;
        // The footer: the last 128 of the box inside its padding of 8, itself padded 12 above
        // and 4 below.
        const QRect footer(8, 300 - 8 - 128, 320 - 16, 128);
        const auto buttons = popover->findChildren<QWidget*>(QStringLiteral("updatePopoverButton"));
        ASSERT_EQ(buttons.size(), step == Step::confirming ? 2u : 1u) << what;
        int buttonsTop = 300;
        for (QWidget* button : buttons) {
          const QRect r(button->mapTo(popover, QPoint()), button->size());
          EXPECT_TRUE(footer.adjusted(0, 12, 0, -4).contains(r)) << what << ": a button inside the footer, "
                                                                 << r.y() << "+" << r.height();
          EXPECT_GE(r.height(), std::max(44, button->sizeHint().height())) << what << ": not squeezed";
          buttonsTop = std::min(buttonsTop, r.top());
        }
        auto* title = dynamic_cast<orvia::EmojiText*>(popover->findChild<QWidget*>(QStringLiteral("updatePopoverTitle")));
        auto* subtitle = dynamic_cast<orvia::EmojiText*>(popover->findChild<QWidget*>(QStringLiteral("updatePopoverSubtitle")));
        EXPECT_NE(subtitle, nullptr) << what << ": the subtitle keeps to its lines";
        if (!title || !subtitle) continue;
        EXPECT_EQ(title->shownLines().size(), 1) << what;
        titleHeights[scaleName] = title->height();
        const QRect titleBox(title->mapTo(popover, QPoint()), title->size());
        EXPECT_LE(titleBox.bottom(), buttonsTop) << what << ": the title above the buttons";
        const QStringList lines = subtitle->shownLines();
        ASSERT_GE(lines.size(), 1) << what;
        EXPECT_LE(lines.size(), 2) << what;
        // Every line shown is whole above the buttons: the subtitle's box holds just them.
        const QRect subtitleBox(subtitle->mapTo(popover, QPoint()), subtitle->size());
        EXPECT_LE(subtitleBox.bottom(), buttonsTop) << what << ": " << lines.join(u'|').toStdString();
        EXPECT_EQ(subtitle->heightForWidth(subtitle->width()), subtitle->height()) << what;
        if (lines.join(u' ').simplified() != popover->subtitle().simplified()) {
          EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << what << ": a cut subtitle ends with an ellipsis";
        }
        if (at.live()) continue;
        const QString file = folder + QStringLiteral("/update_popover_text_%1_%2_%3.png")
                                          .arg(QString::fromLatin1(stepName))
                                          .arg(QString::fromLatin1(scaleName))
                                          .arg(brightness == orvia::Brightness::dark ? "dark" : "light");
        EXPECT_TRUE(host->grab().toImage().save(file)) << file.toStdString();
      }
      EXPECT_GT(titleHeights["140"], titleHeights["100"]) << "the texts grow with the scale";
      EXPECT_EQ(titleHeights["live"], titleHeights["140"]) << "a live change lays them out as opened at 140 %";
    }
  }
}
