// The shop page (ZAvedoShopPage; zavedo_store_pages.h).
#include <QAccessible>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/async.h"
#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store_service.h"
#include "views/dashboard/dashboard_card.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"
#include "views/zavedo/zavedo_text.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

namespace {

constexpr int kShopWidth = 560;
constexpr double kCardRadius = 16;
// A plan's own card holds its first features; a plan with more goes on in pieces of a few
// rows each below it, each a row of the page's list: only the pieces in view are built, and
// no widget grows with the number of features.
constexpr std::size_t kCardFeatures = 48;
constexpr std::size_t kPieceFeatures = 8;
constexpr int kRowSpacing = 6;
constexpr int kMarkColumn = 18 + 12;  // the selection mark and the gap after it

std::size_t piecesOf(std::size_t features) {
  return features <= kCardFeatures ? 1 : 1 + (features - kCardFeatures + kPieceFeatures - 1) / kPieceFeatures;
}

// The plans as loaded: their records (without the description, read once when they came),
// their display rows, and where each plan's rows start in the page's list.
struct ShopData {
  QString currency;
  std::shared_ptr<const std::vector<ZAvedoPlan>> plans;
  std::shared_ptr<const std::vector<ZAvedoPlanRows>> rows;
  std::shared_ptr<const std::vector<std::size_t>> firstItem;  // one per plan, then the total
};

// Off the UI thread: the plans answer read into the records the shop keeps.
ShopData readShopPlans(Json answer) {
  Json plans = zavedoList(answer.contains("data") ? std::move(answer["data"]) : Json());
  auto records = std::make_shared<std::vector<ZAvedoPlan>>();
  auto rows = std::make_shared<std::vector<ZAvedoPlanRows>>();
  auto first = std::make_shared<std::vector<std::size_t>>();
  records->reserve(plans.size());
  rows->reserve(plans.size());
  first->reserve(plans.size() + 1);
  std::size_t items = 0;
  for (const Json& plan : plans) {
    rows->push_back(zavedoPlanRows(plan.value("content", Json())));
    records->push_back(ZAvedoPlan::fromJson(plan));
    first->push_back(items);
    items += piecesOf(rows->back().size());
  }
  first->push_back(items);
  ShopData data;
  data.plans = std::move(records);
  data.rows = std::move(rows);
  data.firstItem = std::move(first);
  return data;
}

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

// The bar's span in a piece of a selected card `height` high: 24 units short of the card's
// top and bottom, which are this piece's own when it is the first or the last.
std::pair<int, int> barSpan(int height, bool first, bool last) {
  const int top = first ? 24 : 0;
  return {top, std::max(0, height - top - (last ? 24 : 0))};
}

class PlanCard : public orvia::Card {
 public:
  PlanCard(orvia::CardConfig config, QWidget* content, bool selected, bool continued)
      : orvia::Card(std::move(config), content), content_(content), selected_(selected), continued_(continued) {
    if (selected) bar_ = new SelectedBar(this);
  }

  // The list sizes each row for its width: the content's height there, with the card's padding.
  bool hasHeightForWidth() const override { return content_->hasHeightForWidth(); }
  int heightForWidth(int width) const override {
    const QSize chrome = sizeHint() - content_->sizeHint();
    return content_->heightForWidth(std::max(1, width - chrome.width())) + chrome.height();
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
      const auto [top, span] = barSpan(height(), true, !continued_);
      bar_->setGeometry(0, top, 2, span);
      bar_->raise();
    }
  }

 private:
  QWidget* content_;
  SelectedBar* bar_ = nullptr;
  bool selected_;
  bool continued_;
};

