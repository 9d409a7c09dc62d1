// The order page and the payment success (ZAvedoOrderPage, ZAvedoPaymentSuccess; zavedo_store_views.h).
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

#include "base/clock.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "components/active_polling.h"
#include "components/page_scaffold.h"
#include "enum/page_label.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/runtime/live_region.h"
#include "manager/qr_code_view.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "orvia_ui/navigation/route.h"
#include "state/providers/runtime_providers.h"
#include "components/zavedo_desktop_form.h"
#include "components/app_glyphs.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

// A wrapping text that asks for its one-line width (a wrapping label guesses a narrower one):
// it wraps only when the row is short of room.
class OneLineText : public ZAvedoText {
 public:
  using ZAvedoText::ZAvedoText;
  // The text's advance plus its margins gives the wanted width. The extra pixel is slack, so that
  // a width rounded to whole pixels does not push the last word onto a second line.
  QSize sizeHint() const override {
    const QMargins m = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 1;
    return QSize(width, heightForWidth(width));
  }
};

// A payment method's icon from the application's images.
class PaymentIcon : public QWidget {
 public:
  // The asset is a path relative to the resource root: ":/" is put before it. The image is parsed
  // once here and reused by each paint.
  explicit PaymentIcon(const QString& asset, QWidget* parent = nullptr) : QWidget(parent), renderer_(QStringLiteral(":/") + asset) {
    setFixedSize(24, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An asset that did not load leaves an empty 24 by 24 square, so the method's name keeps its
    // place in the row.
    if (renderer_.isValid()) renderer_.render(&p, QRectF(rect()));
  }

 private:
  QSvgRenderer renderer_;
};

// A label and its value, the value right-aligned. The label takes at most 40 % of the row when
// the value needs the room; while both fit on one line, a longer label is not wrapped for it.
class DetailRow : public QWidget {
 public:
  // Takes over both texts by making itself their parent. There is no layout: resizeEvent places
  // them, and the size policy tells an outer layout that the row's height depends on its width.
  DetailRow(ZAvedoText* label, ZAvedoText* value) : label_(label), value_(value) {
    label_->setParent(this);
    value_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Uses the same widths() as resizeEvent, so the height reported here fits the split that is
  // drawn. The two must keep sharing it, or wrapped lines would be cut off. The taller text
  // decides, plus 4 px above and below.
  int heightForWidth(int width) const override {
    const auto [l, v] = widths(width);
    return kPad * 2 + std::max(label_->heightForWidth(l), value_->heightForWidth(v));
  }
  // The 320 px are a nominal width; the real one comes from the outer layout, which then asks
  // heightForWidth again.
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  // The label sits at the left edge and the value ends at the right edge. Both get the full inner
  // height, so their own vertical centring lines them up when one wraps and the other does not.
  void resizeEvent(QResizeEvent*) override {
    const auto [l, v] = widths(width());
    const int h = height() - 2 * kPad;
    label_->setGeometry(0, kPad, l, h);
    value_->setGeometry(width() - v, kPad, v, h);
  }

 private:
  static constexpr int kPad = 4;
  static constexpr int kGap = 12;
  // Splits the row into label and value widths. With a width of 300, a label of 80 and a value of
  // 150, the sum with the gap is 242, so the label keeps 80 and the value gets the other 208. With
  // a width of 200, a label of 150 and a value of 100, both do not fit: the label is cut to 40 %,
  // 80, and the value gets 108.
  std::pair<int, int> widths(int width) const {
    const QFontMetrics fm = label_->fontMetrics();
    const int natural = fm.horizontalAdvance(label_->text()) + 1;
    const int value = value_->fontMetrics().horizontalAdvance(value_->text()) + 1;
    if (natural + kGap + value <= width) return {natural, std::max(0, width - natural - kGap)};
    int label = std::max(0, std::min(natural, int(std::floor(width * 0.4))));
    // A value that cannot wrap (an order number) keeps its line whole while the label can
    // give way, down to its longest word: the label wraps at its words instead.
    if (value > width - kGap - label) {
      // Take a width of 200, a label of 150 whose longest word is 50, and a value of 130. The 40 %
      // rule would leave the value 108, so the label shrinks from 80 to max(50, 58) = 58 and the
      // value gets its 130. The label never grows here, because of the outer min.
      int word = 0;
      for (const QString& w : label_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) word = std::max(word, fm.horizontalAdvance(w) + 1);
      label = std::min(label, std::max(word, width - kGap - value));
    }
    // In a row narrower than the label and the gap the value's width stops at 0 and does not turn
    // negative.
    return {label, std::max(0, width - label - kGap)};
  }
  ZAvedoText* label_;
  ZAvedoText* value_;
};

// Builds one row with no parent yet; the caller has to put it into a layout. Emphasis makes both
// texts larger and bold, and a selectable value can be marked with the mouse for copying.
QWidget* detailRow(const QString& label, const QString& value, bool emphasized = false, bool selectable = false) {
  auto* l = new ZAvedoText(label, emphasized ? orvia::AppTextStyle::headline : orvia::AppTextStyle::body, emphasized, ZAvedoText::Ink::secondary);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* v = new ZAvedoText(value, emphasized ? orvia::AppTextStyle::title3 : orvia::AppTextStyle::body, emphasized,
                           emphasized ? ZAvedoText::Ink::primary : ZAvedoText::Ink::normal);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (selectable) v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return new DetailRow(l, v);
}

}  // namespace

// ---- the payment success view

class ZAvedoPaymentSuccess::Badge : public QWidget {
 public:
  // The theme context calls update() when the theme changes, so the badge repaints in the new
  // colours even after the animation has ended.
  explicit Badge(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) { setFixedSize(160, 160); }
  // Animation progress from 0 to 1. The owning view writes it and then calls update(); the badge
  // runs no clock of its own.
  double t = 0;

