// The purchase page (ZAvedoPurchasePage; zavedo_store_views.h).
#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

#include "base/completion.h"
#include "components/form_kit.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/route_focus.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

// The confirm button's gap above it when it closes the list on a narrow window.
constexpr int kConfirmGapInList = 20;

// The value label starts empty and is handed back through `value`, so that sync() can fill it
// whenever the price changes. The caption takes the spare width; the amount does not wrap and
// stays on one line at the right.
QHBoxLayout* amountRow(QVBoxLayout* into, const QString& label, ZAvedoText** value, bool emphasized) {
  auto* row = new QHBoxLayout;
  row->addWidget(new ZAvedoText(label, emphasized ? orvia::AppTextStyle::headline : orvia::AppTextStyle::body, emphasized), 1);
  *value = new ZAvedoText(QString(), emphasized ? orvia::AppTextStyle::title2 : orvia::AppTextStyle::body, emphasized,
                          emphasized ? ZAvedoText::Ink::primary : ZAvedoText::Ink::normal);
  (*value)->setWordWrap(false);
  (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(*value, 0);
  into->addLayout(row);
  return row;
}

// Keeps a button beside a text field centred on the field's box: the error line under the box
// makes the field taller without moving the box.
class FieldBoxCentre : public QObject {
 public:
  // The field is the parent, so this helper goes when the field goes. It listens to the field, its
  // decorator and the button, because a change of size in any of the three can move the box's
  // centre or the button's.
  FieldBoxCentre(orvia::TextField* field, QWidget* button, QBoxLayout* holder)
      : QObject(field), field_(field), button_(button), holder_(holder) {
    field->installEventFilter(this);
    if (QWidget* d = field->decorator()) d->installEventFilter(this);
    button->installEventFilter(this);
  }
  // Returning false lets each event go on to its widget; this filter only watches.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) place();
    return false;
  }
  void place() {
    orvia::InputDecorator* decorator = field_->decorator();
    if (!decorator) return;
    // The box centre is first brought into the field's coordinates, then half the button's height
    // is taken off. With a centre at 28 and a button 40 high the top margin becomes 8; a button
    // taller than twice the centre would give a negative margin, so that stops at 0.
    const double centre = decorator->mapTo(field_, QPoint()).y() + decorator->containerRect().center().y();
    const int top = std::max(0, int(std::lround(centre - button_->sizeHint().height() / 2.0)));
    // The margin is written only when it differs. Setting it invalidates the layout, which can
    // post another LayoutRequest and bring control back to place(), so an unconditional write
    // could keep itself going.
    if (holder_->contentsMargins().top() != top) holder_->setContentsMargins(0, top, 0, 0);
  }

 private:
  orvia::TextField* field_;
  QWidget* button_;
  QBoxLayout* holder_;
};

}  // namespace

