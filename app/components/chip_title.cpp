/*
 * Lays out a heading with up to two chips after it: an optional label chip and an optional expiry
 * date. place() computes the geometry from the right edge inwards, hides the date when the title
 * would lose too much room, and leaves in titleRight_ the width that paintEvent() may fill with
 * text. The date chip measures and paints itself, keeping its picture between paints and dropping
 * it when the theme changes.
 */
#include "components/chip_title.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "base/clock.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace veldra {

namespace {
constexpr double kGap = 8;
constexpr double kChipHPad = 8;
constexpr double kChipVPad = 2;

orvia::TextStyle expireStyle(const orvia::ThemeContext& context) {
  return orvia::laidOutTextStyle(context, orvia::themeTextStyle(*orvia::Theme::of(context), orvia::AppTextStyle::caption1, true));
}
}  // namespace

QString expireDateText(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")); }

// expired_ is settled once, against the given time or the clock, and a time equal to now is not
// yet expired. It reads the member time_ because the parameter has been moved from, so time_ must
// be declared before expired_.
ExpireChip::ExpireChip(QDateTime time, std::optional<QDateTime> now, QWidget* parent)
    : QWidget(parent), time_(std::move(time)), expired_(time_ < now.value_or(appClock().now())),
      theme_(this, [this] {
        // paintEvent() compares only size and pixel ratio, so a change of colours alone would
        // leave the old picture in place without this.
        picture_ = QPixmap();
        updateGeometry();
        update();
      }) {
  setObjectName(QStringLiteral("expireChip"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text());
  new orvia::Tooltip(this, AppLocalizations().expireTime());
}

double ExpireChip::widthOf(const QWidget* context, const QDateTime& time) {
  orvia::WidgetThemeContext scope(const_cast<QWidget*>(context));
  const QFontMetricsF metrics(expireStyle(scope).toFont());
  return metrics.horizontalAdvance(expireDateText(time)) + 2 * kChipHPad;
}

QSize ExpireChip::sizeHint() const {
  const orvia::TextStyle style = expireStyle(theme_);
  return QSize(static_cast<int>(std::ceil(widthOf(this, time_))),
               static_cast<int>(std::ceil(style.lineHeight() + 2 * kChipVPad)));
}

void ExpireChip::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) || picture_.devicePixelRatio() != ratio) {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
    const orvia::ColorScheme& scheme = theme->colorScheme();
    const orvia::Color colour = expired_ ? scheme.error : scheme.primary;
    picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
    // Set before painting starts, so the drawing below uses widget coordinates: a 78 by 20 chip at
    // ratio 1.5 has 117 by 30 pixels.
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.withAlpha(0.15).toQColor());
    p.drawPath(orvia::AppShape::pill().toPath(QRectF(rect())));
    orvia::TextStyle style = expireStyle(theme_);
    p.setFont(style.toFont());
    p.setPen(colour.toQColor());
    p.drawText(QRectF(rect()).adjusted(kChipHPad, 0, -kChipHPad, 0), Qt::AlignCenter, text());
  }
  QPainter(this).drawPixmap(0, 0, picture_);
}

ChipTitle::ChipTitle(ChipTitleConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] {
        updateGeometry();
        place();
        update();
      }) {
  setObjectName(QStringLiteral("chipTitle"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(config_.title);
  if (config_.chip) {
    const orvia::ColorScheme& scheme = orvia::Theme::of(theme_)->colorScheme();
    chip_ = new orvia::TonalChip(
        orvia::TonalChipConfig{.label = *config_.chip,
                               .color = orvia::colorOf(orvia::raisedSurfaceLevelOf(this), scheme),
                               .textColor = scheme.onSurfaceVariant},
        this);
  }
  if (config_.expire) expire_ = new ExpireChip(*config_.expire, config_.now, this);
  place();
}

// The title may claim its full width or half the row, whichever is less. With a row of 300, a
// title of 200 and chips of 120, 172 remain and 150 are enough; with chips of 150 only 142 remain
// and the date is hidden.
bool ChipTitle::fitsExpire(double width, double titleWidth, double chipsWidth) {
  const double title = std::min(titleWidth, width / 2);
  return width - (chipsWidth + kGap) >= title;
}

orvia::TextStyle ChipTitle::titleStyle() const {
  orvia::TextStyle style = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*orvia::Theme::of(theme_), config_.style));
  style.color = orvia::Theme::of(theme_)->colorScheme().onSurface.toQColor();
  return style;
}