 protected:
  // Paints the whole badge from t alone, back to front: pulse, halo, disc, check. Any value of t
  // can be drawn without the frames before it, which lets start() jump straight to 1.
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& s = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(80, 80);
    QColor primary = s.primary.toQColor();
    // Pulse.
    QColor pulse = primary;
    // The pulse grows while it fades: radius 52 and opacity 0.18 at t = 0, radius 84 and opacity 0
    // at t = 1. It passes the widget's half width of 80 only near the end, when it is almost
    // invisible, so the clipped edge hardly shows.
    pulse.setAlphaF((1 - t) * 0.18);
    const double ps = 80 * (0.65 + 0.4 * t);
    p.setPen(Qt::NoPen);
    p.setBrush(pulse);
    p.drawEllipse(c, ps, ps);
    // Halo.
    const double e = orvia::curves::easeOutBack().transform(std::clamp(t / 0.65, 0.0, 1.0));
    QColor halo = primary;
    halo.setAlphaF(0.08);
    const double hs = 66 * (0.7 + 0.3 * e);
    p.setBrush(halo);
    p.drawEllipse(c, hs, hs);
    const double scale = 0.7 + 0.3 * e;
    p.setBrush(primary);
    p.drawEllipse(c, 48 * scale, 48 * scale);
    // The check fades in between 0.1 and 0.55.
    const double alpha = std::clamp((t - 0.1) / 0.45, 0.0, 1.0);
    QColor on = s.onPrimary.toQColor();
    on.setAlphaF(alpha);
    p.setPen(QPen(on, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The check's points lie on a 24-unit grid centred on 12, and k maps that grid to 50 px times
    // the disc's scale, so check and disc grow together. At full scale the first point (5, 12.5)
    // lands near (65.4, 81).
    const double k = 50.0 / 24 * scale;
    QPolygonF check{{c.x() + (5 - 12) * k, c.y() + (12.5 - 12) * k}, {c.x() + (10 - 12) * k, c.y() + (17.5 - 12) * k},
                    {c.x() + (19.5 - 12) * k, c.y() + (7 - 12) * k}};
    p.drawPolyline(check);
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// Builds the view in its first frame; the animation waits for start(). The notice may be null and
// is then left out, otherwise the layout takes it in. Both callbacks are moved into the buttons.
ZAvedoPaymentSuccess::ZAvedoPaymentSuccess(QWidget* notice, std::function<void()> onDone, std::function<void()> onOrderDetails,
                                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-payment-success"));
  const AppLocalizations l10n;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(orvia::space::sm, orvia::space::xl, orvia::space::sm, orvia::space::xl);
  v->setSpacing(0);
  badge_ = new Badge(this);
  v->addWidget(badge_, 0, Qt::AlignHCenter);
  v->addSpacing(orvia::space::md);
  auto* title = new ZAvedoText(l10n.zavedoActivationSuccess(), orvia::AppTextStyle::title1, true);
  title->setAlignment(Qt::AlignCenter);
  title->setObjectName(QStringLiteral("zavedo-success-title"));
  title->setAccessibleName(l10n.zavedoActivationSuccess());
  // Kept so that showEvent can announce this label.
  title_ = title;
  v->addWidget(title);
  v->addSpacing(orvia::space::sm);
  auto* hint = new ZAvedoText(l10n.zavedoActivationSuccessHint(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
  hint->setAlignment(Qt::AlignCenter);
  v->addWidget(hint);
  v->addSpacing(174);
  if (notice) v->addWidget(notice);
  v->addSpacing(orvia::space::xl);
  auto* done = orvia::makeFilledButton({.label = l10n.done(), .onPressed = std::move(onDone)});
  done->setObjectName(QStringLiteral("zavedo-success-done"));
  done->setMinimumSize(64, 48);
  v->addWidget(done);
  v->addSpacing(orvia::space::sm);
  auto* details = orvia::makeTextButton({.label = l10n.zavedoOrderDetail(), .onPressed = std::move(onOrderDetails)});
  details->setObjectName(QStringLiteral("zavedo-success-details"));
  v->addWidget(details);
  animation_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::instance(), orvia::milliseconds(1100));
  // Each tick copies the controller's value into the badge and asks for a repaint. The
  // subscription is held by animationLife_, because the lambda uses this.
  animationLife_.add(animation_->listen([this] {
    badge_->t = animation_->value();
    badge_->update();
  }));
}

ZAvedoPaymentSuccess::~ZAvedoPaymentSuccess() = default;

double ZAvedoPaymentSuccess::value() const { return animation_->value(); }

// May be called repeatedly: the animation runs once. The check for disabled animations comes
// before the one for started_, so a call made after they were switched off midway still shows the
// finished badge. That path also sets started_, so switching animations on again later does not
// replay it.
void ZAvedoPaymentSuccess::start() {
  if (orvia::AnimationSwitch::animationsDisabled()) {
    animation_->setValue(1);
    badge_->t = 1;
    started_ = true;
    return;
  }
  if (started_) return;
  started_ = true;
  animation_->forward();
}

// Being hidden and shown again neither restarts the animation nor repeats the announcement, since
// started_ and announced_ stay set.
void ZAvedoPaymentSuccess::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  start();
  if (!announced_) {
    // A live region: screen readers read the title out without moving the focus to it.
    announced_ = true;
    orvia::announceLiveRegion(title_);
  }
}

// Calls start() again after a palette or style change. Once the animation has started, this has an
// effect only if animations are now disabled: the badge then jumps to its end. A hidden view is
// left to showEvent.
void ZAvedoPaymentSuccess::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    if (isVisible()) start();
  }
}

// ---- the order page

ZAvedoOrderPage::ZAvedoOrderPage(state::Container& container, QString tradeNo, QString currency, bool existingOrder, QWidget* parent)
    : QWidget(parent), container_(container), tradeNo_(std::move(tradeNo)), currency_(std::move(currency)), existing_(existingOrder) {
  setObjectName(QStringLiteral("zavedo-order"));
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoOrderDetail(); };
  // The loader's result travels as std::any to the items and footer callbacks, which cast it back
  // to Loaded. What load() returns and those casts must stay the same type, or the cast throws.
  config.loader = [this, alive = lifetime_.watch()](std::shared_ptr<ZAvedoController> c, int) -> QCoro::Task<std::any> {
    std::any out = co_await load(std::move(c));
    co_return out;
  };
  config.items = [this](ZAvedoDataPage&, const std::any& data) { return items(std::any_cast<const Loaded&>(data)); };
  config.footer = [this](ZAvedoDataPage&, const std::any& data) { return paymentBar(std::any_cast<const Loaded&>(data)); };
  config.actions = [this](ZAvedoDataPage& page) {
    std::vector<orvia::IconButtonData> actions;
    // status_ is empty until a first load has succeeded, and an order in a final status has
    // nothing left to check, so the action appears for open orders only.
    if (status_ && zavedoOpenStatus(*status_)) {
      std::function<void()> press;
      // While the page is loading, press stays empty and the button shows its loading state, so a
      // second check cannot be started from here.
      if (!page.loading()) press = [this] { (void)Completion<>::from(page_->run([this]() { return checkPayment(); })); };
      actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::refresh(),
                                              .onPressed = press,
                                              .tooltip = AppLocalizations().zavedoCheckPayment(),
                                              .isLoading = page.loading()});
    }
    return actions;
  };
  page_ = new ZAvedoDataPage(container, std::move(config), this);
  // Created after page_, which poll() uses. Every 5 seconds is the pace, and the host condition
  // keeps it to orders whose last loaded status is open.
  polling_ = std::make_unique<ActivePolling>(
      this, ActivePolling::Config{.hostName = QStringLiteral("ZAvedoOrderPage"),
                                  .interval = Millis(5000),
                                  .poll = [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
                                  .hostCondition = [this] { return status_ && zavedoOpenStatus(*status_); }});
}