ZAvedoPurchasePage::ZAvedoPurchasePage(state::Container& container, ZAvedoPlan plan, std::optional<QString> initialPeriod, QString currency,
                                       std::shared_ptr<ZAvedoController> controller, QWidget* parent)
    : QWidget(parent), container_(container), plan_(std::move(plan)), currency_(std::move(currency)), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("zavedo-purchase"));
  const AppLocalizations l10n;
  const ZAvedoPriceMap& full = plan_.prices;
  // The requested period counts only if the plan has a price for it; otherwise the plan's first
  // price is taken. The check uses the plan's full prices, not availablePrices(), so the chosen
  // period may still be one that cannot be bought now: price() is then empty and sync() shows the
  // unavailable text. A plan without prices leaves `period_` unset, with the same result.
  if (initialPeriod && std::any_of(full.begin(), full.end(), [&](const auto& e) { return e.first == *initialPeriod; })) {
    period_ = initialPeriod;
  } else if (!full.empty()) {
    period_ = full.front().first;
  }

  // The body is made without a parent here; sync() puts it into a holder and gives that to the
  // scaffold.
  body_ = new QWidget;
  auto* outer = new QVBoxLayout(body_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  list_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 12, .sides = 16});
  list_->setObjectName(QStringLiteral("zavedo-purchase-list"));
  outer->addWidget(list_, 1);

  blockingHolder_ = new QWidget;
  auto* blockingLayout = new QVBoxLayout(blockingHolder_);
  blockingLayout->setContentsMargins(0, 0, 0, 0);
  blockingBanner_ = new ErrorBanner;
  blockingLayout->addWidget(blockingBanner_);
  resolveButton_ = orvia::makeTextButton({.label = l10n.zavedoOrders()});
  resolveButton_->setObjectName(QStringLiteral("zavedo-resolve-order"));
  blockingBanner_->setAction(resolveButton_);
  list_->add(blockingHolder_, 0);
  errorBanner_ = new ErrorBanner;
  errorBanner_->setObjectName(QStringLiteral("zavedo-purchase-error"));
  list_->add(errorBanner_, 0);
  auto* periodHeading = new ZAvedoText(l10n.zavedoBillingPeriod(), orvia::AppTextStyle::headline, true);
  periodHeading->setObjectName(QStringLiteral("zavedo-billing-period"));
  list_->add(periodHeading, 12);
  periodHolder_ = new QWidget;
  new QVBoxLayout(periodHolder_);
  periodHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  list_->add(periodHolder_, 16);
  unavailable_ = new ZAvedoText(l10n.zavedoResetUnavailable(), orvia::AppTextStyle::body, false, ZAvedoText::Ink::secondary);
  unavailable_->setObjectName(QStringLiteral("zavedo-reset-unavailable"));
  list_->add(unavailable_, 0);

  priceBox_ = new QWidget;
  auto* priceLayout = new QVBoxLayout(priceBox_);
  priceLayout->setContentsMargins(0, 0, 0, 0);
  priceLayout->setSpacing(orvia::space::sm);
  auto* couponRow = new QHBoxLayout;
  couponRow->setSpacing(orvia::space::sm);
  orvia::InputDecoration decoration;
  decoration.hintText = l10n.zavedoCouponHint();
  // The field's callbacks hold a QPointer rather than a bare `this`, so a call that comes after
  // the page is gone does nothing.
  QPointer<ZAvedoPurchasePage> self = this;
  coupon_ = new orvia::TextField(orvia::TextFieldConfig{.decoration = decoration,
                                                        .autocorrect = false,
                                                        .inputHints = Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText,
                                                        .onChanged = [self](const QString& t) {
                                                          if (self) self->setCouponText(t);
                                                        },
                                                        .onSubmitted = [self](const QString&) {
                                                          if (self) (void)Completion<>::from(self->verifyCoupon());
                                                        }});
  coupon_->setObjectName(QStringLiteral("zavedo-coupon"));
  couponRow->addWidget(coupon_, 1);
  verify_ = orvia::makeTextButton({.label = l10n.zavedoVerify()});
  verify_->setObjectName(QStringLiteral("zavedo-verify-coupon"));
  auto* verifyColumn = new QVBoxLayout;
  verifyColumn->setContentsMargins(0, 0, 0, 0);
  verifyColumn->addWidget(verify_);
  // The stretch keeps the button at the top of its column, so the column's top margin alone, set
  // by FieldBoxCentre, decides how high the button stands.
  verifyColumn->addStretch(1);
  couponRow->addLayout(verifyColumn);
  new FieldBoxCentre(coupon_, verify_, verifyColumn);
  priceLayout->addLayout(couponRow);
  couponNote_ = new ZAvedoText(QString(), orvia::AppTextStyle::footnote);
  couponNote_->setObjectName(QStringLiteral("zavedo-coupon-note"));
  priceLayout->addWidget(couponNote_);
  auto* amounts = new QWidget;
  auto* amountsLayout = new QVBoxLayout(amounts);
  amountsLayout->setContentsMargins(0, 0, 0, 0);
  amountsLayout->setSpacing(orvia::space::sm);
  amountRow(amountsLayout, l10n.zavedoOriginalPrice(), &priceValue_, false);
  amountRow(amountsLayout, l10n.zavedoDiscount(), &discountValue_, false);
  amountsLayout->addWidget(new orvia::Divider(8));
  amountRow(amountsLayout, l10n.zavedoTotal(), &totalValue_, true);
  priceValue_->setObjectName(QStringLiteral("zavedo-price"));
  discountValue_->setObjectName(QStringLiteral("zavedo-discount"));
  totalValue_->setObjectName(QStringLiteral("zavedo-total"));
  auto* card = new orvia::Card(orvia::CardConfig{.padding = QMarginsF(16, 14, 16, 14), .childFills = true}, amounts);
  priceLayout->addSpacing(orvia::space::xs);
  priceLayout->addWidget(card);
  list_->add(priceBox_, 16);

  ordersButton_ = orvia::makeTextButton({.label = l10n.zavedoOrders(), .onPressed = [this] {
                                           state::Container* c = &container_;
                                           orvia::showExtend(this, [c](QWidget* parent) -> QWidget* { return new ZAvedoOrdersPage(*c, parent); });
                                         }});
  ordersButton_->setObjectName(QStringLiteral("zavedo-purchase-orders"));
  list_->add(ordersButton_, 0);

  confirmHolder_ = new QWidget;
  auto* confirmLayout = new QVBoxLayout(confirmHolder_);
  confirmLayout->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, orvia::space::lg);
  confirm_ = orvia::makeFilledButton({.label = l10n.zavedoConfirmOrder()});
  confirm_->setObjectName(QStringLiteral("zavedo-confirm-order"));
  confirm_->setMinimumHeight(48);
  confirmLayout->addWidget(confirm_);
  // This comes after `list_`, `body_` and `confirmHolder_` are built, since placeConfirm() uses
  // all three, and after `period_` is chosen, since it also asks for price().
  placeConfirm(orvia::isMobileView(parent ? parent : this));
  widthClass_ = orvia::Scope<orvia::ViewFacts>::watch(
      this, [this](const orvia::ViewFacts* facts, orvia::AspectMask) { placeConfirm(facts && facts->isMobile); }, orvia::kViewIsMobile);

  const QString& name = plan_.name;
  scaffold_ = new Scaffold(ScaffoldConfig{.title = l10n.zavedoBuy() + QStringLiteral(" · ") + name}, this);
  if (controller_) {
    // The controller's notice is queued rather than answered at once, so sync() rebuilds widgets
    // in a later turn of the event loop and not in the middle of the controller's own call. The
    // page can go in between, hence the check of `alive` when the queued call runs.
    listening_ = controller_->listen([this, alive = lifetime_.watch()] {
      QMetaObject::invokeMethod(
          this,
          [this, alive] {
            if (alive) sync();
          },
          Qt::QueuedConnection);
    });
  }
  // The first sync() fills the widgets, which have had no prices, labels or actions that depend on
  // state until now.
  sync();
}