// One feature: its tick or cross, then its text, drawn by the row itself. Assistive tools
// read the row as the text with "Included" or "Not included"; the mark's tooltip says the same.
class PlanFeatureRow : public QWidget, public orvia::AccessibleSource {
 public:
  PlanFeatureRow(QString text, std::optional<bool> supported, bool muted, QWidget* parent = nullptr)
      : QWidget(parent), text_(std::move(text)), supported_(supported), muted_(muted), theme_(this, [this] {
          applyFont();
          update();
        }) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName(QStringLiteral("zavedo-plan-feature"));
    applyFont();
  }

  orvia::AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::StaticText, .name = supported_ ? text_ + QStringLiteral(", ") + markText() : text_};
  }
  QString markText() const {
    const AppLocalizations l10n;
    return !supported_ ? QString() : *supported_ ? l10n.zavedoFeatureIncluded() : l10n.zavedoFeatureExcluded();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int textWidth = std::max(1, width - textStart());
    const QRect box = QFontMetrics(font()).boundingRect(QRect(0, 0, textWidth, 1 << 24), Qt::TextWordWrap, text_);
    return 2 + std::max(supported_ ? 16 : 0, box.height()) + 2;
  }
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      if (supported_ && markRect().contains(help->pos())) {
        QToolTip::showText(help->globalPos(), markText(), this, markRect());
      } else {
        QToolTip::hideText();
        event->ignore();
      }
      return true;
    }
    return QWidget::event(event);
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) applyFont();
  }
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme->colorScheme();
    if (supported_) {
      // The card's icon colour: primary, or muted on a plan that takes no tap.
      const QColor mark = muted_ ? scheme.onSurface.withAlpha(0.38).toQColor() : scheme.primary.toQColor();
      const QRect r = markRect();
      const orvia::GlyphPtr& glyph = *supported_ ? store::checkGlyph() : store::crossGlyph();
      p.save();
      p.translate(r.topLeft());
      orvia::paintGlyph(p, r.size(), *glyph, 0.0, mark);
      p.restore();
    }
    p.setPen(scheme.onSurface.toQColor());
    const Qt::Alignment leading = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(textRect(), int(leading | Qt::AlignTop | Qt::TextWordWrap), text_);
  }

 private:
  int textStart() const { return supported_ ? 16 + 8 : 0; }
  QRect markRect() const {
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 16 : 0;
    return QRect(x, 2, 16, 16);
  }
  QRect textRect() const {
    const int w = std::max(0, width() - textStart());
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : textStart();
    return QRect(x, 2, w, std::max(0, height() - 4));
  }
  void applyFont() {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const QFont f = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline)).toFont();
    if (font() != f) {
      setFont(f);
      updateGeometry();
    }
  }

  QString text_;
  std::optional<bool> supported_;
  bool muted_;
  orvia::WidgetThemeContext theme_;
};

// Rows [from, to) of a plan's features.
void addFeatureRows(QVBoxLayout* column, const ZAvedoPlanRows& rows, std::size_t from, std::size_t to, bool muted) {
  for (std::size_t i = from; i < to; ++i) {
    column->addWidget(new PlanFeatureRow(rows.featureText(i).toString(), rows.featureSupported(i), muted));
  }
}

// A plan card's continuation below its first features: the card's surface, straight at the top
// and round at the bottom when it is the last piece, the rows in the card's text column, the
// selected card's bar, and the card's tap.
class PlanCardPiece : public QWidget {
 public:
  PlanCardPiece(bool last, bool selected, std::function<void()> tap)
      : last_(last), tap_(std::move(tap)), theme_(this, [this] {
          applyPadding();
          update();
        }) {
    if (selected) bar_ = new SelectedBar(this);
    column_ = new QVBoxLayout(this);
    column_->setSpacing(kRowSpacing);
    if (tap_) setCursor(Qt::PointingHandCursor);
    applyPadding();
  }
  QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(orvia::colorOf(orvia::raisedSurfaceLevelOf(this), theme->colorScheme()).toQColor());
    p.drawPath(orvia::AppShape::vertical(0, last_ ? kCardRadius : 0).toPath(QRectF(rect())));
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (bar_) {
      const auto [top, span] = barSpan(height(), false, last_);
      bar_->setGeometry(0, top, 2, span);
      bar_->raise();
    }
  }
  void mousePressEvent(QMouseEvent* event) override { event->setAccepted(bool(tap_)); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (tap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap_();
  }

 private:
  void applyPadding() {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const QMarginsF pad = orvia::Card::paddingOf(*theme, QMarginsF(16, 14, 16, 14));
    column_->setContentsMargins(int(std::round(pad.left())) + kMarkColumn, kRowSpacing, int(std::round(pad.right())),
                                last_ ? int(std::round(pad.bottom())) : 0);
  }

  bool last_;
  std::function<void()> tap_;
  SelectedBar* bar_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

// The price as the cards show it: the amount large, a blank, then the period in small type.
class PlanPriceLine : public QWidget, public orvia::AccessibleSource {
 public:
  orvia::AccessibleNode accessibleNode() const override { return {.role = QAccessible::StaticText, .name = text()}; }
  PlanPriceLine(QString amount, QString period, orvia::AppTextStyle amountStyle, QWidget* parent = nullptr)
      : QWidget(parent), amount_(std::move(amount)), period_(std::move(period)), amountStyle_(amountStyle),
        theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    setObjectName(QStringLiteral("zavedo-plan-price"));
    setAccessibleName(text());
  }
  QString text() const { return amount_ + QLatin1Char(' ') + period_; }
  QSize sizeHint() const override {
    const auto [big, small] = fonts();
    const QFontMetricsF a(big), b(small);
    return QSize(int(std::ceil(a.horizontalAdvance(amount_ + QLatin1Char(' ')) + b.horizontalAdvance(period_))),
                 int(std::ceil(std::max(a.height(), b.height()))));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto [big, small] = fonts();
    const QFontMetricsF a(big), b(small);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // One baseline for both parts.
    const double baseline = std::max(a.ascent(), b.ascent());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QString first = amount_ + QLatin1Char(' ');
    const double firstWidth = a.horizontalAdvance(first);
    p.setFont(big);
    p.setPen(theme->colorScheme().primary.toQColor());
    p.drawText(QPointF(rtl ? width() - firstWidth : 0, baseline), first);
    p.setFont(small);
    p.setPen(theme->colorScheme().onSurfaceVariant.toQColor());
    p.drawText(QPointF(rtl ? width() - firstWidth - b.horizontalAdvance(period_) : firstWidth, baseline), period_);
  }

 private:
  std::pair<QFont, QFont> fonts() const {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return {font(), font()};
    return {orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, amountStyle_, true)).toFont(),
            orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)).toFont()};
  }
  QString amount_, period_;
  orvia::AppTextStyle amountStyle_;
  orvia::WidgetThemeContext theme_;
};