// Ends the polling first, while the members its callbacks reach through this still exist.
ZAvedoOrderPage::~ZAvedoOrderPage() { polling_.reset(); }

// There is no layout; the data page is stretched over the whole widget by hand.
void ZAvedoOrderPage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

// Fetches the order and, where needed, its payment methods, then updates the page's own state: the
// chosen method, the success request, the status and the polling. That state changes only after
// both requests have succeeded, so a failed load leaves the earlier values in place.
QCoro::Task<std::any> ZAvedoOrderPage::load(std::shared_ptr<ZAvedoController> controller) {
  const LifeWatch alive = lifetime_.watch();
  const ZAvedoStoreService service(controller);
  ZAvedoOrder order = co_await service.orderDetail(tradeNo_);
  // A missing or negative total or an unknown status is refused before anything is stored. Zero is
  // valid: such an order is activated without a payment method.
  if (!order.total || *order.total < 0 || !zavedoKnownStatus(order.status)) throw ZAvedoException(ZAvedoFailure::response);
  // Copied out now, because the order is moved into loaded two lines further on.
  const qint64 total = *order.total;
  const ZAvedoOrderStatus status = order.status;
  Loaded loaded{std::move(order), {}};
  if (status == ZAvedoOrderStatus::pending && total >= 1) loaded.methods = co_await service.paymentMethods();
  // The page may have been destroyed during the awaits. From here on members are used, so the
  // result is handed back without touching them.
  if (!alive) co_return std::any(std::move(loaded));
  // The fees are not used here. Should a method's fee fail to compute, the exception ends the load
  // at this point, before the state changes, and not later while widgets are being built.
  for (const ZAvedoPaymentMethod& m : loaded.methods) (void)m.fee(total);
  // The user's choice comes first, then the method stored with the order, and either counts only
  // if it is still offered. If method_ is "b" and the list holds "a" and "c", the choice becomes
  // "a"; with an empty list there is none.
  const std::optional<QString> candidate = method_ ? method_ : loaded.order.paymentId;
  const bool offered = candidate && std::any_of(loaded.methods.begin(), loaded.methods.end(),
                                                [&](const ZAvedoPaymentMethod& m) { return m.key == *candidate; });
  method_ = offered ? candidate : loaded.methods.empty() ? std::nullopt : std::optional(loaded.methods.front().key);
  // The success view is meant for a payment that completes while this page is open: status_ must
  // still hold the earlier, open status. An order that was already completed at the first load
  // shows its details instead. This has to run before status_ is overwritten below.
  if (status == ZAvedoOrderStatus::completed && status_ && zavedoOpenStatus(*status_) && !successShown_) {
    successRequested_ = true;
    successShown_ = true;
  }
  status_ = status;
  if (zavedoOpenStatus(status)) {
    polling_->startPolling();
  } else {
    polling_->stopPolling();
  }
  co_return std::any(std::move(loaded));
}