// Listening ends before any member or child widget is destroyed, so the controller cannot call
// into a page that is half gone.
ZAvedoPurchasePage::~ZAvedoPurchasePage() { listening_.reset(); }

void ZAvedoPurchasePage::resizeEvent(QResizeEvent*) {
  // Once an order is shown it covers the whole page and has to follow its size by hand, as no
  // layout holds it; the same goes for the scaffold.
  if (order_) order_->setGeometry(rect());
  scaffold_->setGeometry(rect());
  placeConfirm(orvia::isMobileView(this));
}

void ZAvedoPurchasePage::placeConfirm(bool mobile) {
  // Resizes and view changes both call this, so an unchanged placement returns before any layout
  // is touched.
  if (confirmInList_ == mobile) return;
  auto* listLayout = static_cast<QVBoxLayout*>(list_->column()->layout());
  auto* outer = static_cast<QVBoxLayout*>(body_->layout());
  // The holder is taken out of both layouts without asking which one has it; removing a widget
  // that a layout does not hold has no effect.
  listLayout->removeWidget(confirmHolder_);
  outer->removeWidget(confirmHolder_);
  if (mobile) {
    // At the end of the list, below the rest; the list's sides already inset it.
    confirmHolder_->layout()->setContentsMargins(0, kConfirmGapInList, 0, 0);
    list_->add(confirmHolder_, 0);
  } else {
    confirmHolder_->layout()->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg,
                                                 orvia::space::lg);
    outer->addWidget(confirmHolder_);
  }
  confirmInList_ = mobile;
  // Moving to another parent can change whether a widget is shown, so visibility is set again by
  // the rule sync() uses: the button stands only when there is a price.
  confirmHolder_->setVisible(price().has_value());
}

// The prices are worked out anew on each call from the current subscription and the current time,
// so a period can appear or drop out while the page is open. Without a controller the plan is
// judged as if there were no subscription.
ZAvedoPriceMap ZAvedoPurchasePage::availablePrices() const {
  return zavedoPurchasePrices(plan_, controller_ ? controller_->subscription() : std::nullopt, store::now());
}

