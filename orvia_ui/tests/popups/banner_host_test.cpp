// The banner host's queue on a fake clock: merging repeats, three stacked banners giving way
// once settled, errors first, the buffer limit, tap actions, holding, and the mobile layout.
#include <gtest/gtest.h>

#include "orvia_ui/overlays/banner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <utility>
#include <vector>
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

std::vector<QString> visibleBannerTexts(const BannerHost& host) {
  std::vector<QString> texts;
  for (const BannerEntry& e : host.entries()) {
    if (e.visible) texts.push_back(e.message.text);
  }
  return texts;
}

struct BannerRig {
  PopupHarness h;
  BannerHost* host;
  explicit BannerRig(bool stacked) {
    host = new BannerHost(stacked, 0, h.home);
    host->setGeometry(h.home->rect());
    host->QWidget::show();
  }
  void advance(Duration d) {
    const Duration end = h.clock.now() + d;
    while (h.clock.now() < end) {
      if (!h.clock.pump(std::min<Duration>(milliseconds(50), end - h.clock.now()))) h.clock.advance(end - h.clock.now());
    }
  }
  // The window with its banners on white, and where a banner's card stands in it.
  QImage rendered() const {
    QImage image(h.host->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    h.host->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
  QRect placeOf(const QWidget* card) const { return {card->mapTo(h.host.get(), QPoint(0, 0)), card->size()}; }
};

TEST(BannerHostTest, ARepeatRestartsTheShownBannerAndIsDroppedWhileWaiting) {
  BannerRig r(true);
  r.host->show("Saved", BannerLevel::success);
  r.advance(milliseconds(2000));
  r.host->show("Saved", BannerLevel::success);
  EXPECT_EQ(visibleBannerTexts(*r.host), std::vector<QString>{"Saved"});
  r.advance(milliseconds(2000));  // 4 s after the first: still shown, its time restarted
  EXPECT_EQ(visibleBannerTexts(*r.host).size(), 1u);
  r.advance(milliseconds(1500));
  EXPECT_TRUE(visibleBannerTexts(*r.host).empty());
  r.host->show("");  // ignored
  EXPECT_TRUE(r.host->queue().empty());
}

TEST(BannerHostTest, TenWarningsShowThreeAndGiveWayOnceSettled) {
  BannerRig r(true);
  for (int i = 0; i < 10; ++i) r.host->show(QStringLiteral("warning %1").arg(i), BannerLevel::warning);
  EXPECT_EQ(visibleBannerTexts(*r.host), (std::vector<QString>{"warning 2", "warning 1", "warning 0"}));
  EXPECT_EQ(r.host->queue().size(), 7u);
  r.advance(milliseconds(3200));
  // Each settled banner gave way to a waiting one.
  EXPECT_EQ(visibleBannerTexts(*r.host), (std::vector<QString>{"warning 5", "warning 4", "warning 3"}));
  EXPECT_EQ(r.host->queue().size(), 4u);
}

TEST(BannerHostTest, ErrorsAreTakenFirstAndTheBufferDropsTheOldestNonErrors) {
  BannerRig r(false);
  r.host->show("first");
  for (int i = 0; i < 8; ++i) r.host->show(QStringLiteral("info %1").arg(i));
  r.host->show("broken", BannerLevel::error);
  r.host->show("info 8");
  ASSERT_EQ(r.host->queue().size(), 8u);
  EXPECT_EQ(r.host->queue().front().text, "info 2");  // info 0 and 1 were dropped
  EXPECT_EQ(visibleBannerTexts(*r.host), std::vector<QString>{"first"});
  r.advance(milliseconds(3000));
  // Mobile: the next one only after the first has slid out; the error jumps the queue.
  r.advance(milliseconds(400));
  EXPECT_EQ(visibleBannerTexts(*r.host), std::vector<QString>{"broken"});
}

TEST(BannerHostTest, ATapBannerStaysSixSecondsAndIsNeverPushedOut) {
  BannerRig r(true);
  int taps = 0;
  r.host->show("Update ready", BannerLevel::info, [&taps] { ++taps; });
  r.host->show("a", BannerLevel::warning);
  r.host->show("b", BannerLevel::warning);
  r.host->show("c", BannerLevel::warning);
  r.advance(milliseconds(4000));
  auto texts = visibleBannerTexts(*r.host);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Update ready"), texts.end());
  r.advance(milliseconds(2100));
  texts = visibleBannerTexts(*r.host);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Update ready"), texts.end());
  EXPECT_EQ(taps, 0);
}

TEST(BannerHostTest, WhileABannerIsHeldNothingTimesOut) {
  BannerRig r(true);
  r.host->show("held");
  const int id = r.host->entries().front().message.id;
  r.host->setDragging(id, true);
  r.advance(milliseconds(8000));
  EXPECT_EQ(visibleBannerTexts(*r.host), std::vector<QString>{"held"});
  r.host->setDragging(id, false);
  r.advance(milliseconds(2900));
  EXPECT_EQ(visibleBannerTexts(*r.host).size(), 1u);  // the full 3 s again
  r.advance(milliseconds(200));
  EXPECT_TRUE(visibleBannerTexts(*r.host).empty());
}

TEST(BannerHostTest, AnUpwardSwipeDismissesAndADownwardPullSpringsBack) {
  BannerRig r(true);
  r.host->show("swipe me");
  r.advance(milliseconds(500));
  const int id = r.host->entries().front().message.id;
  QWidget* card = r.host->bannerWidgetOf(id);
  ASSERT_NE(card, nullptr);
  const int restingY = card->y();
  popuptest::popupMouse(card, QEvent::MouseButtonPress, QPointF(40, 20));
  popuptest::popupMouse(card, QEvent::MouseMove, QPointF(40, 220));
  EXPECT_LE(card->y() - restingY, 40);  // resists and never passes 40
  EXPECT_GT(card->y() - restingY, 20);
  popuptest::popupMouse(card, QEvent::MouseButtonRelease, QPointF(40, 220));
  r.advance(milliseconds(800));
  EXPECT_EQ(card->y(), restingY);
  EXPECT_EQ(visibleBannerTexts(*r.host).size(), 1u);

  popuptest::popupMouse(card, QEvent::MouseButtonPress, QPointF(40, 20));
  popuptest::popupMouse(card, QEvent::MouseMove, QPointF(40, -60));
  popuptest::popupMouse(card, QEvent::MouseButtonRelease, QPointF(40, -60));
  EXPECT_TRUE(visibleBannerTexts(*r.host).empty());
}

// Pointer moves with their times: (milliseconds, y on the screen from where the card was
// pressed); the card moves under the pointer.
void dragCard(QWidget* card, const std::vector<std::pair<int, double>>& path) {
  const QPointF origin = card->mapToGlobal(QPointF(40, 0));
  for (std::size_t i = 0; i < path.size(); ++i) {
    const QEvent::Type type = i == 0 ? QEvent::MouseButtonPress
                              : i + 1 == path.size() ? QEvent::MouseButtonRelease
                                                     : QEvent::MouseMove;
    const QPointF local = card->mapFromGlobal(origin + QPointF(0, path[i].second));
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, origin + QPointF(0, path[i].second), Qt::LeftButton, buttons, Qt::NoModifier);
    e.setTimestamp(quint64(10000 + path[i].first));
    QApplication::sendEvent(card, &e);
  }
}

// A short upward throw faster than 700 per second dismisses; the same distance moved slowly
// springs back. The spring back starts at the speed of the release.
TEST(BannerHostTest, AFlingUpDismissesAndTheSpringBackStartsAtTheReleaseSpeed) {
  struct Case {
    const char* name;
    int stepMs;
    bool dismissed;
  };
  for (const Case c : {Case{"fast", 5, true}, Case{"slow", 30, false}}) {
    BannerRig r(true);
    r.host->show("throw me");
    r.advance(milliseconds(500));
    QWidget* card = r.host->bannerWidgetOf(r.host->entries().front().message.id);
    ASSERT_NE(card, nullptr);
    const int s = c.stepMs;
    dragCard(card, {{0, 30}, {s, 25}, {2 * s, 20}, {3 * s, 15}, {4 * s, 10}, {4 * s, 10}});
    r.advance(milliseconds(16));
    EXPECT_EQ(visibleBannerTexts(*r.host).empty(), c.dismissed) << c.name;
  }
  // Pulled down and let go while still moving down: it first goes on down, then comes back.
  // (Let go while it still settles from its drop: the drop goes on where it was.)
  BannerRig r(true);
  r.host->show("pull me");
  r.advance(milliseconds(500));
  QWidget* card = r.host->bannerWidgetOf(r.host->entries().front().message.id);
  ASSERT_NE(card, nullptr);
  const int restingY = card->y();
  dragCard(card, {{0, 20}, {10, 30}, {20, 40}, {30, 50}, {40, 60}, {40, 60}});
  const int released = card->y() - restingY;
  ASSERT_GT(released, 5);
  r.advance(milliseconds(16));
  r.advance(milliseconds(16));
  EXPECT_GT(card->y() - restingY, released);
  r.advance(milliseconds(800));
  EXPECT_EQ(card->y(), restingY);
}

TEST(BannerHostTest, WidthAndTopMarginFollowTheWindow) {
  BannerRig r(true);
  r.host->resize(400, 600);
  EXPECT_DOUBLE_EQ(r.host->bannerWidth(), 384);
  r.host->resize(1400, 600);
  EXPECT_DOUBLE_EQ(r.host->bannerWidth(), 556);
  EXPECT_DOUBLE_EQ(r.host->topMargin(), 8);
  r.host->setTopOffset(30);
  EXPECT_DOUBLE_EQ(r.host->topMargin(), 30);
  EXPECT_EQ(toString(BannerLevel::warning), "BannerLevel.warning");
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Grey level of the host rendered with its banners, at a point of the host.
int greyAt(const QImage& image, QPoint at) { return qGray(image.pixel(at)); }

TEST(BannerHostTest, ABannerCastsASoftShadowAndStackedBannersAreNeverCut) {
  BannerRig r(true);
  r.host->show("first");
  r.advance(milliseconds(800));
  r.host->show("second, dropping in over the first");
  r.advance(milliseconds(40));
  // Mid-drop the newest banner is drawn whole, coming down from above its place: no mask
  // cuts its text.
  for (const BannerEntry& e : r.host->entries()) {
    EXPECT_TRUE(r.host->bannerWidgetOf(e.message.id)->mask().isEmpty()) << e.message.text.toStdString();
  }
  r.advance(milliseconds(800));

  // Under the settled lower banner a shadow fades out smoothly into the page.
  QWidget* card = r.host->bannerWidgetOf(r.host->entries().back().message.id);
  ASSERT_NE(card, nullptr);
  const QImage image = r.rendered();
  const QRect g = r.placeOf(card);
  const int x = g.center().x();
  const int near = greyAt(image, QPoint(x, g.bottom() + 3));
  const int mid = greyAt(image, QPoint(x, g.bottom() + 8));
  const int far = greyAt(image, QPoint(x, g.bottom() + 19));
  const int page = greyAt(image, QPoint(x, g.bottom() + 60));
  EXPECT_LT(near, mid);
  EXPECT_LT(mid, far);
  EXPECT_LE(far, page);
  EXPECT_GT(near, page - 60);  // a soft shade, not a dark band
  // Beside the card, past its shadow, the page is untouched.
  EXPECT_EQ(greyAt(image, QPoint(g.left() - 24, g.center().y())), page);
}

// A message longer than three lines at the phone's width is drawn as three lines inside its card,
// the last cut: nothing of the text stands over the card's top padding or below its bottom one.
TEST(BannerHostTest, ALongMessageStandsInsideItsCardOnThreeLines) {
  BannerRig r(false);
  r.h.host->resize(400, 600);
  r.h.navigator->setGeometry(r.h.host->rect());
  r.host->setGeometry(r.h.home->rect());
  const QString text = QStringLiteral("To use TUN mode, run the Windows installer to install or repair the VELDRA "
                                      "TUN service. You can still use the system proxy. Until then the proxy "
                                      "stays on and TUN mode stays off.");
  r.host->show(text, BannerLevel::error);
  r.advance(milliseconds(1500));
  ASSERT_EQ(r.host->entries().size(), 1u);
  QWidget* card = r.host->bannerWidgetOf(r.host->entries().front().message.id);
  ASSERT_NE(card, nullptr);
  const QImage image = r.rendered();
  const QRect g = r.placeOf(card);
  const WidgetThemeContext theme(card);
  const ColorScheme scheme = colorSchemeOf(theme);
  const QColor ink = bannerContentOf(BannerLevel::error, scheme).toQColor();
  const auto hasInk = [&](int y) {
    for (int x = g.left() + 30; x < g.right() - 30; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 90) return true;
    }
    return false;
  };
  // The rows of ink, band by band: one band a line of text.
  std::vector<std::pair<int, int>> bands;
  for (int y = g.top(); y < g.top() + g.height(); ++y) {
    if (!hasInk(y)) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.emplace_back(y, y);
    }
  }
  ASSERT_EQ(bands.size(), 3u) << "three lines, the last cut with an ellipsis";
  int tallest = 0;
  for (const auto& [top, bottom] : bands) tallest = std::max(tallest, bottom - top + 1);
  for (const auto& [top, bottom] : bands) EXPECT_GE(bottom - top + 1, tallest * 7 / 10) << "a line cut at " << top;
  EXPECT_GE(bands.front().first, g.top() + 12);
  EXPECT_LE(bands.back().second, g.top() + g.height() - 12);
}