// A name with something at its end (the price): side by side while both fit on one line,
// else the second under the first. The name takes at most `maxLines` lines, when given.
// Two lines of the font the text has now: set again whenever it is laid out at another scale.
class TwoLineCap : public QObject {
 public:
  explicit TwoLineCap(QWidget* text) : QObject(text) {
    text->installEventFilter(this);
    apply(text);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FontChange) apply(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  static void apply(QWidget* text) { text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2); }
};

void capToTwoLines(QWidget* text) { new TwoLineCap(text); }

class BesideOrBelow : public QWidget {
 public:
  BesideOrBelow(ZAvedoText* first, QWidget* second, std::optional<int> maxLines = std::nullopt, QWidget* parent = nullptr)
      : QWidget(parent), first_(first), second_(second), maxLines_(maxLines) {
    first_->setParent(this);
    second_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool below() const { return below_; }
  int firstHeight(int width) const {
    // The cap in lines of the font the name has now (laid out at the text scale).
    const int cap = maxLines_ ? first_->fontMetrics().lineSpacing() * *maxLines_ + 2 : first_->maximumHeight();
    return std::min(first_->heightForWidth(width), cap);
  }
  bool belowAt(int width) const {
    const double firstWidth = first_->fontMetrics().horizontalAdvance(first_->text()) + first_->contentsMargins().left() +
                              first_->contentsMargins().right();
    return firstWidth + kGap + second_->sizeHint().width() > width;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int secondHeight = second_->sizeHint().height();
    if (belowAt(width)) return firstHeight(width) + kBelowGap + secondHeight;
    return std::max(firstHeight(std::max(1, width - kGap - second_->sizeHint().width())), secondHeight);
  }
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  // Either part asks for another size (its text laid out at a new scale): placed again.
  bool event(QEvent* e) override {
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    below_ = belowAt(width());
    const QSize s = second_->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (below_) {
      const int h = firstHeight(width());
      first_->setGeometry(0, 0, width(), h);
      second_->setGeometry(rtl ? width() - s.width() : 0, h + kBelowGap, s.width(), s.height());
    } else {
      const int w = std::max(1, width() - kGap - s.width());
      first_->setGeometry(rtl ? width() - w : 0, 0, w, firstHeight(w));
      second_->setGeometry(rtl ? 0 : width() - s.width(), 0, s.width(), s.height());
    }
  }

 private:
  static constexpr int kGap = 8;
  static constexpr int kBelowGap = 4;
  ZAvedoText* first_;
  QWidget* second_;
  std::optional<int> maxLines_;
  bool below_ = false;
};

// What the rows of one render share.
struct Render {
  ShopData data;
  std::size_t selected = 0;  // the selected plan's place (past the end: none)
  std::optional<ZAvedoSubscription> subscription;
  QDateTime now;
  bool taps = true;  // none while the page loads
};

// The card of plan `i` with its first features: centred, at most the shop's width, 12 units
// above the next card.
QWidget* planCard(const Render& how, std::size_t i, const std::function<void()>& tap, bool available) {
  const AppLocalizations l10n;
  const ZAvedoPlan& plan = (*how.data.plans)[i];
  const ZAvedoPlanRows& rows = (*how.data.rows)[i];
  const ZAvedoPriceMap prices = zavedoPurchasePrices(plan, how.subscription, how.now);
  const bool isSelected = i == how.selected;
  const bool continued = rows.size() > kCardFeatures;
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(orvia::space::md);
  row->addWidget(new SelectionMark(isSelected), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(kRowSpacing);
  const QString& name = plan.name;
  auto* title = new ZAvedoText(name, orvia::AppTextStyle::headline, true, available ? ZAvedoText::Ink::normal : ZAvedoText::Ink::secondary);
  title->setObjectName(QStringLiteral("zavedo-plan-name"));
  QWidget* price = nullptr;
  if (available) {
    price = new PlanPriceLine(zavedoPlanMoney(l10n, Json(prices.front().second), how.data.currency, true),
                              zavedoShopPeriod(l10n, prices.front().first), orvia::AppTextStyle::title3);
  } else {
    auto* unavailable = new ZAvedoText(l10n.zavedoUnavailable(), orvia::AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
    unavailable->setWordWrap(false);
    unavailable->setObjectName(QStringLiteral("zavedo-plan-price"));
    price = unavailable;
  }
  text->addWidget(new BesideOrBelow(title, price));
  if (!rows.text.isEmpty()) text->addWidget(new ZAvedoText(rows.text, orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
  addFeatureRows(text, rows, 0, std::min(rows.size(), kCardFeatures), !tap);
  if (rows.text.isEmpty() && rows.size() == 0) {
    text->addWidget(new ZAvedoText(plan.traffic + QStringLiteral(" GB"), orvia::AppTextStyle::footnote, false, ZAvedoText::Ink::secondary));
  }
  row->addLayout(text, 1);
  orvia::CardConfig config{.selected = isSelected, .onPressed = tap, .padding = QMarginsF(16, 14, 16, continued ? 0 : 14), .childFills = true};
  if (continued) config.shape = orvia::AppShape::vertical(kCardRadius, 0);
  auto* card = new PlanCard(std::move(config), content, isSelected, continued);
  card->setEnabled(bool(tap));
  card->setAccessibleName(name);
  const QString key = plan.idText.value_or(QString::number(i));
  card->setObjectName(QStringLiteral("zavedo-shop-plan-") + key);
  // The keyboard on a plan stays on it as the page shows the choice anew.
  orvia::setFocusId(card, QStringLiteral("shop/plan/") + key);
  QWidget* holder = store::bounded(card, kShopWidth);
  holder->setContentsMargins(0, 0, 0, continued ? 0 : 12);
  return holder;
}

// Piece `piece` (from 1) of plan `i`'s continuation.
QWidget* planCardPiece(const Render& how, std::size_t i, std::size_t piece, const std::function<void()>& tap) {
  const ZAvedoPlanRows& rows = (*how.data.rows)[i];
  const std::size_t from = kCardFeatures + (piece - 1) * kPieceFeatures;
  const std::size_t to = std::min(rows.size(), from + kPieceFeatures);
  const bool last = to == rows.size();
  auto* body = new PlanCardPiece(last, i == how.selected, tap);
  body->setObjectName(QStringLiteral("zavedo-shop-plan-piece"));
  addFeatureRows(body->column(), rows, from, to, !tap);
  QWidget* holder = store::bounded(body, kShopWidth);
  holder->setContentsMargins(0, 0, 0, last ? 12 : 0);
  return holder;
}

}  // namespace

ZAvedoShopPage::ZAvedoShopPage(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("zavedo-shop"));
  ZAvedoDataPageConfig config;
  config.title = [] { return AppLocalizations().zavedoShop(); };
  config.loader = [](std::shared_ptr<ZAvedoController> c, int) -> QCoro::Task<std::any> {
    const ZAvedoStoreService service(c);
    Json plans = co_await service.planAnswer();
    const std::optional<ZAvedoCommConfig> settings = co_await service.commConfig();
    if (!settings) throw ZAvedoException(ZAvedoFailure::response);
    // The plans and their descriptions are read in a worker: an answer of one plan with a
    // million features holds the UI thread for no turn.
    ShopData data = co_await runInWorker([answer = std::move(plans)]() mutable { return readShopPlans(std::move(answer)); });
    data.currency = settings->currency;
    co_return std::any(std::move(data));
  };
  // The selected plan: the chosen one, else the first available, else the first.
  auto selectedOf = [this](const ShopData& data, const std::shared_ptr<ZAvedoController>& c) -> const ZAvedoPlan* {
    const auto subscription = c ? c->subscription() : std::nullopt;
    if (selected_) {
      for (const ZAvedoPlan& p : *data.plans) {
        if (p.number == *selected_) return &p;
      }
    }
    const QDateTime now = store::now();
    for (const ZAvedoPlan& p : *data.plans) {
      if (!zavedoPurchasePrices(p, subscription, now).empty()) return &p;
    }
    return data.plans->empty() ? nullptr : &data.plans->front();
  };
  config.lazyItems = [this, selectedOf](ZAvedoDataPage& page, const std::any& any) {
    const ShopData& data = std::any_cast<const ShopData&>(any);
    if (data.plans->empty()) return ZAvedoDataPageConfig::LazyItems{.count = 1, .build = [](std::size_t) {
                                                                     return store::centredText(AppLocalizations().noData());
                                                                   }};
    const ZAvedoPlan* selected = selectedOf(data, page.controller());
    // The cards and their pieces are built as they come into view, from the plans this
    // render was given.
    Render how{.data = data,
               .selected = selected ? std::size_t(selected - data.plans->data()) : data.plans->size(),
               .subscription = page.controller() ? page.controller()->subscription() : std::nullopt,
               .now = store::now(),
               .taps = !page.loading()};
    auto select = std::function<void(qint64)>([this, p = &page](qint64 id) {
      selected_ = id;
      p->render();
    });
    return ZAvedoDataPageConfig::LazyItems{
        .count = data.firstItem->back(), .build =
            [how, select](std::size_t item) -> QWidget* {
              const auto& first = *how.data.firstItem;
              const std::size_t i = std::size_t(std::upper_bound(first.begin(), first.end() - 1, item) - first.begin()) - 1;
              const ZAvedoPlan& plan = (*how.data.plans)[i];
              // Only an available plan takes a tap: it becomes the selected one.
              const bool available = !zavedoPurchasePrices(plan, how.subscription, how.now).empty();
              std::function<void()> tap;
              if (available && how.taps) tap = [select, id = plan.number] { select(id); };
              const std::size_t piece = item - first[i];
              return piece == 0 ? planCard(how, i, tap, available) : planCardPiece(how, i, piece, tap);
            },
        .estimate = 132};
  };
  state::Container* c = &container;
  config.footer = [this, c, selectedOf](ZAvedoDataPage& page, const std::any& any) -> QWidget* {
    const AppLocalizations l10n;
    const ShopData& data = std::any_cast<const ShopData&>(any);
    const ZAvedoPlan* plan = selectedOf(data, page.controller());
    if (!plan) return nullptr;
    const auto subscription = page.controller() ? page.controller()->subscription() : std::nullopt;
    const ZAvedoPriceMap prices = zavedoPurchasePrices(*plan, subscription, store::now());
    const QString& name = plan->name;
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("zavedo-shop-footer"));
    auto* v = new QVBoxLayout(footer);
    v->setContentsMargins(orvia::space::xl, orvia::space::lg, orvia::space::xl, orvia::space::md);
    v->setSpacing(14);
    auto* label = new ZAvedoText(l10n.zavedoSelectedPlan(name), orvia::AppTextStyle::subheadline);
    if (!prices.empty()) {
      v->addWidget(new BesideOrBelow(label,
                                     new PlanPriceLine(zavedoPlanMoney(l10n, Json(prices.front().second), data.currency, true),
                                                       zavedoShopPeriod(l10n, prices.front().first), orvia::AppTextStyle::headline),
                                     2));
    } else {
      capToTwoLines(label);
      v->addWidget(label);
    }
    std::function<void()> buy;
    if (!prices.empty() && !page.loading() && !page.errorText()) {
      // The purchase page reads no description.
      const ZAvedoPlan chosen = *plan;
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

void ZAvedoShopPage::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

}  // namespace veldra
