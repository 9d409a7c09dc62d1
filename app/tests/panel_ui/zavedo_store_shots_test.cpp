// Pictures of the store's screens at 1280×800 and 400×800 in the light and the dark theme
// (build folder, tests/panel_ui/store_*.png): the shop, a purchase with a verified coupon, an
// order with its QR code, the payment success view, the orders list and the invitation page.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "orvia_ui/runtime/animation_switch.h"
#include "panel/zavedo_controller.h"
#include "panel_ui/store_rig.h"

namespace veldra {
namespace {

// Creates the folder beside the test program if it is missing. A failed creation is not reported
// here; it shows up later, when the picture cannot be saved.
QString storeShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(dir);
  return dir;
}

// Counts the distinct colours on a grid of every seventh pixel each way. A 1280×800 image gives
// 183 × 115 = 21045 samples; a picture of one flat colour counts as 1 and an empty image as 0.
int storeColours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) seen.insert(image.pixel(x, y));
  }
  return seen.size();
}

using Make = std::function<QWidget*(test::StoreRig&, QWidget* parent)>;
using Ready = std::function<bool(test::StoreRig&, QWidget*)>;

// Takes four pictures of one screen, two themes by two sizes. `make` fills the panel and builds
// the page; `ready` is polled until it returns true, so it may also push the page forward and must
// cope with being called many times. A failed ASSERT leaves only this helper: the remaining
// pictures of this name are skipped, but the test goes on to the next screen.
void shootStore(const QString& name, const Make& make, const Ready& ready) {
  orvia::ScopedAnimationsDisabled still;
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      // A new rig for each picture, because `make` and `ready` change the panel's data. Declared
      // before the host, it also outlives it.
      test::StoreRig rig;
      test::PanelThemedHost host(brightness, size);
      // The width class of the picture's size: 400 px pictures show the narrow layout.
      orvia::ViewScope::provide(host.theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
      QWidget* page = make(rig, host.theme);
      host.theme->setChild(page);
      host.theme->show();
      ASSERT_TRUE(test::spinUntil([&] { return ready(rig, page); }, 15000)) << name.toStdString();
      // The condition never holds, so this runs for the full 400 ms; its result is deliberately
      // not checked.
      test::spinUntil([] { return false; }, 400);  // banners and lists settle
      const QImage image = host.theme->grab().toImage();
      const QString file = storeShotFolder() + QStringLiteral("/store_%1_%2_%3x%4.png")
                                                   .arg(name, brightness == orvia::Brightness::dark ? "dark" : "light")
                                                   .arg(size.width())
                                                   .arg(size.height());
      ASSERT_TRUE(image.save(file)) << file.toStdString();
      // Pictures are not compared with stored ones; this only catches a blank or nearly blank
      // screen.
      EXPECT_GT(storeColours(image), 8) << file.toStdString();
    }
  }
}

// Data alone is not enough: a page that is loading again may still hold its earlier data.
bool pageLoaded(ZAvedoDataPage* p) { return p && p->data() && !p->loading(); }

