#pragma once
// The store's inner pages: the purchase page, the order page with its payment success view,
// the plan purchase sheet, the form that holds a purchase, and the small pieces they share.
#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/icons/glyph.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_payment.h"
#include "state/container/provider.h"

class QVBoxLayout;

namespace orvia {
struct ColorScheme;
class LabelButton;
class ScrollColumn;
class TextField;
class AnimationController;
}  // namespace orvia

namespace veldra {

class ActivePolling;
class ErrorBanner;
class Scaffold;
class ZAvedoController;
class ZAvedoDataPage;
class ZAvedoText;

namespace store {
// Glyphs of the store's rows and buttons.
const orvia::GlyphPtr& calendarGlyph();
const orvia::GlyphPtr& resetGlyph();
const orvia::GlyphPtr& copyGlyph();
const orvia::GlyphPtr& downloadGlyph();
const orvia::GlyphPtr& checkGlyph();
const orvia::GlyphPtr& crossGlyph();
// `content` centred and at most `maxWidth` wide.
QWidget* bounded(QWidget* content, int maxWidth);
// A column of widgets with the given gaps (gaps[i] follows widgets[i]).
QWidget* column(std::vector<QWidget*> widgets, int spacing = 0, QMargins margins = {});
QWidget* centredText(const QString& text);
QDateTime now();
// The colour of an order's status label: awaiting payment and cancelled in the error colour a
// little shifted, completed in the success colour; none (the text colour) for the others.
std::optional<QColor> orderStatusColor(const orvia::ColorScheme& scheme, ZAvedoOrderStatus status);
// The order list's second subtitle line: the status label in its colour, then " · " and the
// creation time when there is one. Follows theme changes.
QWidget* orderStatusLine(ZAvedoOrderStatus status, const std::optional<QString>& time);
// The confirm or question dialog of the store hooks.
QCoro::Task<std::optional<bool>> ask(QString message, std::optional<QString> title, QWidget* context);
// The other hooks, each falling back to the application's own. The address opens in the
// user's browser; whether that worked, as the platform's opener reported it.
QCoro::Task<bool> openUrl(QUrl url);
void copy(const QString& text);
QCoro::Task<std::optional<QUrl>> saveFile(QString fileName, QByteArray bytes);
void successBanner(const QString& text);
void openSupport(std::shared_ptr<ZAvedoController> controller, QWidget* context, state::Container& container);
}  // namespace store

// Tiles in one or two columns (two when the width over the text scale is at least 300), 12
// apart both ways.
class TileGrid : public QWidget {
 public:
  explicit TileGrid(std::vector<QWidget*> tiles, QWidget* parent = nullptr);
  int columns() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columnsFor(int width) const;
  std::vector<QWidget*> tiles_;
};

// Opens a purchase form: a form sheet at 0.9 of the height on narrow windows, else a desktop
// form; completes when it closes.
QCoro::Task<void> showZAvedoPurchaseForm(QWidget* context, state::Container& container,
                                         std::function<QWidget*(QWidget* parent)> builder);

// Turns a plan into an order, then shows the order page in its place.
class ZAvedoPurchasePage : public QWidget {
 public:
  ZAvedoPurchasePage(state::Container& container, ZAvedoPlan plan, std::optional<QString> initialPeriod, QString currency,
                     std::shared_ptr<ZAvedoController> controller, QWidget* parent = nullptr);
  ~ZAvedoPurchasePage() override;

  void selectPeriod(const QString& key);
  void setCouponText(const QString& text);
  QCoro::Task<void> verifyCoupon();
  QCoro::Task<void> purchase();
  QCoro::Task<void> cancelBlockingOrder();
  QCoro::Task<void> viewBlockingOrders();

  bool couponReady() const;
  ZAvedoPriceMap availablePrices() const;
  std::optional<qint64> price() const;
  const std::optional<QString>& selectedPeriod() const { return period_; }
  const std::optional<QString>& errorText() const { return error_; }
  const std::optional<QString>& couponError() const { return couponError_; }
  const std::optional<QString>& verifiedCoupon() const { return verified_; }
  const std::optional<QString>& tradeNo() const { return tradeNo_; }
  const std::vector<ZAvedoOrder>& blockingOrders() const { return blocking_; }
  qint64 discount() const { return discount_; }
  bool busy() const { return busy_; }
  bool verifying() const { return verifying_; }
  bool uncertain() const { return uncertain_; }
  QWidget* orderPage() const { return order_; }
  orvia::LabelButton* confirmButton() const { return confirm_; }
  // Narrow views: at the end of the list; wide ones: fixed below it. Follows the width class.
  bool confirmInList() const { return confirmInList_.value_or(false); }
  orvia::TextField* couponField() const { return coupon_; }

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void rebuildPeriods();
  void placeConfirm(bool mobile);
  void clearCoupon();
  void checkTrafficResetAvailable(const std::optional<ZAvedoSubscription>& subscription) const;
  QCoro::Task<void> loadBlockingOrders();
  void showOrder();