// The fee of the chosen method for this order's total. It is 0 when no method is chosen or the
// chosen key is not in the list, so callers can add it without a check.
qint64 ZAvedoOrderPage::selectedFee(const Loaded& data) const {
  if (!method_) return 0;
  for (const ZAvedoPaymentMethod& m : data.methods) {
    if (m.key == *method_) return m.fee(data.order.total.value_or(0));
  }
  return 0;
}

// Builds new widgets from the loaded order and the page's current state on each call. A change to
// method_, payment_, uncertain_ or addressCopied_ therefore shows only after another render.
std::vector<QWidget*> ZAvedoOrderPage::items(const Loaded& data) {
  const AppLocalizations l10n;
  std::vector<QWidget*> out;
  const ZAvedoOrder& o = data.order;
  const ZAvedoOrderStatus status = o.status;
  // The success view replaces all the other rows while successRequested_ is set; paymentBar()
  // hides its button on the same flag.
  if (successRequested_ && status == ZAvedoOrderStatus::completed) {
    std::shared_ptr<ZAvedoController> controller = page_->controller();
    QWidget* notice = controller ? new ZAvedoRefreshNotice(controller) : nullptr;
    out.push_back(new ZAvedoPaymentSuccess(
        notice, [this] { returnHome(); },
        [this] {
          // Dropping the flag and rendering again makes the next call fall through to the order's
          // rows. successShown_ stays set, so the success view does not come back by itself.
          successRequested_ = false;
          page_->render();
        }));
    return out;
  }
  const bool pending = status == ZAvedoOrderStatus::pending;
  const qint64 total = o.total.value_or(0);
  const auto money = [&](qint64 amount) { return zavedoPlanMoney(l10n, Json(amount), currency_); };
  std::vector<QWidget*> rows;
  rows.push_back(detailRow(l10n.zavedoOrderNumber(), tradeNo_, false, true));
  rows.push_back(detailRow(l10n.zavedoPlan(), o.planName.value_or(QString())));
  rows.push_back(detailRow(l10n.zavedoOrderPeriod(), zavedoPeriod(l10n, o.period)));
  // An existing order that is still pending gets no status row; the payment controls below appear
  // for it instead.
  if (!(pending && existing_)) {
    rows.push_back(detailRow(l10n.status(), zavedoOrderStatus(l10n, status)));
    rows.back()->setObjectName(QStringLiteral("zavedo-order-status"));
  }
  if (existing_) {
    rows.push_back(detailRow(l10n.creationTime(), zavedoOrderTime(o.createdAt).value_or(QStringLiteral("—"))));
    if (!pending) {
      // Without a payment time, a cancelled order reads as unpaid and the others show a dash.
      const auto paid = zavedoOrderTime(o.paidAt);
      rows.push_back(detailRow(l10n.zavedoPaymentTime(),
                               paid ? *paid : status == ZAvedoOrderStatus::cancelled ? l10n.zavedoUnpaid() : QStringLiteral("—")));
    }
  }
  rows.push_back(new orvia::Divider(12));
  rows.push_back(detailRow(l10n.zavedoTotal(), money(total), true));
  rows.back()->setObjectName(QStringLiteral("zavedo-order-total"));
  // Discount, balance and credit reduce the price, so they are passed negated and read as
  // deductions.
  rows.push_back(detailRow(l10n.zavedoOrderDiscount(), money(-o.discount)));
  if (o.balance) rows.push_back(detailRow(l10n.zavedoBalanceUsed(), money(-o.balance)));
  if (const qint64 surplus = o.surplus) {
    // The part of the surplus not returned as surplusCredit, held between 0 and the surplus. A
    // surplus of 500 with a surplusCredit of 120 gives 380, shown as a deduction; a surplusCredit
    // of 600 would give -100 and is held at 0. The min and max keep the bounds in order for a
    // negative surplus too.
    const qint64 credit = std::clamp(surplus - o.surplusCredit, std::min<qint64>(0, surplus), std::max<qint64>(0, surplus));
    rows.push_back(detailRow(l10n.zavedoPlanCredit(), money(-credit)));
  }
  // While the order is pending the fee follows the method selected on this page; afterwards it is
  // the one recorded in the order.
  rows.push_back(detailRow(l10n.zavedoHandlingFee(), money(pending ? selectedFee(data) : o.handling)));
  rows.back()->setObjectName(QStringLiteral("zavedo-order-fee"));
  out.push_back(new orvia::Card(orvia::CardConfig{.padding = QMarginsF(16, 12, 16, 12), .childFills = true}, store::column(rows)));

  if (pending && total > 0) {
    auto* heading = new ZAvedoText(l10n.zavedoPay(), orvia::AppTextStyle::headline, true);
    heading->setContentsMargins(orvia::space::xs, 20, 0, 10);
    out.push_back(heading);
    if (data.methods.empty()) out.push_back(new ZAvedoText(l10n.zavedoNoPaymentMethods(), orvia::AppTextStyle::body, false, ZAvedoText::Ink::secondary));
    for (const ZAvedoPaymentMethod& m : data.methods) {
      const QString id = m.key;
      const bool selected = method_ && *method_ == id;
      auto* content = new QWidget;
      auto* h = new QHBoxLayout(content);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(orvia::space::md);
      h->addWidget(new PaymentIcon(m.iconAsset));
      h->addWidget(new ZAvedoText(m.name, orvia::AppTextStyle::body, false,
                                  selected ? ZAvedoText::Ink::onPrimary : ZAvedoText::Ink::normal),
                   1);
      if (selected) h->addWidget(new orvia::SelectionCheck);
      std::function<void()> tap;
      // With an empty callback the card cannot be tapped. Besides loading, this covers a checkout
      // whose outcome is uncertain: the method must not change until checkPayment() has cleared
      // that flag.
      if (!page_->loading() && !uncertain_) tap = [this, id] { selectMethod(id); };
      auto* card = new orvia::Card(orvia::CardConfig{.selected = selected,
                                                     .highlightsSelection = true,
                                                     .onPressed = tap,
                                                     .padding = QMarginsF(16, 12, 16, 12), .childFills = true},
                                   content);
      card->setMinimumHeight(52);
      card->setObjectName(QStringLiteral("zavedo-payment-") + id);
      // The cards are rebuilt on each render, so the focus id is derived from the method's key,
      // which stays the same, and not from the widget.
      orvia::setFocusId(card, QStringLiteral("order/method/") + id);
      card->setAccessibleName(selected ? m.name + QStringLiteral(" (selected)") : m.name);
      auto* spaced = store::column({card}, 0, QMargins(0, 0, 0, 8));
      out.push_back(spaced);
    }
  }
  // For payment type 0 the data is the content to encode as a QR code.
  if (pending && payment_ && payment_->type == 0 && payment_->data) {
    auto* qr = new manager::QrCodeView(*payment_->data, 240);
    qr->setObjectName(QStringLiteral("zavedo-payment-qr"));
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(orvia::space::md);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(qr);
    h->addStretch();
    v->addLayout(h);
    // What to do with the code, under it.
    auto* caption = new ZAvedoText(l10n.zavedoScanToPay(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
    caption->setObjectName(QStringLiteral("zavedo-payment-qr-caption"));
    caption->setAlignment(Qt::AlignHCenter);
    caption->setWordWrap(true);
    v->addWidget(caption);
    out.push_back(store::column({new orvia::Card(orvia::CardConfig{.padding = QMarginsF(16, 16, 16, 16), .childFills = true}, box)}, 0,
                                QMargins(0, 12, 0, 0)));
  }
  // For payment type 1 the data is the address of a payment page. pay() has already tried to open
  // it once; these controls let the user try again or take the address elsewhere.
  if (pending && payment_ && payment_->type == 1 && payment_->data) {
    const QString url = *payment_->data;
    std::function<void()> open, copy;
    if (!page_->loading()) {
      open = [this, url] { (void)Completion<>::from(page_->run([this, url]() { return openPayment(url); })); };
      copy = [this, url] { copyPaymentAddress(url); };
    }
    auto* button = orvia::makeTextButton({.label = l10n.zavedoOpenPayment(), .onPressed = open});
    button->setObjectName(QStringLiteral("zavedo-open-payment"));
    orvia::setFocusId(button, QStringLiteral("order/open-payment"));
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    // Without a browser the page can still be opened elsewhere: its address, and a copy of it.
    auto* copyButton = orvia::makeTextButton({.label = addressCopied_ ? l10n.copySuccess() : l10n.copyLink(), .onPressed = copy});
    copyButton->setObjectName(QStringLiteral("zavedo-copy-payment"));
    // Break chances after the address's separators, so that it wraps in a narrow sheet.
    QString shown = url;
    // U+200B is a zero-width space: invisible, but a place where the line may break. It is only in
    // the shown text; the accessible name, the tooltip and the copy action use the unchanged url,
    // which would not work as an address with these characters inside.
    for (const QChar c : {u'/', u'?', u'&', u'=', u'.'}) shown.replace(c, QString(c) + QChar(0x200B));
    auto* address = new OneLineText(shown, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary);
    address->setObjectName(QStringLiteral("zavedo-payment-address"));
    address->setAccessibleName(url);
    address->setToolTip(url);
    // The copy action right after the address; a long address wraps before it.
    auto* line = new QWidget;
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(orvia::space::sm);
    lineRow->addWidget(address, 0, Qt::AlignVCenter);
    lineRow->addWidget(copyButton, 0, Qt::AlignVCenter);
    lineRow->addStretch(1);
    out.push_back(store::column({actions, line}, 4, QMargins(0, 8, 0, 0)));
  }
  if (pending) {
    std::function<void()> cancel;
    if (!page_->loading()) cancel = [this] { (void)Completion<>::from(page_->run([this]() { return cancelOrder(); })); };
    auto* button = orvia::makeTextButton({.label = l10n.zavedoCancelOrder(), .onPressed = cancel});
    button->setObjectName(QStringLiteral("zavedo-cancel-order"));
    out.push_back(store::column({button}, 0, QMargins(0, 8, 0, 0)));
  }
  return out;
}

// The footer with the pay button, or null when the order is not pending or the success view is
// showing.
QWidget* ZAvedoOrderPage::paymentBar(const Loaded& data) {
  const AppLocalizations l10n;
  if (data.order.status != ZAvedoOrderStatus::pending) return nullptr;
  if (successRequested_) return nullptr;
  const qint64 total = data.order.total.value_or(0);
  // The button names the full amount to pay: a total of 1000 with a fee of 30 is shown as 1030.
  const qint64 due = total + selectedFee(data);
  std::function<void()> pay;
  // Without a callback the button stays visible but cannot be pressed. A zero total needs no
  // method; any other total does. A page error blocks payment too, as the order shown may be out
  // of date.
  if (!uncertain_ && !page_->loading() && !page_->errorText() && (total == 0 || method_)) {
    pay = [this] { (void)Completion<>::from(page_->run([this]() { return this->pay(); })); };
  }
  auto* button = orvia::makeFilledButton(
      {.label = (total != 0 ? l10n.zavedoPayNow() : l10n.zavedoActivate()) + QStringLiteral("  ") + zavedoPlanMoney(l10n, Json(due), currency_),
       .onPressed = pay});
  button->setObjectName(QStringLiteral("zavedo-pay-order"));
  orvia::setFocusId(button, QStringLiteral("order/pay"));
  button->setMinimumSize(64, 48);
  auto* bar = store::column({button}, 0, QMargins(16, 8, 16, 8));
  bar->setObjectName(QStringLiteral("zavedo-payment-actions"));
  return bar;
}

void ZAvedoOrderPage::selectMethod(const QString& id) {
  // Checked again here, since a tap can arrive from a card that was built before the state
  // changed.
  if (page_->loading() || uncertain_) return;
  method_ = id;
  // The QR code or link belongs to the checkout made with the earlier method, so it must not stay
  // on the page beside the new one.
  payment_.reset();
  page_->render();
}

// Runs the checkout and acts on the type of the answer. It is started through page_->run, and its
// exceptions are passed on to that call.
QCoro::Task<void> ZAvedoOrderPage::pay() {
  const LifeWatch alive = lifetime_.watch();
  // Stays empty when no method is chosen, as for an order with a zero total, and is passed to
  // checkout that way.
  std::optional<Json> methodId;
  if (method_ && page_->data()) {
    // The id exactly as the panel gave it.
    for (const ZAvedoPaymentMethod& m : std::any_cast<const Loaded&>(*page_->data()).methods) {
      if (m.key == *method_) methodId = m.id;
    }
  }
  try {
    std::shared_ptr<ZAvedoController> controller = page_->controller();
    const ZAvedoPayment payment = co_await ZAvedoStoreService(controller).checkout(tradeNo_, methodId);
    if (!alive) co_return;
    // Stored before the page is opened. If openPayment() throws, items() can still offer the link
    // and its address.
    payment_ = payment;
    if (payment.type == 0) page_->revealAfterRender(QStringLiteral("zavedo-payment-qr"));
    if (payment.type == 1) {
      co_await openPayment(*payment.data);
    } else if (payment.type == -1) {
      // Type -1 involves no further step by the user. The order is loaded again, so load() sees
      // the status change and can request the success view; then the controller is refreshed.
      co_await page_->reload();
      if (!alive) co_return;
      co_await controller->refresh();
    }
  } catch (const ZAvedoException& e) {
    // It is unknown whether the checkout took effect. The flag disables paying and choosing a
    // method, which keeps a second checkout from being started, until checkPayment() has loaded
    // the order successfully. The exception is still passed on.
    if (alive && e.failure() == ZAvedoFailure::uncertain) uncertain_ = true;
    throw;
  }
}

// The url is taken by value, because a coroutine's reference parameter could outlive its caller's
// string across the await.
QCoro::Task<void> ZAvedoOrderPage::openPayment(QString url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const LifeWatch alive = lifetime_.watch();
  bool launched = false;
  // Only an https page with a host and no user information leaves the application.
  if (zavedoOpenableUrl(parsed)) {
    try {
      launched = co_await store::openUrl(parsed);
    } catch (...) {
      // An exception while opening counts as not launched, so the user gets the same message for
      // each way this can fail.
      launched = false;
    }
  }
  if (!launched && alive) throw ZAvedoException(ZAvedoFailure::response, AppLocalizations().zavedoOpenPaymentFailed());
}

void ZAvedoOrderPage::copyPaymentAddress(const QString& url) {
  store::copy(url);
  addressCopied_ = true;
  // Each copy gets its own number, so an older timer cannot end a newer confirmation. With copies
  // at 0 s and 1.5 s, the timer at 2 s finds generation 2 instead of its own 1 and does nothing;
  // the label returns at 3.5 s.
  const int generation = ++copyGeneration_;
  page_->render();
  // The timer is not tied to the page's lifetime. The guarded pointer turns null when the page is
  // destroyed, and the callback then returns at once.
  QPointer<ZAvedoOrderPage> self = this;
  appClock().schedule(Millis(2000), [self, generation] {
    if (!self || self->copyGeneration_ != generation) return;
    self->addressCopied_ = false;
    self->page_->render();
  });
}

QCoro::Task<void> ZAvedoOrderPage::cancelOrder() {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<bool> answer = co_await store::ask(AppLocalizations().zavedoCancelOrderConfirm(), std::nullopt, this);
  // The answer is optional: a dialog closed without one is treated like a refusal, and only an
  // explicit yes cancels the order.
  if (!alive || answer != true) co_return;
  (void)co_await ZAvedoStoreService(page_->controller()).cancelOrder(tradeNo_);
  if (!alive) co_return;
  // The status is not set by hand. The reload fetches it, and load() then stops the polling if the
  // order is no longer open.
  co_await page_->reload();
}

QCoro::Task<void> ZAvedoOrderPage::checkPayment() {
  const LifeWatch alive = lifetime_.watch();
  co_await page_->reload();
  // After a failed reload the order's state is still unknown, so uncertain_ and the current QR
  // code or link are kept.
  if (!alive || page_->errorText()) co_return;
  uncertain_ = false;
  payment_.reset();
  if (std::shared_ptr<ZAvedoController> controller = page_->controller()) co_await controller->refresh();
}

// A light check in the background: it fetches the order alone and starts the visible reload only
// when the status has changed, so the page does not flicker every few seconds.
QCoro::Task<void> ZAvedoOrderPage::poll(std::function<bool()> isCurrent) {
  if (!page_->data() || page_->loading() || !page_->controller()) co_return;
  ++polls_;
  const LifeWatch alive = lifetime_.watch();
  const ZAvedoOrder order = co_await ZAvedoStoreService(page_->controller()).orderDetail(tradeNo_);
  // During the request the page may have closed, this poll may have been superseded, or the user
  // may have started an action. In each case the answer is dropped.
  if (!alive || !isCurrent() || page_->loading()) co_return;
  // An unknown status is ignored here, because load() would refuse it and turn a quiet poll into a
  // page error.
  if (zavedoKnownStatus(order.status) && status_ != order.status) {
    co_await page_->run([this]() { return checkPayment(); });
  }
}

namespace {
// Removes every route above the first; a depth of 3 removes the routes at 1 and 2. They are
// collected before the removal, since removing them one at a time would shift the indexes. A null
// navigator or a single route needs nothing.
void popToFirst(orvia::Navigator* navigator) {
  if (!navigator || navigator->depth() < 2) return;
  std::vector<orvia::Route*> routes;
  for (int i = 1; i < navigator->depth(); ++i) routes.push_back(navigator->routeAt(i));
  navigator->removeRoutes(routes);
}
}  // namespace

// Closes what lies above the first route in the sheet and on the dashboard's navigator, then makes
// the dashboard the current page.
void ZAvedoOrderPage::returnHome() {
  orvia::Navigator* sheet = orvia::sheetNavigatorOf(this);
  orvia::Navigator* home = pageElementOf(PageLabel::dashboard) ? orvia::Navigator::of(pageElementOf(PageLabel::dashboard)) : nullptr;
  // A reference to the container itself, which this page does not own, so it can be used after the
  // page and its container_ member are gone.
  state::Container& container = container_;
  // Both pops may end this page: nothing of it is touched after them.
  popToFirst(sheet);
  // When both lookups give the same navigator, it has already been emptied down to its first
  // route.
  if (home && home != sheet) popToFirst(home);
  container.notifier(state::currentPageLabelProvider).setState(PageLabel::dashboard);
}

}  // namespace veldra
