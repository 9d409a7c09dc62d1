// The orders page (ZAvedoOrdersPage; zavedo_store_pages.h).
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "components/list_item.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "l10n/app_localizations.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"

namespace veldra {

namespace {

// One page's share of the orders. hasNext is worked out by the loader, because the paging callback
// sees nothing but this value.
struct OrdersData {
  QString currency;
  bool hasNext = false;
  std::vector<ZAvedoOrder> orders;
};

}  // namespace

ZAvedoOrdersPage::ZAvedoOrdersPage(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-orders"));
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoOrders(); };
  config.paged = true;
  config.loader = [this](std::shared_ptr<ZAvedoController> c, int page) -> QCoro::Task<std::any> {
    QPointer<ZAvedoOrdersPage> self = this;
    // The coroutine works on its own copies, since this page may be destroyed while it waits;
    // after a wait, members are reached only through `self`.
    std::optional<std::vector<std::optional<ZAvedoOrder>>> orders = orders_;
    QString currency = currency_;
    // The service hands over all orders at once. The first load keeps them and later pages are cut
    // from that copy without a request. Both answers are stored together, so if the second request
    // fails nothing is kept and the next load asks again.
    if (!orders) {
      const ZAvedoStoreService service(c);
      orders = co_await service.orders();
      const std::optional<ZAvedoCommConfig> settings = co_await service.commConfig();
      currency = settings ? settings->currency : QString();
      if (self) {
        self->orders_ = orders;
        self->currency_ = currency;
      }
    }
    OrdersData data;
    data.currency = currency;
    const int count = int(orders->size());
    // Pages count from 1. With 23 orders, page 2 takes places 10 to 19 and has a next page, as 20
    // is below 23; page 3 takes 20 to 22 and is the last.
    for (int i = (page - 1) * 10; i < std::min(count, page * 10); ++i) {
      // An entry that is no order fails only the page that shows it.
      const std::optional<ZAvedoOrder>& o = (*orders)[std::size_t(i)];
      if (!o) throw ZAvedoException(ZAvedoFailure::response);
      data.orders.push_back(*o);
    }
    data.hasNext = page * 10 < count;
    co_return std::any(std::move(data));
  };
  config.hasNext = [](const std::any& data) -> std::optional<bool> { return std::any_cast<const OrdersData&>(data).hasNext; };
  // The row builders run later, when a row is opened, so they hold this pointer and copies of the
  // strings instead of references into the render's data. The container must outlive them.
  state::Container* c = &container;
  config.items = [c](ZAvedoDataPage&, const std::any& any) {
    const AppLocalizations l10n;
    const OrdersData& data = std::any_cast<const OrdersData&>(any);
    std::vector<QWidget*> items;
    if (data.orders.empty()) items.push_back(store::centredText(l10n.noData()));
    std::vector<QWidget*> rows;
    for (const ZAvedoOrder& o : data.orders) {
      const QString tradeNo = o.tradeNo;
      // An order without a plan name is listed under its trade number.
      const QString name = o.planName.value_or(tradeNo);
      const QString period = o.period.trimmed();
      QString title = name;
      if (!period.isEmpty()) title += QStringLiteral(" · ") + zavedoPeriod(l10n, period);
      const QString currency = data.currency;
      ListItem* row = ListItem::open(
          {.title = title, .leadingGlyph = period == QLatin1String("reset_price") ? store::resetGlyph() : store::calendarGlyph()},
          [c, tradeNo, currency](QWidget* parent) -> QWidget* { return new ZAvedoOrderPage(*c, tradeNo, currency, true, parent); });
      // Two lines: the amount, then the status in its colour and the creation time.
      auto* subtitle = new QWidget;
      auto* lines = new QVBoxLayout(subtitle);
      lines->setContentsMargins(0, 0, 0, 0);
      lines->setSpacing(0);
      // A missing total is shown as zero.
      auto* amount = new QLabel(zavedoMoney(Json(o.total.value_or(0)), data.currency));
      // Keeps QLabel from reading markup in the currency text, which comes from the panel.
      amount->setTextFormat(Qt::PlainText);
      lines->addWidget(amount);
      lines->addWidget(store::orderStatusLine(o.status, zavedoOrderTime(o.createdAt)));
      row->row()->setSubtitle(subtitle);
      row->setObjectName(QStringLiteral("zavedo-order-row-") + tradeNo);
      rows.push_back(row);
    }
    QWidget* group = settingsGroup(rows);
    group->setObjectName(QStringLiteral("zavedo-orders-list"));
    items.push_back(group);
    return items;
  };
  page_ = new ZAvedoDataPage(container, std::move(config), this);
}

// The data page is in no layout, so it is stretched over the whole widget here.
void ZAvedoOrdersPage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

}  // namespace veldra
