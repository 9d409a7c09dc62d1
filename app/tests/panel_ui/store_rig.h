#pragma once
// The store screens' rig: a signed-in controller over the local test panel with plans, a
// coupon and payment methods of every checkout kind, a container that hands that controller
// to the pages, and store hooks that record what would leave the application.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QStringList>

#include <ZXing/ReadBarcode.h>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/surfaces/card.h"
#include "panel/zavedo_app_update.h"
#include "panel_ui/panel_ui_rig.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"

namespace veldra::test {

inline Json storePlans() {
  return Json::array({
      Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}, {"quarter_price", "3300"}, {"reset_price", 500},
           {"transfer_enable", 100},
           {"content", R"([{"feature":"100 GB a month","support":1},{"feature":"Streaming","support":false}])"}},
      Json{{"id", 2}, {"name", "Pro"}, {"month_price", 2500}, {"year_price", 25000}, {"content", "<p>Fast &amp; wide</p>"}},
      Json{{"id", 3}, {"name", "Legacy"}, {"reset_price", 800}, {"transfer_enable", 50}},
  });
}

inline ZAvedoPlan storePlan(std::size_t i) { return ZAvedoPlan::fromJson(storePlans()[i]); }

inline Json storeMethods() {
  return Json::array({
      Json{{"id", 1}, {"name", "Alipay"}, {"payment", "alipay"}, {"handling_fee_percent", 2.5},
           {"checkout", {{"type", 0}, {"data", "https://qr.example/pay/1"}}}},
      Json{{"id", "2"}, {"name", "Card"}, {"payment", "stripe"}, {"handling_fee_fixed", 30},
           {"checkout", {{"type", 1}, {"data", "https://pay.example/checkout/2"}}}},
      Json{{"id", 3}, {"name", "Wallet"}, {"payment", "wallet"}, {"checkout", {{"type", -1}}}},
      Json{{"id", 4}, {"name", "Shady"}, {"payment", "epay"}, {"checkout", {{"type", 1}, {"data", "http://pay.example/plain"}}}},
  });
}

// The controller as the provider's value; a coroutine over its own copy (a capturing coroutine
// lambda would read its capture after the lambda is gone).
inline QCoro::Task<std::shared_ptr<ZAvedoController>> readyStoreController(std::shared_ptr<ZAvedoController> c) { co_return c; }

struct StoreRig {
  explicit StoreRig(std::function<void(TestPanel&, PanelUiRig&)> prepare = {}) : rig(panel) {
    panel.setPlans(storePlans());
    panel.setPaymentMethods(storeMethods());
    panel.addCoupon("SAVE15", Json{{"type", 2}, {"value", 15}});
    rig.config.website = QStringLiteral("https://panel.example");
    if (prepare) prepare(panel, rig);
    controller = rig.make();
    runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    container = std::make_unique<state::Container>(std::vector<state::Override>{zavedoControllerProvider.overrideWith(
        [c = controller](state::Ref&) { return readyStoreController(c); })});
    ZAvedoStoreHooks& h = zavedoStoreHooks();
    h.confirm = [this](ZAvedoStoreHooks::Question q) -> QCoro::Task<std::optional<bool>> {
      questions << q.title.value_or(QString()) + QStringLiteral(": ") + q.message;
      co_return answer;
    };
    h.openUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    h.copy = [this](const QString& text) { copied << text; };
    h.saveFile = [this](QString name, QByteArray bytes) -> QCoro::Task<std::optional<QUrl>> {
      savedName = name;
      savedBytes = bytes;
      co_return QUrl::fromLocalFile(QStringLiteral("/tmp/") + name);
    };
    h.successBanner = [this](const QString& text) { banners << text; };
  }
  ~StoreRig() { zavedoStoreHooks() = ZAvedoStoreHooks{}; }

  TestPanel panel{1};
  PanelUiRig rig;
  std::shared_ptr<ZAvedoController> controller;
  std::unique_ptr<state::Container> container;
  std::optional<bool> answer = true;
  QStringList questions, opened, copied, banners;
  QString savedName;
  QByteArray savedBytes;
};

// Pages build their bodies again and drop the old ones later; a lookup sees the current ones.
inline void storeFlush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

template <typename T = QWidget>
T* storeChild(const QWidget* root, const QString& name) {
  storeFlush();
  return root ? root->findChild<T*>(name) : nullptr;
}

// Presses a kit button or card as a click would; false when it is disabled.
inline bool storePress(QWidget* w) {
  if (auto* b = dynamic_cast<orvia::StyledButton*>(w)) {
    if (!b->buttonConfig().onPressed) return false;
    b->buttonConfig().onPressed();
    return true;
  }
  if (auto* c = dynamic_cast<orvia::Card*>(w)) {
    if (!c->cardConfig().onPressed) return false;
    c->cardConfig().onPressed();
    return true;
  }
  return false;
}

inline bool storePressed(const QWidget* root, const QString& name) { return storePress(storeChild(root, name)); }

inline QString storeZxing(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

}  // namespace veldra::test
