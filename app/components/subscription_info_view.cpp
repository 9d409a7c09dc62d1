/*
 * Turns a subscription's traffic amounts and expiry into texts and a bar fraction, and shows them
 * in three widgets. Each constructor takes its figures from `subscriptionFiguresOf`, and there is
 * no setter, so new figures need a new widget. The two compact widgets paint their texts
 * themselves and set a child bar below them by hand; the size hint and the bar position repeat the
 * same sum of line height and gap, so they must change together. The detail view instead puts list
 * items into a selection area and follows its size.
 */
#include "components/subscription_info_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "components/chip_title.h"
#include "components/list_item.h"
#include "l10n/app_localizations.h"
#include "models/number_format.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/selection_area.h"
#include "orvia_ui/widgets/activity_indicator.h"

namespace veldra {

namespace {
// Logical pixels, shared by the size hints, the bar positions and the test whether the expiry
// fits.
constexpr double kExpiryGap = 12;
constexpr double kBarGap = 4;
constexpr double kMeterGap = 6;
constexpr double kBarHeight = 4;

orvia::LinearProgressIndicator* usageBar(double progress, QWidget* parent) {
  auto* bar = new orvia::LinearProgressIndicator(progress, parent);
  bar->setObjectName(QStringLiteral("subscriptionBar"));
  bar->setMinHeight(kBarHeight);
  return bar;
}

// The track is the primary colour at 15 percent opacity. It is stored in the bar as a finished
// colour, so the owner has to set it again after a theme change.
void tintTrack(orvia::LinearProgressIndicator* bar, const orvia::ThemeData& theme) {
  bar->setBackgroundColor(theme.colorScheme().primary.withAlpha(0.15).toQColor());
}
}  // namespace

SubscriptionFigures subscriptionFiguresOf(const SubscriptionInfo& info, const AppLocalizations& l10n) {
  const qint64 used = info.upload + info.download;
  SubscriptionFigures out;
  out.used = traffic(double(used)).show();
  out.total = traffic(double(info.total)).show();
  // `expire` counts seconds since the epoch, and 0 stands for no expiry at all.
  out.expiry = info.expire != 0 ? expireDateText(QDateTime::fromSecsSinceEpoch(info.expire)) : l10n.infiniteTime();
  // Upload 10 and download 40 of a total of 200 give 0.25; 300 used of 200 would be 1.5 and is
  // clamped to 1. A total of 0 never reaches the division.
  out.progress = info.total > 0 ? std::clamp(double(used) / double(info.total), 0.0, 1.0) : 0.0;
  return out;
}

// ---- SubscriptionInfoView ----

SubscriptionInfoView::SubscriptionInfoView(SubscriptionInfo info, QWidget* parent)
    : QWidget(parent), info_(info), figures_(subscriptionFiguresOf(info, AppLocalizations())), theme_(this, [this] {
        // A theme can change the fonts too, so the bar's position and the size hint are renewed
        // along with its tint.
        tintTrack(bar_, *orvia::Theme::of(theme_));
        updateGeometry();
        place();
        update();
      }) {
  setObjectName(QStringLiteral("subscriptionInfoView"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(usageText());
  bar_ = usageBar(figures_.progress, this);
  // The callback above serves later theme changes; the first tint is set here.
  tintTrack(bar_, *orvia::Theme::of(theme_));
  // Without an allowance the view shows nothing at all.
  if (info_.total == 0) setVisible(false);
  place();
}

bool SubscriptionInfoView::fitsExpiry(double width, double usageWidth, double expiryWidth) {
  // The limit is inclusive: a usage of 100 and an expiry of 80 need 192, so they fit a width of
  // 192 but not 191.
  return usageWidth + kExpiryGap + expiryWidth <= width;
}

orvia::TextStyle SubscriptionInfoView::usageStyle() const {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline, true));
  s.color = theme->colorScheme().onSurfaceVariant.toQColor();
  return s;
}

orvia::TextStyle SubscriptionInfoView::expiryStyle() const {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote));
  s.color = theme->colorScheme().onSurface.toQColor();
  return s.toLight();
}

// Measured anew on every call, so the answer follows the current width, font and theme.
bool SubscriptionInfoView::expiryShown() const {
  return fitsExpiry(width(), orvia::textLineWidth(usageText(), usageStyle()),
                    orvia::textLineWidth(figures_.expiry, expiryStyle()));
}

QSize SubscriptionInfoView::sizeHint() const {
  // The taller of the two styles counts even when the expiry is left out, so the height stays the
  // same whether or not it is shown.
  const double line = std::max(usageStyle().lineHeight(), expiryStyle().lineHeight());
  const double w = orvia::textLineWidth(usageText(), usageStyle()) + kExpiryGap +
                   orvia::textLineWidth(figures_.expiry, expiryStyle());
  return QSize(int(std::ceil(w)), int(std::ceil(line + kBarGap + kBarHeight)));
}

