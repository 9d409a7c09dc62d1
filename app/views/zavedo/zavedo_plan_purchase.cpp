/*
 * Decides whether the current subscription's plan can be bought again, as a renewal or as a
 * traffic reset, and shows the page that fits the answer. The constructor draws once and starts
 * load(), a coroutine that collects plan, price period and currency and stores them when all its
 * checks pass. render() then chooses the content from that stored state: the purchase page, the
 * shop, or a scaffold with a spinner, an error with retry, or a note that the purchase is
 * unavailable. load() renders at its start and again at its end, unless the widget has gone in
 * between.
 */
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {

ZAvedoPlanPurchaseSheet::ZAvedoPlanPurchaseSheet(state::Container& container, std::shared_ptr<ZAvedoController> controller,
                                                 bool trafficReset, bool shopWhenUnavailable, bool skipExpiredRenewal, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(std::move(controller)),
      reset_(trafficReset),
      shopWhenUnavailable_(shopWhenUnavailable),
      skipExpired_(skipExpiredRenewal) {
  setObjectName(QStringLiteral("zavedo-plan-purchase"));
  render();
  (void)Completion<>::from(load());
}

QCoro::Task<void> ZAvedoPlanPurchaseSheet::load() {
  // Taken before the first suspension. The widget may be destroyed while a request runs, so
  // members are touched after a co_await only once this watch has been checked.
  const LifeWatch alive = lifetime_.watch();
  loading_ = true;
  error_.reset();
  render();
  try {
    const std::optional<ZAvedoSubscription> subscription = controller_->subscription();
    // 0 stands for no plan, so a missing subscription, a missing id and an id of 0 or less all end
    // as unavailable without a request.
    const qint64 planId = subscription && subscription->planId ? *subscription->planId : 0;
    bool available = planId > 0;
    // An expired subscription rules out a reset in any case, but a renewal only when skipExpired_
    // is set.
    if (available && (reset_ || skipExpired_) && subscription->statusAt(store::now()) == ZAvedoSubscriptionStatus::expired) available = false;
    std::optional<ZAvedoPlan> plan;
    if (available) {
      try {
        plan = co_await ZAvedoStoreService(controller_).plan(planId);
        if (!plan) available = false;
      } catch (const ZAvedoException& e) {
        // A refusal with the panel's own words (a plan that is gone) is no error.
        if (e.failure() != ZAvedoFailure::response || !e.serverMessage()) throw;
        available = false;
      }
    }
    if (!alive) co_return;
    // An answer about another plan counts as a failed response, so the user gets the error with
    // retry and not the unavailable note.
    if (available && plan->number != planId) throw ZAvedoException(ZAvedoFailure::response);
    if (available && plan->renewOff) available = false;
    // A plan that is off sale can still be renewed here unless the shop is the fallback.
    if (available && shopWhenUnavailable_ && plan->offSale) available = false;
    std::optional<QString> period;
    if (available) {
      for (const auto& [key, amount] : zavedoPurchasePrices(*plan, subscription, store::now())) {
        const bool isReset = key == QLatin1String("reset_price");
        // The first key that fits the mode wins. With reset_price listed first and another period
        // second, a reset takes the first and a renewal skips to the second.
        if (reset_ ? isReset : !isReset) {
          period = key;
          break;
        }
      }
      if (!period) available = false;
    }
    if (available) {
      const std::optional<ZAvedoCommConfig> settings = co_await ZAvedoStoreService(controller_).commConfig();
      if (!alive) co_return;
      currency_ = settings ? settings->currency : QString();
      // Plan and period are stored together after the last suspension, so render() never finds one
      // without the other.
      plan_ = plan;
      period_ = period;
    }
  } catch (...) {
    if (!alive) co_return;
    error_ = zavedoError(AppLocalizations(), std::current_exception());
  }
  if (!alive) co_return;
  loading_ = false;
  render();
}

void ZAvedoPlanPurchaseSheet::render() {
  const AppLocalizations l10n;
  QWidget* next = nullptr;
  if (plan_ && period_) {
    // Content that already bears this name stays, so a repeated render does not replace a purchase
    // in progress.
    if (content_ && content_->objectName() == QLatin1String("zavedo-purchase")) return;
    next = new ZAvedoPurchasePage(container_, *plan_, period_, currency_, controller_, this);
  } else if (shopWhenUnavailable_ && !loading_ && !error_) {
    next = new ZAvedoShopPage(container_, this);
  } else {
    auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 20});
    if (loading_) {
      auto* indicator = new orvia::ActivityIndicator;
      indicator->setFixedSize(28, 28);
      column->add(store::column({indicator}, 0, QMargins(0, 40, 0, 40)), 0);
    } else if (error_) {
      column->add(new ErrorBanner(*error_), 0);
      auto* retry = orvia::makeFilledButton({.label = l10n.retry(), .onPressed = [this] { (void)Completion<>::from(load()); }});
      retry->setObjectName(QStringLiteral("zavedo-plan-purchase-retry"));
      column->add(retry, 0);
    } else {
      auto* text = new ZAvedoText(reset_ ? l10n.zavedoResetUnavailable() : l10n.zavedoRenewUnavailable(), orvia::AppTextStyle::body);
      text->setObjectName(QStringLiteral("zavedo-plan-unavailable"));
      column->add(text, 20);
      state::Container* c = &container_;
      std::shared_ptr<ZAvedoController> controller = controller_;
      ListItem* shop = ListItem::open({.title = l10n.zavedoShop()}, [c](QWidget* parent) -> QWidget* { return new ZAvedoShopPage(*c, parent); });
      shop->setObjectName(QStringLiteral("zavedo-plan-shop"));
      ListItem* support = ListItem::plain({.title = l10n.zavedoSupport()}, [this, c, controller] { store::openSupport(controller, this, *c); });
      support->setObjectName(QStringLiteral("zavedo-plan-support"));
      column->add(settingsGroup({shop, support}), 0);
    }
    next = new Scaffold(ScaffoldConfig{.body = column, .title = reset_ ? l10n.zavedoBuyReset() : l10n.zavedoRenewPlan(), .isLoading = loading_},
                        this);
  }
  // The retry button starts load(), which renders before its first suspension, so this can run
  // inside that button's own press. Deleting the old content at once would destroy the button
  // under its handler.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = next;
  // No layout manages the content: its size is set here and again in resizeEvent().
  content_->setGeometry(rect());
  content_->show();
}

void ZAvedoPlanPurchaseSheet::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

}  // namespace veldra