// Empty when no period is chosen or when the chosen one is not on offer at this moment. Callers
// take an empty result as "nothing to buy": the price box and the confirm button are hidden and
// coupons cannot be verified.
std::optional<qint64> ZAvedoPurchasePage::price() const {
  if (!period_) return std::nullopt;
  for (const auto& [key, amount] : availablePrices()) {
    if (key == *period_) return amount;
  }
  return std::nullopt;
}

// Whether the coupon field stands in the way of an order. An empty or blank field does not; a
// typed code does until that same code is verified. Both sides are compared trimmed, so " ABC "
// counts as ready once "ABC" is verified.
bool ZAvedoPurchasePage::couponReady() const {
  const QString code = couponText_.trimmed();
  return code.isEmpty() || (verified_ && *verified_ == code);
}

void ZAvedoPurchasePage::rebuildPeriods() {
  const AppLocalizations l10n;
  const ZAvedoPriceMap prices = availablePrices();
  std::vector<QWidget*> tiles;
  for (const auto& [key, amount] : prices) {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(orvia::space::sm);
    auto* top = new QHBoxLayout;
    const bool selected = period_ && *period_ == key;
    // The selected tile takes the card's selected fill; its texts and check stand on it.
    top->addWidget(new ZAvedoText(zavedoPeriod(l10n, key), orvia::AppTextStyle::subheadline, false,
                                  selected ? ZAvedoText::Ink::onPrimary : ZAvedoText::Ink::secondary),
                   1);
    // Every tile keeps the check's room, so choosing a period moves nothing.
    auto* check = new orvia::SelectionCheck;
    // By default a hidden widget gives up its space in a layout; this policy makes it keep it.
    QSizePolicy keep = check->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    check->setSizePolicy(keep);
    if (!selected) check->hide();
    top->addWidget(check, 0, Qt::AlignTop);
    v->addLayout(top);
    auto* money = new ZAvedoText(zavedoPlanMoney(l10n, Json(amount), currency_), orvia::AppTextStyle::title3, true,
                                 selected ? ZAvedoText::Ink::onPrimary : ZAvedoText::Ink::normal);
    v->addWidget(money);
    std::function<void()> tap;
    // While an order is running or its outcome is uncertain the tiles get an empty action, so the
    // period cannot change under a request that already uses it.
    if (!busy_ && !uncertain_) {
      tap = [this, k = key] { selectPeriod(k); };
    }
    auto* tile = new orvia::Card(orvia::CardConfig{.selected = selected,
                                                   .highlightsSelection = true,
                                                   .onPressed = tap,
                                                   .padding = QMarginsF(14, 12, 14, 12), .childFills = true},
                                 content);
    tile->setObjectName(QStringLiteral("zavedo-period-") + key);
    // The keyboard on a period stays on it as the tiles are built again for the choice.
    orvia::setFocusId(tile, QStringLiteral("purchase/period/") + key);
    tiles.push_back(tile);
  }
  QLayout* layout = periodHolder_->layout();
  std::vector<QWidget*> old;
  // takeAt() hands over the layout item but leaves the widget alive, so the item is deleted here
  // and the old widgets are kept aside until the new grid is up.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) old.push_back(w);
    delete item;
  }
  // The new tiles stand before the old ones go, so the keyboard moves straight to its period.
  auto* grid = new TileGrid(std::move(tiles));
  layout->addWidget(grid);
  grid->show();
  for (QWidget* w : old) {
    w->hide();
    // Deletion waits for the event loop because this rebuild can start from a tap on one of these
    // very tiles, by way of selectPeriod() and sync(); deleting it at once would destroy a widget
    // whose handler is still running.
    w->deleteLater();
  }
}

