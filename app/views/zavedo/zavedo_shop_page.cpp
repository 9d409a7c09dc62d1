/*
 * Shows the panel's plans as cards of which one is selected, above a footer that names the
 * selected plan and opens its purchase form. ZAvedoShopPage does this by filling the configuration
 * of a ZAvedoDataPage: the loader fetches plans and settings into a ShopData, lazyItems makes
 * cards from it and footer makes the buy bar. Cards and footer both ask selectedOf for the
 * selection, so they agree on it. A tap on a card stores the plan's id in selected_ and asks the
 * page to render again.
 */
#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_controller.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

// The cards and the footer share this limit, so their edges line up in a wide window.
constexpr int kShopWidth = 560;

// What the loader hands to the page inside a std::any. The casts in lazyItems and footer have to
// name exactly this type, or they throw.
struct ShopData {
  QString currency;
  // Shared with the lazily built cards of the render that shows them.
  std::shared_ptr<const std::vector<Json>> plans;
};

// The round mark at a plan card's start.
class SelectionMark : public QWidget {
 public:
  SelectionMark(bool selected, QWidget* parent = nullptr) : QWidget(parent), selected_(selected), theme_(this, [this] { update(); }) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = theme->colorScheme();
    p.setPen(QPen(selected_ ? s.primary.toQColor() : s.outline.toQColor(), 1.5));
    // The pen is 1.5 wide and centred on the outline, so an inset of 0.75 keeps the ring inside
    // the widget: 0.75 + 16.5 + 0.75 = 18. The dot below is centred the same way: 4.5 + 9 + 4.5 =
    // 18.
    p.drawEllipse(QRectF(0.75, 0.75, 16.5, 16.5));
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.primary.toQColor());
      p.drawEllipse(QRectF(4.5, 4.5, 9, 9));
    }
  }

 private:
  bool selected_;
  orvia::WidgetThemeContext theme_;
};