// Rendered into an image of twice the window's pixel ratio (a shot at another scale), the
// shadow is blurred at that ratio, not taken from the window's and scaled up.
TEST(BannerHostTest, TheShadowIsBlurredAtTheRatioOfWhatItIsRenderedInto) {
  BannerRig r(false);
  r.host->show("saved");
  r.advance(milliseconds(800));
  auto renderAt = [&](double dpr) {
    QImage image(r.h.host->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    r.h.host->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  clearBlurredShapeCache();
  const QImage one = renderAt(1);
  const int blurs = blurredShapeRenderCount();
  ASSERT_GT(blurs, 0);
  const QImage two = renderAt(2);
  EXPECT_GT(blurredShapeRenderCount(), blurs) << "blurred again at ratio 2";
  // The same soft shade under the card at both ratios.
  QWidget* card = r.host->bannerWidgetOf(r.host->entries().back().message.id);
  ASSERT_NE(card, nullptr);
  const QRect g(card->mapTo(r.h.host.get(), QPoint(0, 0)), card->size());
  for (int below : {3, 8}) {
    const QPoint at(g.center().x(), g.bottom() + below);
    EXPECT_NEAR(greyAt(two, at * 2), greyAt(one, at), 12) << below;
  }
}

}  // namespace
}  // namespace orvia