// The one place where state reaches the widgets: the other methods change the fields and then call
// this. It can be called at any time and as often as needed. Once an order page is up the form is
// hidden, so there is nothing left to refresh.
void ZAvedoPurchasePage::sync() {
  if (order_) return;
  const AppLocalizations l10n;
  // The tiles are built again only when what they show changes (not for every key typed).
  const auto tiles = std::make_tuple(availablePrices(), period_, busy_ || uncertain_);
  if (tiles != shownTiles_) {
    rebuildPeriods();
    shownTiles_ = tiles;
  }

  // Blocking orders.
  blockingHolder_->setVisible(!blocking_.empty());
  if (!blocking_.empty()) {
    // A single pending order can be cancelled from the banner; anything else leads to the orders.
    // One pending order gives the unpaid text and the cancel action, two processing orders give
    // the processing text, and one of each gives the general text.
    const bool singleUnpaid = blocking_.size() == 1 && blocking_.front().status == ZAvedoOrderStatus::pending;
    const bool allProcessing =
        std::all_of(blocking_.begin(), blocking_.end(), [](const ZAvedoOrder& o) { return o.status == ZAvedoOrderStatus::processing; });
    blockingBanner_->setMessage(singleUnpaid ? l10n.zavedoUnpaidOrderExists()
                                : allProcessing ? l10n.zavedoProcessingOrderExists()
                                                : l10n.zavedoOpenOrdersExist());
    std::function<void()> act;
    // During other work the button keeps its label but gets an empty action, so a second operation
    // cannot start from it.
    if (!busy_) {
      if (singleUnpaid) {
        act = [this] { (void)Completion<>::from(cancelBlockingOrder()); };
      } else {
        act = [this] { (void)Completion<>::from(viewBlockingOrders()); };
      }
    }
    resolveButton_->setLabelConfig({.label = singleUnpaid ? l10n.zavedoCancelThisOrder() : l10n.zavedoOrders(), .onPressed = act});
  } else {
    blockingBanner_->setMessage(std::nullopt);
  }
  errorBanner_->setMessage(error_);

  const std::optional<qint64> p = price();
  // The unavailable text gives way to an error, so the two are not shown together.
  unavailable_->setVisible(!p && !error_);
  priceBox_->setVisible(p.has_value());
  // The discount is kept as a positive amount, subtracted here and shown negated below: a price of
  // 1000 with a discount of 200 shows 1000, -200 and 800.
  const std::optional<qint64> total = p ? std::optional<qint64>(*p - discount_) : std::nullopt;
  if (p) {
    priceValue_->setText(zavedoPlanMoney(l10n, Json(*p), currency_));
    discountValue_->setText(zavedoPlanMoney(l10n, Json(-discount_), currency_));
    totalValue_->setText(zavedoPlanMoney(l10n, Json(*total), currency_));
  }
  // The field is touched only when what it shows changes: a new decoration or enabled state
  // while the user types would take the keyboard focus away after every key.
  const bool fieldEnabled = !busy_ && !uncertain_;
  if (coupon_->isEnabledField() != fieldEnabled) coupon_->setEnabledField(fieldEnabled);
  // `couponDecorated_` makes the first pass set the decoration even though there is no error yet
  // to differ from, so the field also gets its limit on error lines.
  if (shownCouponError_ != couponError_ || !couponDecorated_) {
    orvia::InputDecoration decoration;
    decoration.hintText = l10n.zavedoCouponHint();
    if (couponError_) decoration.errorText = *couponError_;
    decoration.errorMaxLines = 3;
    coupon_->setDecoration(decoration);
    shownCouponError_ = couponError_;
    couponDecorated_ = true;
  }
  std::function<void()> verify;
  if (!busy_ && !uncertain_ && !verifying_ && !couponText_.trimmed().isEmpty()) verify = [this] { (void)Completion<>::from(verifyCoupon()); };
  verify_->setLabelConfig({.label = verifying_ ? l10n.zavedoVerifying() : l10n.zavedoVerify(), .onPressed = verify});
  // A verified code shows as valid, a typed but unverified one asks for verification, and an empty
  // field shows no note.
  if (verified_) {
    couponNote_->setText(l10n.zavedoCouponValid());
    couponNote_->setInk(ZAvedoText::Ink::primary);
    couponNote_->show();
  } else if (!couponReady()) {
    couponNote_->setText(l10n.zavedoCouponVerifyFirst());
    couponNote_->setInk(ZAvedoText::Ink::secondary);
    couponNote_->show();
  } else {
    couponNote_->hide();
  }
  ordersButton_->setVisible(uncertain_);
  confirmHolder_->setVisible(total.has_value());
  std::function<void()> confirm;
  // These are the conditions purchase() checks again at its start. Without an action the button
  // cannot begin an order, for instance while a typed coupon is still unverified.
  if (total && !busy_ && !uncertain_ && !verifying_ && couponReady()) confirm = [this] { (void)Completion<>::from(purchase()); };
  confirm_->setLabelConfig(
      {.label = l10n.zavedoConfirmOrder() + QStringLiteral("  ") + (total ? zavedoPlanMoney(l10n, Json(*total), currency_) : QString()),
       .onPressed = confirm});
  const QString& name = plan_.name;
  // The scaffold is built again only when its loading bar changes: a rebuild re-parents the
  // body, which would take the keyboard focus from the coupon field while the user types.
  const bool loading = busy_ && !dialog_;
  if (shownLoading_ == loading) return;
  shownLoading_ = loading;
  // A fresh holder each time: the scaffold drops the body it had, and ours lives on in the new one.
  auto* holder = new QWidget;
  auto* holding = new QVBoxLayout(holder);
  holding->setContentsMargins(0, 0, 0, 0);
  // Adding the body to the new holder takes it out of the old one. This must come before
  // setConfig(), or the body would go with the holder the scaffold drops.
  holding->addWidget(body_);
  scaffold_->setConfig(ScaffoldConfig{.body = holder, .title = l10n.zavedoBuy() + QStringLiteral(" · ") + name, .isLoading = loading});
}