TEST(ZAvedoStoreShots, ShopPurchaseOrderSuccessOrdersAndInvite) {
  shootStore(QStringLiteral("shop"), [](test::StoreRig& s, QWidget* parent) { return new ZAvedoShopPage(*s.container, parent); },
             [](test::StoreRig&, QWidget* p) { return pageLoaded(static_cast<ZAvedoShopPage*>(p)->dataPage()); });
  shootStore(
      QStringLiteral("purchase"),
      [](test::StoreRig& s, QWidget* parent) {
        auto* page = new ZAvedoPurchasePage(*s.container, test::storePlan(0), QStringLiteral("month_price"), QStringLiteral("CNY"),
                                            s.controller, parent);
        // The text must be set before the check starts. The check is not awaited here; `ready`
        // waits for its result, so a refused coupon ends as a timeout.
        page->setCouponText(QStringLiteral("SAVE15"));
        (void)Completion<>::from(page->verifyCoupon());
        return page;
      },
      [](test::StoreRig&, QWidget* p) { return static_cast<ZAvedoPurchasePage*>(p)->verifiedCoupon().has_value(); });
  shootStore(
      QStringLiteral("order_qr"),
      [](test::StoreRig& s, QWidget* parent) {
        // The amounts agree: 1200 less the discount of 180 leaves 1020.
        s.panel.setOrders(Json::array({Json{{"trade_no", "202600001"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                            {"total_amount", 1020}, {"discount_amount", 180}, {"created_at", 1766000000}}}));
        return new ZAvedoOrderPage(*s.container, QStringLiteral("202600001"), QStringLiteral("CNY"), false, parent);
      },
      [](test::StoreRig&, QWidget* p) {
        auto* order = static_cast<ZAvedoOrderPage*>(p);
        if (!pageLoaded(order->dataPage())) return false;
        // Starts the payment once the order has loaded. Without the `running` test, each poll
        // during the request would start another payment.
        if (!order->payment() && !order->dataPage()->running()) (void)Completion<>::from(order->dataPage()->run([order] { return order->pay(); }));
        return order->payment().has_value() && !order->dataPage()->loading();
      });
  shootStore(
      QStringLiteral("success"),
      [](test::StoreRig& s, QWidget* parent) {
        s.panel.setOrders(Json::array({Json{{"trade_no", "202600002"}, {"status", 0}, {"plan", {{"name", "Basic"}}}, {"period", "month_price"},
                                            {"total_amount", 1200}}}));
        return new ZAvedoOrderPage(*s.container, QStringLiteral("202600002"), QStringLiteral("CNY"), false, parent);
      },
      [](test::StoreRig& s, QWidget* p) {
        auto* order = static_cast<ZAvedoOrderPage*>(p);
        if (!pageLoaded(order->dataPage())) return false;
        // The order has to load as pending first, so that the page itself sees the change. The
        // panel's status is changed before polling, and once the page has read it this branch is
        // no longer taken.
        if (order->status() == ZAvedoOrderStatus::pending) {
          s.panel.setOrderStatus("202600002", devpanel::OrderStatus::completed);
          (void)Completion<>::from(order->poll([] { return true; }));
        }
        return order->successShown() && !order->dataPage()->loading();
      });
  shootStore(
      QStringLiteral("orders"),
      [](test::StoreRig& s, QWidget* parent) {
        Json orders = Json::array();
        // Twelve orders go through statuses 0 to 4 at least twice. Starting at 10 keeps the trade
        // numbers equally long, 202600010 to 202600021; every third order, from the first, is
        // "Pro", and only the third has the reset period.
        for (int i = 0; i < 12; ++i) {
          orders.push_back(Json{{"trade_no", "2026000" + std::to_string(10 + i)}, {"status", i % 5}, {"plan", {{"name", i % 3 ? "Basic" : "Pro"}}},
                                {"period", i == 2 ? "reset_price" : "month_price"}, {"total_amount", 1200 + 100 * i},
                                {"created_at", 1766000000 + 3600 * i}});
        }
        s.panel.setOrders(orders);
        return new ZAvedoOrdersPage(*s.container, parent);
      },
      [](test::StoreRig&, QWidget* p) { return pageLoaded(static_cast<ZAvedoOrdersPage*>(p)->dataPage()); });
  shootStore(
      QStringLiteral("invite"),
      [](test::StoreRig& s, QWidget* parent) {
        s.panel.setInvite(Json{{"codes", Json::array({Json{{"code", "abc-123"}, {"status", 0}}})}, {"stat", Json::array({3, 12345, 500, 10})}});
        return new ZAvedoInvitePage(*s.container, parent);
      },
      [](test::StoreRig&, QWidget* p) { return pageLoaded(static_cast<ZAvedoInvitePage*>(p)->dataPage()); });
}

}  // namespace
}  // namespace veldra