  state::Container& container_;
  ZAvedoPlan plan_;
  QString currency_;
  std::shared_ptr<ZAvedoController> controller_;
  std::optional<QString> period_;
  QString couponText_;
  bool busy_ = false, dialog_ = false, verifying_ = false, uncertain_ = false;
  std::optional<QString> error_, couponError_, verified_, tradeNo_;
  std::vector<ZAvedoOrder> blocking_;
  qint64 discount_ = 0;
  int couponGeneration_ = 0;
  std::optional<std::tuple<ZAvedoPriceMap, std::optional<QString>, bool>> shownTiles_;
  std::optional<QString> shownCouponError_;
  std::optional<bool> shownLoading_;
  bool couponDecorated_ = false;

  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  orvia::ScrollColumn* list_ = nullptr;
  QWidget* blockingHolder_ = nullptr;
  ErrorBanner* blockingBanner_ = nullptr;
  orvia::LabelButton* resolveButton_ = nullptr;
  ErrorBanner* errorBanner_ = nullptr;
  QWidget* periodHolder_ = nullptr;
  ZAvedoText* unavailable_ = nullptr;
  QWidget* priceBox_ = nullptr;
  orvia::TextField* coupon_ = nullptr;
  orvia::LabelButton* verify_ = nullptr;
  ZAvedoText* couponNote_ = nullptr;
  ZAvedoText* priceValue_ = nullptr;
  ZAvedoText* discountValue_ = nullptr;
  ZAvedoText* totalValue_ = nullptr;
  orvia::LabelButton* ordersButton_ = nullptr;
  QWidget* confirmHolder_ = nullptr;
  orvia::LabelButton* confirm_ = nullptr;
  std::optional<bool> confirmInList_;
  QWidget* order_ = nullptr;
  Subscription listening_;
  Subscription widthClass_;
  Lifetime lifetime_;  // last: ends first
};

// The celebration once a watched order completes.
class ZAvedoPaymentSuccess : public QWidget {
 public:
  ZAvedoPaymentSuccess(QWidget* notice, std::function<void()> onDone, std::function<void()> onOrderDetails,
                       QWidget* parent = nullptr);
  ~ZAvedoPaymentSuccess() override;
  double value() const;
  bool started() const { return started_; }
  // The title, announced to assistive technology once when the view is first shown.
  QWidget* title() const { return title_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void start();
  class Badge;
  std::unique_ptr<orvia::AnimationController> animation_;
  Badge* badge_ = nullptr;
  QWidget* title_ = nullptr;
  bool started_ = false;
  bool announced_ = false;
  Lifetime animationLife_;  // after the controller: ends first
};

// One order: details, payment methods with fees, checkout, status watch.
class ZAvedoOrderPage : public QWidget {
 public:
  ZAvedoOrderPage(state::Container& container, QString tradeNo, QString currency, bool existingOrder,
                  QWidget* parent = nullptr);
  ~ZAvedoOrderPage() override;

  ZAvedoDataPage* dataPage() const { return page_; }
  const std::optional<QString>& selectedMethod() const { return method_; }
  const std::optional<ZAvedoPayment>& payment() const { return payment_; }
  std::optional<ZAvedoOrderStatus> status() const { return status_; }
  bool paymentUncertain() const { return uncertain_; }
  bool successShown() const { return successShown_; }
  bool successRequested() const { return successRequested_; }
  ActivePolling* polling() const { return polling_.get(); }
  int polls() const { return polls_; }

  void selectMethod(const QString& id);
  QCoro::Task<void> pay();
  QCoro::Task<void> cancelOrder();
  QCoro::Task<void> checkPayment();
  QCoro::Task<void> openPayment(QString url);
  void copyPaymentAddress(const QString& url);
  QCoro::Task<void> poll(std::function<bool()> isCurrent);

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Loaded {
    ZAvedoOrder order;
    std::vector<ZAvedoPaymentMethod> methods;
  };
  QCoro::Task<std::any> load(std::shared_ptr<ZAvedoController> controller);
  std::vector<QWidget*> items(const Loaded& data);
  QWidget* paymentBar(const Loaded& data);
  qint64 selectedFee(const Loaded& data) const;
  void returnHome();

  state::Container& container_;
  QString tradeNo_;
  QString currency_;
  bool existing_;
  std::optional<QString> method_;
  std::optional<ZAvedoPayment> payment_;
  bool uncertain_ = false;
  std::optional<ZAvedoOrderStatus> status_;
  bool successRequested_ = false;
  bool successShown_ = false;
  bool addressCopied_ = false;  // the copy button says so for 2 s
  int copyGeneration_ = 0;
  int polls_ = 0;
  ZAvedoDataPage* page_ = nullptr;
  std::unique_ptr<ActivePolling> polling_;
  Lifetime lifetime_;  // last: ends first
};

// Renew or reset the current plan: finds the plan and period, then shows the purchase page.
class ZAvedoPlanPurchaseSheet : public QWidget {
 public:
  ZAvedoPlanPurchaseSheet(state::Container& container, std::shared_ptr<ZAvedoController> controller, bool trafficReset,
                          bool shopWhenUnavailable = false, bool skipExpiredRenewal = false, QWidget* parent = nullptr);
  QCoro::Task<void> load();
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<ZAvedoPlan>& plan() const { return plan_; }
  const std::optional<QString>& period() const { return period_; }
  QWidget* content() const { return content_; }
  bool trafficReset() const { return reset_; }
  bool shopWhenUnavailable() const { return shopWhenUnavailable_; }

  // The size a form that holds the page gives it (sheets and desktop forms fit their content).
  QSize sizeHint() const override { return QSize(560, 760); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  bool reset_, shopWhenUnavailable_, skipExpired_;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<ZAvedoPlan> plan_;
  std::optional<QString> period_;
  QString currency_;
  QWidget* content_ = nullptr;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