// The coupon is cleared with the change because its discount was fetched for the former period and
// price; keeping it would show a total that does not belong to the new choice.
void ZAvedoPurchasePage::selectPeriod(const QString& key) {
  if (busy_ || uncertain_ || (period_ && *period_ == key)) return;
  const ZAvedoPriceMap prices = availablePrices();
  if (std::none_of(prices.begin(), prices.end(), [&](const auto& e) { return e.first == key; })) return;
  period_ = key;
  error_.reset();
  clearCoupon();
  sync();
}

void ZAvedoPurchasePage::setCouponText(const QString& text) {
  if (text == couponText_) return;
  // The text is stored before the field is written, so if setText() reports the same text back
  // through the callback, the comparison above ends that second call.
  couponText_ = text;
  if (coupon_->text() != text) coupon_->setText(text);
  clearCoupon();
  sync();
}

void ZAvedoPurchasePage::clearCoupon() {
  // A new generation makes any verification still under way stale: when its answer arrives,
  // verifyCoupon() sees the other number and drops it.
  ++couponGeneration_;
  verified_.reset();
  couponError_.reset();
  verifying_ = false;
  discount_ = 0;
}

// Asks the service for the discount of the typed code on the current plan, period and price. The
// fields are read again after the wait only if the page is alive and the generation is unchanged.
// If generation 3 is waiting and the user types, clearCoupon() makes it 4 and the answer for 3 is
// ignored.
QCoro::Task<void> ZAvedoPurchasePage::verifyCoupon() {
  const QString code = couponText_.trimmed();
  const std::optional<qint64> p = price();
  if (busy_ || uncertain_ || verifying_ || code.isEmpty() || !p) co_return;
  const LifeWatch alive = lifetime_.watch();
  const int generation = ++couponGeneration_;
  verifying_ = true;
  couponError_.reset();
  verified_.reset();
  discount_ = 0;
  sync();
  try {
    // Reading `*period_` is sound here because price() returned an amount above, which it does
    // only when a period is set.
    const qint64 discount = co_await ZAvedoStoreService(controller_).couponDiscount(code, plan_.id, *period_, *p);
    if (alive && generation == couponGeneration_) {
      verified_ = code;
      discount_ = discount;
    }
  } catch (...) {
    if (alive && generation == couponGeneration_) couponError_ = zavedoError(AppLocalizations(), std::current_exception());
  }
  // A stale run leaves `verifying_` alone: clearCoupon() has already reset it, and by now it may
  // belong to a newer verification.
  if (!alive || generation != couponGeneration_) co_return;
  verifying_ = false;
  sync();
}

// Throws when the reset is not on offer for this subscription now, so the callers in purchase()
// stop before an order is placed and show the reason as an ordinary error.
void ZAvedoPurchasePage::checkTrafficResetAvailable(const std::optional<ZAvedoSubscription>& subscription) const {
  const ZAvedoPriceMap prices = zavedoPurchasePrices(plan_, subscription, store::now());
  if (std::none_of(prices.begin(), prices.end(), [](const auto& e) { return e.first == QLatin1String("reset_price"); })) {
    throw ZAvedoException(ZAvedoFailure::response, AppLocalizations().zavedoResetUnavailable());
  }
}

