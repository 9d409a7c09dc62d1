// The dashboard's formatters and layout rules, and the update pill and popover over the
// update download state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "actions/update_action.h"
#include "components/components_test_support.h"
#include "l10n/app_localizations.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/update_progress.h"

using namespace veldra;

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