double ChipTitle::titleWidth() const {
  return QFontMetricsF(titleStyle().toFont()).horizontalAdvance(config_.title);
}

QSize ChipTitle::sizeHint() const {
  double width = titleWidth();
  double height = titleStyle().lineHeight();
  if (chip_) {
    width += kGap + chip_->sizeHint().width();
    height = std::max<double>(height, chip_->sizeHint().height());
  }
  if (expire_) {
    width += kGap + expire_->sizeHint().width();
    height = std::max<double>(height, expire_->sizeHint().height());
  }
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// A width of 0 lets a layout squeeze the row below the title's length; the text is then elided.
QSize ChipTitle::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ChipTitle::place() {
  const double w = width();
  double right = w;
  if (expire_) {
    const double chipW = chip_ ? chip_->sizeHint().width() + kGap : 0;
    const bool fits = fitsExpire(w, titleWidth(), chipW + expire_->sizeHint().width());
    expire_->setVisible(fits);
    if (fits) {
      const QSize s = expire_->sizeHint();
      right -= s.width();
      expire_->setGeometry(static_cast<int>(right), (height() - s.height()) / 2, s.width(), s.height());
      right -= kGap;
    }
  }
  if (chip_) {
    const QSize s = chip_->sizeHint();
    right -= s.width();
    chip_->setGeometry(static_cast<int>(right), (height() - s.height()) / 2, s.width(), s.height());
    right -= kGap;
  }
  // The chips follow the title directly when the title is shorter than the room it has.
  const double title = std::min(titleWidth(), std::max(0.0, right));
  // In a row of 300 with a title of 100, a chip of 50 and a date of 78, the chips first stand at
  // 164 and 222 and right is 156. The shift of 56 moves them to 108 and 166, one gap after the
  // title and after each other.
  const double shift = std::max(0.0, right - title);
  if (chip_) chip_->move(chip_->x() - static_cast<int>(shift), chip_->y());
  // isVisible() would be false until the parent is shown, and place() already runs in the
  // constructor; isVisibleTo() tells whether the date itself was hidden.
  if (expire_ && expire_->isVisibleTo(this)) expire_->move(expire_->x() - static_cast<int>(shift), expire_->y());
  titleRight_ = title;
}

void ChipTitle::resizeEvent(QResizeEvent*) { place(); }

void ChipTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const orvia::TextStyle style = titleStyle();
  const QFont font = style.toFont();
  p.setFont(font);
  p.setPen(style.color.value_or(Qt::black));
  const QFontMetricsF metrics(font);
  // Width and font decide the elision; the colour comes from the pen and needs no rebuild. The
  // extra 0.5 keeps rounding from shortening a title that fits exactly.
  if (!shownFor_ || shownFor_->first != titleRight_ || shownFor_->second != font) {
    shown_ = QStaticText(metrics.elidedText(config_.title, Qt::ElideRight, titleRight_ + 0.5));
    shown_.setTextFormat(Qt::PlainText);
    shown_.setPerformanceHint(QStaticText::AggressiveCaching);
    shown_.prepare(QTransform(), font);
    shownFor_ = std::pair(titleRight_, font);
  }
  // Vertically centred as one line of the font.
  const double top = (height() - (metrics.ascent() + metrics.descent())) / 2.0;
  p.drawStaticText(QPointF(0, top), shown_);
}

}  // namespace veldra