// Places the order in steps: get the subscription, ask before a traffic reset or a change of plan,
// then order. `busy_` is held from start to end so that no other action begins. After each wait
// `alive` is checked before a member is touched, since the page may have been closed meanwhile.
QCoro::Task<void> ZAvedoPurchasePage::purchase() {
  if (busy_ || uncertain_ || verifying_ || !couponReady() || !period_) co_return;
  const LifeWatch alive = lifetime_.watch();
  // The focus is let go before sync() disables the coupon field; showOrder() later relies on the
  // keyboard being on none of the form's controls.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  busy_ = true;
  error_.reset();
  blocking_.clear();
  sync();
  // Tells a failure of the order request itself from one that came earlier, such as fetching the
  // subscription. Only the former can mean that the panel refused the order.
  bool ordering = false;
  std::exception_ptr failure;
  try {
    std::optional<ZAvedoSubscription> subscription = controller_->subscription();
    if (!subscription) {
      ZAvedoSubscription fetched = co_await ZAvedoStoreService(controller_).subscription();
      if (!alive) co_return;
      subscription = std::move(fetched);
    }
    const bool reset = *period_ == QLatin1String("reset_price");
    if (reset) checkTrafficResetAvailable(subscription);
    // An existing plan counts only with a number of at least 1. With plan 3 held and plan 5 chosen
    // the user is asked about the change; with plan 5 held, or none, the order goes on without
    // that question.
    const bool change = subscription && subscription->planId && *subscription->planId >= 1 &&
                        *subscription->planId != plan_.number;
    bool go = true;
    if (reset || change) {
      const AppLocalizations l10n;
      dialog_ = true;
      sync();
      const std::optional<bool> answer = co_await store::ask(reset ? l10n.zavedoResetTrafficWarning() : l10n.zavedoChangePlanConfirm(),
                                                             reset ? l10n.zavedoResetTraffic() : l10n.zavedoChangePlan(), this);
      if (!alive) co_return;
      // The answer is empty when none was given, and only an explicit yes goes on.
      go = answer == true;
      // The question may have stood for a long time, so the reset is checked again with the
      // current time and the controller's newest subscription, or the earlier one if the
      // controller has none.
      if (go && reset) checkTrafficResetAvailable(controller_->subscription() ? controller_->subscription() : subscription);
      dialog_ = false;
    }
    if (go) {
      ordering = true;
      QString tradeNo = co_await ZAvedoStoreService(controller_).placeOrder(plan_.id, *period_, verified_);
      if (!alive) co_return;
      tradeNo_ = std::move(tradeNo);
    }
  } catch (...) {
    // The exception is kept and handled below because C++ does not allow co_await inside a catch
    // block, and the handling has to load the open orders.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    error_ = zavedoError(AppLocalizations(), failure);
    bool refused = false;
    try {
      std::rethrow_exception(failure);
    } catch (const ZAvedoException& e) {
      // An uncertain outcome means the order may exist, so ordering again could make a second one.
      // The flag disables the tiles, the coupon field and the confirm button, and sync() offers
      // the orders button instead. Nothing here resets it.
      if (e.failure() == ZAvedoFailure::uncertain) uncertain_ = true;
      refused = ordering && e.failure() == ZAvedoFailure::response;
    } catch (...) {
    }
    if (refused) {
      // The panel refused the order: open orders of the account stand in the refusal's place.
      bool blockingLoaded = false;
      try {
        co_await loadBlockingOrders();
        blockingLoaded = true;
      } catch (...) {
      }
      if (!alive) co_return;
      // The refusal is replaced only if open orders were found. If loading failed or found none,
      // the original error stays, so the user still sees why there is no order.
      if (blockingLoaded && !blocking_.empty()) error_.reset();
    }
  }
  if (!alive) co_return;
  busy_ = false;
  dialog_ = false;
  // Set only when the order was placed. After a declined question or an error the form comes back
  // through sync().
  if (tradeNo_) {
    showOrder();
    co_return;
  }
  sync();
}

void ZAvedoPurchasePage::showOrder() {
  // From here on sync() returns at its first line, so later notices from the controller leave the
  // hidden form alone.
  order_ = new ZAvedoOrderPage(container_, *tradeNo_, currency_, false, this);
  order_->setGeometry(rect());
  order_->show();
  scaffold_->hide();
  // The order takes the purchase form's place: the keyboard, left on none of the form while it
  // ordered, goes into the order (its first control once loaded), not to the window's first stop.
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused == this || isAncestorOf(focused)) orvia::focusRouteEntry(order_);
}