// The 2-unit bar along a selected card's leading edge.
class SelectedBar : public QWidget {
 public:
  explicit SelectedBar(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    // The bar lies over the card, so it lets presses through to it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.fillRect(rect(), theme->colorScheme().primary.toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// A card whose selection is fixed when it is made. A new choice is shown by building new cards,
// which is why there is no setter and why the bar exists only on a selected card.
class PlanCard : public orvia::Card {
 public:
  PlanCard(orvia::CardConfig config, QWidget* content, bool selected)
      : orvia::Card(std::move(config), content), selected_(selected) {
    if (selected) bar_ = new SelectedBar(this);
  }

  // The cards are one set of exclusive choices: assistive tools read radio buttons, the
  // selected plan checked; a card that takes no tap reads disabled.
  orvia::AccessibleNode accessibleNode() const override {
    orvia::AccessibleNode node = orvia::Card::accessibleNode();
    node.role = QAccessible::RadioButton;
    node.checkable = true;
    node.checked = selected_;
    return node;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    orvia::Card::resizeEvent(event);
    if (bar_) {
      // The bar stops 24 units short of the top and the bottom: a card 132 high gets a bar of 84.
      // At 48 or less the height is held at 0 instead of going negative.
      bar_->setGeometry(0, 24, 2, std::max(0, height() - 48));
      bar_->raise();
    }
  }

 private:
  SelectedBar* bar_ = nullptr;
  bool selected_;
};

// The pair is a period key and its amount, as zavedoPurchasePrices lists them.
QString priceLine(const AppLocalizations& l10n, const std::pair<QString, qint64>& price, const QString& currency) {
  return zavedoPlanMoney(l10n, Json(price.second), currency, true) + QLatin1Char(' ') + zavedoShopPeriod(l10n, price.first);
}

}  // namespace

// The display rows of a plan description for the plan cards.
std::vector<QWidget*> zavedoPlanDescriptionRows(const Json& content) {
  const AppLocalizations l10n;
  const ZAvedoPlanDescription d = zavedoPlanDescription(content);
  // The rows are made without a parent, so the caller has to put them into a layout that takes
  // them over.
  std::vector<QWidget*> rows;
  if (!d.text.isEmpty()) rows.push_back(new ZAvedoText(d.text, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
  for (const ZAvedoPlanFeature& f : d.features) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // There are three cases: true gives a check mark, false a cross, and no value leaves the mark
    // out, so the text starts at the row's edge.
    if (f.supported) {
      auto* mark = new orvia::GlyphIcon(*f.supported ? store::checkGlyph() : store::crossGlyph());
      mark->setIconSize(16);
      mark->setFixedSize(16, 16);
      mark->setToolTip(*f.supported ? l10n.zavedoFeatureIncluded() : l10n.zavedoFeatureExcluded());
      h->addWidget(mark, 0, Qt::AlignTop);
    }
    h->addWidget(new ZAvedoText(f.text, orvia::AppTextStyle::subheadline), 1);
    rows.push_back(row);
  }
  return rows;
}

namespace {

// What the cards of one render share.
struct Card {
  std::shared_ptr<const std::vector<Json>> plans;
  QString currency;
  std::size_t selected = 0;  // the selected plan's place (past the end: none)
  std::optional<ZAvedoSubscription> subscription;
  // One moment for the whole render. Cards built later, while scrolling, judge their prices by the
  // same time as the first ones.
  QDateTime now;
  bool taps = true;  // none while the page loads
};

// The card of plan `i`: centred, at most the shop's width, 12 units above the next.
QWidget* planCard(const Card& how, std::size_t i, const std::function<void(qint64)>& select) {
  const AppLocalizations l10n;
  const Json& plan = (*how.plans)[i];
  const ZAvedoPriceMap prices = zavedoPurchasePrices(plan, how.subscription, how.now);
  // A plan without a price to pay cannot be bought. This one flag sets the colours and the price
  // text and helps decide whether the card takes a tap.
  const bool available = !prices.empty();
  const bool isSelected = i == how.selected;
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new SelectionMark(isSelected), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  // A name that is missing or is no string becomes empty text, since reading another type as a
  // string would throw.
  const QString name = plan.value("name", Json()).is_string() ? fromStd(plan["name"].get<std::string>()) : QString();
  auto* title = new ZAvedoText(name, orvia::AppTextStyle::headline, true, available ? ZAvedoText::Ink::normal : ZAvedoText::Ink::secondary);
  head->addWidget(title, 1);
  // The first price stands for the plan here, and the footer offers the same one for purchase.
  auto* price = new ZAvedoText(available ? priceLine(l10n, prices.front(), how.currency) : l10n.zavedoUnavailable(),
                               available ? orvia::AppTextStyle::title3 : orvia::AppTextStyle::subheadline, available,
                               available ? ZAvedoText::Ink::primary : ZAvedoText::Ink::secondary);
  price->setWordWrap(false);
  price->setObjectName(QStringLiteral("zavedo-plan-price"));
  head->addWidget(price, 0, Qt::AlignTop);
  text->addLayout(head);
  std::vector<QWidget*> rows = zavedoPlanDescriptionRows(plan.value("content", Json()));
  // Without a description the card falls back to the plan's traffic. A number 100 shows as "100
  // GB", and a string is taken as it is, because dump() would put quotes around it.
  if (rows.empty()) {
    const Json traffic = plan.value("transfer_enable", Json(0));
    rows.push_back(new ZAvedoText((traffic.is_string() ? fromStd(traffic.get<std::string>()) : QString::fromStdString(traffic.dump())) +
                                      QStringLiteral(" GB"),
                                  orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
  }
  for (QWidget* r : rows) text->addWidget(r);
  row->addLayout(text, 1);
  std::function<void()> tap;
  // The id is copied into the handler, so a tap does not depend on the plan's Json. The handler
  // stays empty for a plan that is unavailable or while the page loads, and the card is then
  // disabled below.
  if (available && how.taps) tap = [select, id = zavedoInt(plan.value("id", Json()))] { select(id); };
  auto* card = new PlanCard(orvia::CardConfig{.selected = isSelected, .onPressed = tap, .padding = QMarginsF(16, 14, 16, 14), .childFills = true},
                            content, isSelected);
  card->setEnabled(bool(tap));
  card->setAccessibleName(name);
  // An id of 7 and an id of "7" both give the key 7. A plan without an id uses its place in the
  // list, so its name and focus id hold only while the order stays the same.
  const QString key = plan.contains("id") ? (plan["id"].is_string() ? fromStd(plan["id"].get<std::string>()) : fromStd(plan["id"].dump()))
                                           : QString::number(i);
  card->setObjectName(QStringLiteral("zavedo-shop-plan-") + key);
  // The keyboard on a plan stays on it as the page shows the choice anew.
  orvia::setFocusId(card, QStringLiteral("shop/plan/") + key);
  QWidget* holder = store::bounded(card, kShopWidth);
  holder->setContentsMargins(0, 0, 0, 12);
  return holder;
}

}  // namespace

ZAvedoShopPage::ZAvedoShopPage(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-shop"));
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoShop(); };
  // The two requests run one after the other, and a failure of either leaves the coroutine before
  // a ShopData is returned, so no half-filled data reaches the page. The loader captures nothing
  // of this widget.
  config.loader = [](std::shared_ptr<ZAvedoController> c, int) -> QCoro::Task<std::any> {
    const Json plans = zavedoList((co_await c->request(QStringLiteral("user/plan/fetch"), std::nullopt, std::nullopt, true)).value("data", Json()));
    const Json settings = zavedoMap((co_await c->request(QStringLiteral("user/comm/config"), std::nullopt, std::nullopt, true)).value("data", Json()));
    ShopData data;
    const Json currency = settings.value("currency", Json());
    // A missing or null currency becomes empty text, and a value that is no string is shown in its
    // JSON form.
    data.currency = currency.is_null() ? QString() : currency.is_string() ? fromStd(currency.get<std::string>()) : fromStd(currency.dump());
    data.plans = std::make_shared<const std::vector<Json>>(plans.begin(), plans.end());
    co_return std::any(std::move(data));
  };
  // The selected plan: the chosen one, else the first available, else the first.
  auto selectedOf = [this](const ShopData& data, const std::shared_ptr<ZAvedoController>& c) -> const Json* {
    const auto subscription = c ? c->subscription() : std::nullopt;
    // A chosen plan that is no longer in the list does not end the search: the rules below then
    // pick another, while selected_ keeps its id.
    if (selected_) {
      for (const Json& p : *data.plans) {
        if (zavedoInt(p.value("id", Json())) == *selected_) return &p;
      }
    }
    const QDateTime now = store::now();
    for (const Json& p : *data.plans) {
      if (!zavedoPurchasePrices(p, subscription, now).empty()) return &p;
    }
    // The result points into the shared vector, so it may be used only while that data is held.
    return data.plans->empty() ? nullptr : &data.plans->front();
  };
  config.lazyItems = [this, selectedOf](ZAvedoDataPage& page, const std::any& any) {
    const ShopData& data = std::any_cast<const ShopData&>(any);
    // An empty list still yields one item, which carries the text for no data.
    if (data.plans->empty()) return ZAvedoDataPageConfig::LazyItems{.count = 1, .build = [](std::size_t) {
                                                                     return store::centredText(AppLocalizations().noData());
                                                                   }};
    // As this points into the vector, subtracting the start gives the plan's place: the third plan
    // gives 2. Without a selection the size is used, which matches no card.
    const Json* selected = selectedOf(data, page.controller());
    const auto subscription = page.controller() ? page.controller()->subscription() : std::nullopt;
    // The cards are built as they come into view, from the plans this render was given.
    Card how{.plans = data.plans,
             .currency = data.currency,
             .selected = selected ? std::size_t(selected - data.plans->data()) : data.plans->size(),
             .subscription = subscription,
             .now = store::now(),
             .taps = !page.loading()};
    return ZAvedoDataPageConfig::LazyItems{
        .count = data.plans->size(), .build =
            [how, select = std::function<void(qint64)>([this, p = &page](qint64 id) {
               // Stored before the render, because the render reads it through selectedOf.
               selected_ = id;
               p->render();
             })](std::size_t i) { return planCard(how, i, select); }, .estimate = 132};
  };
  // The footer keeps the container by address, so the container has to outlive this page.
  state::Container* c = &container;
  config.footer = [this, c, selectedOf](ZAvedoDataPage& page, const std::any& any) -> QWidget* {
    const AppLocalizations l10n;
    const ShopData& data = std::any_cast<const ShopData&>(any);
    const Json* plan = selectedOf(data, page.controller());
    if (!plan) return nullptr;
    const auto subscription = page.controller() ? page.controller()->subscription() : std::nullopt;
    const ZAvedoPriceMap prices = zavedoPurchasePrices(*plan, subscription, store::now());
    const QString name = plan->value("name", Json()).is_string() ? fromStd((*plan)["name"].get<std::string>()) : QString();
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("zavedo-shop-footer"));
    auto* v = new QVBoxLayout(footer);
    v->setContentsMargins(24, 16, 24, 12);
    v->setSpacing(14);
    auto* top = new QHBoxLayout;
    auto* label = new ZAvedoText(l10n.zavedoSelectedPlan(name), orvia::AppTextStyle::subheadline);
    // Room for two lines of a long plan name: with a line spacing of 20 the limit is 42.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    top->addWidget(label, 1);
    if (!prices.empty()) {
      auto* amount = new ZAvedoText(priceLine(l10n, prices.front(), data.currency), orvia::AppTextStyle::headline, true, ZAvedoText::Ink::primary);
      amount->setWordWrap(false);
      top->addWidget(amount, 0);
    }
    v->addLayout(top);
    std::function<void()> buy;
    // Without a price, during loading or beside an error the button gets no action. In the last
    // two cases it can still carry the buy label.
    if (!prices.empty() && !page.loading() && !page.errorText()) {
      // The form gets copies, since the plan pointer leads into data that a later load may replace
      // while the form is open.
      const Json chosen = *plan;
      const QString period = prices.front().first;
      const QString currency = data.currency;
      std::shared_ptr<ZAvedoController> controller = page.controller();
      buy = [this, c, chosen, period, currency, controller] {
        (void)Completion<>::from(showZAvedoPurchaseForm(this, *c, [=](QWidget* parent) -> QWidget* {
          return new ZAvedoPurchasePage(*c, chosen, period, currency, controller, parent);
        }));
      };
    }
    auto* button = orvia::makeFilledButton({.label = prices.empty() ? l10n.zavedoUnavailable() : l10n.zavedoBuyNow(), .onPressed = buy});
    button->setObjectName(QStringLiteral("zavedo-shop-buy"));
    button->setMinimumHeight(48);
    v->addWidget(button);
    return store::bounded(footer, kShopWidth);
  };
  page_ = new ZAvedoDataPage(container, std::move(config), this);
}

// The data page is in no layout, so it gets its size here.
void ZAvedoShopPage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

}  // namespace veldra