// The width may shrink to nothing: first the expiry is dropped, then the usage text is cut with an
// ellipsis. The height does not give way.
QSize SubscriptionInfoView::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void SubscriptionInfoView::place() {
  const double line = std::max(usageStyle().lineHeight(), expiryStyle().lineHeight());
  // A line of 18.4 puts the bar at 23, rounded up from 22.4. It ends at 27, which is also the
  // hint's height, 26.4 rounded up.
  bar_->setGeometry(0, int(std::ceil(line + kBarGap)), width(), int(kBarHeight));
}

void SubscriptionInfoView::resizeEvent(QResizeEvent*) { place(); }

void SubscriptionInfoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const orvia::TextStyle usage = usageStyle();
  const orvia::TextStyle expiry = expiryStyle();
  const double line = std::max(usage.lineHeight(), expiry.lineHeight());
  // The usage text has the whole width until the expiry takes its part: in a width of 300, an
  // expiry of 80 leaves 208.
  double usageRoom = width();
  if (expiryShown()) {
    const double w = orvia::textLineWidth(figures_.expiry, expiry);
    usageRoom = width() - w - kExpiryGap;
    // Set against the right edge and centred in the shared line: a text 16 high in a line of 20
    // starts at 2.
    orvia::drawTextLine(p, QPointF(width() - w, (line - expiry.lineHeight()) / 2), figures_.expiry, expiry);
  }
  const QString shown = QFontMetricsF(usage.toFont()).elidedText(usageText(), Qt::ElideRight, usageRoom);
  orvia::drawTextLine(p, QPointF(0, (line - usage.lineHeight()) / 2), shown, usage);
}

// ---- SubscriptionInfoDetailView ----

SubscriptionInfoDetailView::SubscriptionInfoDetailView(const SubscriptionInfo& info, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("subscriptionInfoDetail"));
  const AppLocalizations t;
  const SubscriptionFigures f = subscriptionFiguresOf(info, t);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* used = ListItem::plain(ListItemParts{.title = t.usedTraffic(), .subtitle = f.used, .subtitleLines = 2});
  used->setObjectName(QStringLiteral("usedTraffic"));
  auto* total = ListItem::plain(ListItemParts{.title = t.totalTraffic(), .subtitle = f.total, .subtitleLines = 2});
  total->setObjectName(QStringLiteral("totalTraffic"));
  // The date is the title of its row, as the section heading already says what it is.
  auto* expiry = ListItem::plain(ListItemParts{.title = f.expiry});
  expiry->setObjectName(QStringLiteral("expireTime"));
  layout->addWidget(orvia::generateSection({used, total}, t.trafficUsage()));
  layout->addWidget(orvia::generateSection({expiry}, t.expireTime()));
  area_ = new orvia::SelectionArea(column, this);
}

QSize SubscriptionInfoDetailView::sizeHint() const { return area_->sizeHint(); }

int SubscriptionInfoDetailView::heightForWidth(int width) const {
  // This view always claims a height for a width, so an area without one must answer with its
  // hinted height.
  return area_->hasHeightForWidth() ? area_->heightForWidth(width) : area_->sizeHint().height();
}

// The area is placed by hand, as the view has no layout of its own.
void SubscriptionInfoDetailView::resizeEvent(QResizeEvent*) { area_->setGeometry(rect()); }

// ---- TrafficMeter ----

TrafficMeter::TrafficMeter(const SubscriptionInfo& info, QWidget* parent)
    : QWidget(parent), theme_(this, [this] {
        tintTrack(bar_, *orvia::Theme::of(theme_));
        updateGeometry();
        update();
      }) {
  setObjectName(QStringLiteral("trafficMeter"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const SubscriptionFigures f = subscriptionFiguresOf(info, AppLocalizations());
  // Only the finished text is kept; the figures themselves are not needed after construction.
  text_ = f.used + QStringLiteral(" / ") + f.total;
  setAccessibleName(text_);
  bar_ = usageBar(f.progress, this);
  tintTrack(bar_, *orvia::Theme::of(theme_));
}

orvia::TextStyle TrafficMeter::textStyle() const {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline));
  s.color = theme->colorScheme().onSurfaceVariant.toQColor();
  return s;
}

QSize TrafficMeter::sizeHint() const {
  const orvia::TextStyle s = textStyle();
  // The hint asks for the uncut text and, for a line of 20, a height of 20 + 6 + 4 = 30.
  return QSize(int(std::ceil(orvia::textLineWidth(text_, s))), int(std::ceil(s.lineHeight() + kMeterGap + kBarHeight)));
}

QSize TrafficMeter::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void TrafficMeter::resizeEvent(QResizeEvent*) {
  // Rounded up like the hint's height, so the bar ends inside it: a line of 18.4 puts it at 25 and
  // its end at 29.
  bar_->setGeometry(0, int(std::ceil(textStyle().lineHeight() + kMeterGap)), width(), int(kBarHeight));
}

void TrafficMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const orvia::TextStyle s = textStyle();
  // The text is cut only for painting; `text()` and the accessible name keep it whole.
  const QString shown = QFontMetricsF(s.toFont()).elidedText(text_, Qt::ElideRight, width());
  orvia::drawTextLine(p, QPointF(0, 0), shown, s);
}

}  // namespace veldra