// Reloads the account's open orders into `blocking_`; callers call sync() afterwards to show them.
// Failures are thrown to the caller, and the former list then stays as it was.
QCoro::Task<void> ZAvedoPurchasePage::loadBlockingOrders() {
  const LifeWatch alive = lifetime_.watch();
  const std::vector<std::optional<ZAvedoOrder>> orders = co_await ZAvedoStoreService(controller_).orders();
  // One unreadable entry rejects the whole list, since that entry might itself be an open order
  // and would otherwise be left out unnoticed.
  if (std::find(orders.begin(), orders.end(), std::nullopt) != orders.end()) throw ZAvedoException(ZAvedoFailure::response);
  std::vector<ZAvedoOrder> kept;
  for (const std::optional<ZAvedoOrder>& o : orders) {
    if (!zavedoOpenStatus(o->status)) continue;
    // An open order is acted on by its trade number, in cancelling it and in opening it, so one
    // without a proper number cannot be kept.
    if (!o->tradeNoIsText) throw ZAvedoException(ZAvedoFailure::response);
    kept.push_back(*o);
  }
  if (alive) blocking_ = std::move(kept);
}

// Cancels the single pending order after asking. The condition at the top repeats the one sync()
// uses to offer the action, as the list may have changed since the button was set up.
QCoro::Task<void> ZAvedoPurchasePage::cancelBlockingOrder() {
  if (busy_ || !(blocking_.size() == 1 && blocking_.front().status == ZAvedoOrderStatus::pending)) co_return;
  const LifeWatch alive = lifetime_.watch();
  // Copied before the first wait, because `blocking_` can be replaced while this coroutine is
  // suspended.
  const QString tradeNo = blocking_.front().tradeNo;
  busy_ = true;
  dialog_ = true;
  error_.reset();
  sync();
  try {
    const AppLocalizations l10n;
    const std::optional<bool> answer =
        co_await store::ask(l10n.zavedoCancelOrderConfirm() + QLatin1Char('\n') + tradeNo, l10n.zavedoCancelThisOrder(), this);
    if (!alive) co_return;
    if (answer == true) {
      // The question is over and requests follow, so this sync() brings the loading bar back.
      dialog_ = false;
      sync();
      const ZAvedoStoreService service(controller_);
      const ZAvedoOrder detail = co_await service.orderDetail(tradeNo);
      if (!alive) co_return;
      if (!detail.tradeNoIsText || detail.tradeNo != tradeNo) throw ZAvedoException(ZAvedoFailure::response);
      // The list may be old, so the order's state is fetched anew. If it has been paid or closed
      // in the meantime nothing is cancelled and only the list is reloaded.
      if (detail.status != ZAvedoOrderStatus::pending) {
        co_await loadBlockingOrders();
      } else {
        const bool cancelled = co_await service.cancelOrder(tradeNo);
        if (!alive) co_return;
        if (!cancelled) throw ZAvedoException(ZAvedoFailure::response);
        co_await loadBlockingOrders();
      }
    }
  } catch (...) {
    if (alive) error_ = zavedoError(AppLocalizations(), std::current_exception());
  }
  if (!alive) co_return;
  busy_ = false;
  dialog_ = false;
  sync();
}

QCoro::Task<void> ZAvedoPurchasePage::viewBlockingOrders() {
  if (busy_ || blocking_.empty()) co_return;
  const LifeWatch alive = lifetime_.watch();
  // The builders capture the container pointer and copies of the strings rather than the page, so
  // they do not depend on its members.
  state::Container* c = &container_;
  if (blocking_.size() == 1) {
    const QString tradeNo = blocking_.front().tradeNo;
    const QString currency = currency_;
    co_await orvia::showExtend(this, [c, tradeNo, currency](QWidget* parent) -> QWidget* {
      return new ZAvedoOrderPage(*c, tradeNo, currency, true, parent);
    });
  } else {
    co_await orvia::showExtend(this, [c](QWidget* parent) -> QWidget* { return new ZAvedoOrdersPage(*c, parent); });
  }
  // The orders may have changed while the other page was open, so they are loaded again, unless
  // this page is gone or has begun other work, which then owns `busy_`.
  if (!alive || busy_) co_return;
  busy_ = true;
  error_.reset();
  sync();
  try {
    co_await loadBlockingOrders();
  } catch (...) {
    if (alive) error_ = zavedoError(AppLocalizations(), std::current_exception());
  }
  if (!alive) co_return;
  busy_ = false;
  sync();
}

}  // namespace veldra
