/*
 * Builds the titled sections of a connection's detail page as widgets, starting from plain label
 * and value pairs. textRows turns the pairs into rows, and the proxy chain gets a widget of its
 * own that wraps chips and arrows. In that widget one routine, place, both measures for the layout
 * and does the real positioning, so the reported height matches what is drawn. The widget also
 * watches the row it sits in, through an event filter, and caps its own width by it.
 */
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "components/page_bits.h"
#include "components/record/detail_rows.h"
#include "components/record/record_rows.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/theme.h"
#include "views/connection/requests_view.h"
#include "views/connection/tracker_info_columns.h"

namespace veldra {

namespace {

QString dnsModeName(const std::optional<DnsMode>& mode) {
  if (!mode) return {};
  return enumNameQ(*mode);
}

// Leaving out empty values here lets the callers list all fields without testing them; an unset
// DNS mode, for one, arrives as an empty text and makes no row.
std::vector<QWidget*> textRows(const std::vector<std::pair<QString, QString>>& rows) {
  std::vector<QWidget*> out;
  for (const auto& [label, value] : rows) {
    if (!value.isEmpty()) out.push_back(detailRow(detailText(label, value)));
  }
  return out;
}

// The proxy chain as chips, outermost group first, each after the first behind an arrow; the
// runs wrap (6 apart, 4 between lines) and sit at the end of their line. Like a text value it
// takes at most its share of the row, so that the label stays.
class ProxyChainWrap : public QWidget {
 public:
  explicit ProxyChainWrap(const QStringList& chain, QWidget* parent = nullptr) : QWidget(parent), theme_(this, [this] {
    // A theme change can alter the arrow font, and with it the widths, so a new layout is asked
    // for and not just a repaint.
    updateGeometry();
    update();
  }) {
    setObjectName(QStringLiteral("proxyChainWrap"));
    for (const QString& name : chain) chips_.push_back(new orvia::MetaChip(name, this));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  const std::vector<orvia::MetaChip*>& chips() const { return chips_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return int(std::ceil(place(width, false))); }
  QSize sizeHint() const override {
    // Asks for the whole chain on one line, but for no more than the cap set by bound; the height
    // then follows from that width.
    const int w = std::min(maximumWidth(), int(std::ceil(lineWidth())));
    return QSize(w, heightForWidth(w));
  }

 protected:
  bool event(QEvent* e) override {
    // The widget can be made without a parent and get its row later, so the row is picked up on
    // reparenting and checked again when shown.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) watchRow();
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == row_ && e->type() == QEvent::Resize) bound();
    return false;
  }
  void resizeEvent(QResizeEvent*) override { place(width(), true); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const orvia::TextStyle s = arrowStyle();
    for (const QPointF& at : arrows_) orvia::drawTextLine(p, at, QStringLiteral("→"), s);
  }

 private:
  static constexpr double kGap = 6, kLineGap = 4, kValueShare = 0.6;
  orvia::TextStyle arrowStyle() const {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = toJetBrainsMono(orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote));
    s.color = theme->colorScheme().onSurfaceVariant.toQColor();
    return s;
  }
  double arrowWidth() const { return QFontMetricsF(arrowStyle().toFont()).horizontalAdvance(QStringLiteral("→")); }
  double lineWidth() const {
    double w = 0;
    // Each chip after the first brings an arrow with a gap on both sides: chips of 50 and 70 with
    // an arrow of 8 give 50 + 6 + 8 + 6 + 70 = 140.
    for (std::size_t i = 0; i < chips_.size(); ++i) w += (i > 0 ? 2 * kGap + arrowWidth() : 0) + chips_[i]->sizeHint().width();
    return w;
  }
  // Lays the runs out at `width` (placing the chips when `apply`); returns the height.
  double place(int width, bool apply) const {
    struct Run {
      orvia::MetaChip* chip;  // none: an arrow
      double w, h;
    };
    const double aw = arrowWidth(), ah = arrowStyle().lineHeight();
    std::vector<std::vector<Run>> lines(1);
    double x = 0;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      std::vector<Run> runs;
      if (i > 0) runs.push_back({nullptr, aw, ah});
      runs.push_back({chips_[i], std::min<double>(width, chips_[i]->sizeHint().width()), double(chips_[i]->sizeHint().height())});
      for (const Run& r : runs) {
        // An arrow and its chip wrap separately. At width 100, chips of 50 and 70 with an arrow of
        // 8 reach 64 after the arrow, and 64 + 6 + 70 is too wide, so the arrow ends the first
        // line. Testing x > 0 keeps a run as wide as the line from leaving an empty line before
        // it.
        if (x > 0 && x + kGap + r.w > width) {
          lines.emplace_back();
          x = 0;
        }
        x += (x > 0 ? kGap : 0) + r.w;
        lines.back().push_back(r);
      }
    }
    // Only a real layout may replace the arrow positions that paintEvent draws; a measuring pass
    // at another width must leave them alone.
    if (apply) arrows_.clear();
    double y = 0;
    for (const auto& line : lines) {
      if (line.empty()) continue;
      double lineW = 0, lineH = 0;
      for (const Run& r : line) {
        lineW += (lineW > 0 ? kGap : 0) + r.w;
        lineH = std::max(lineH, r.h);
      }
      // The space left over goes in front, which aligns the line to the end: at width 100 a line
      // of 64 starts at 36.
      double at = std::max(0.0, width - lineW);
      for (const Run& r : line) {
        const double top = y + (lineH - r.h) / 2;
        if (apply) {
          if (r.chip) r.chip->setGeometry(QRectF(at, top, r.w, r.h).toAlignedRect());
          else arrows_.push_back(QPointF(at, top));
        }
        at += r.w + kGap;
      }
      y += lineH + kLineGap;
    }
    // Takes off the gap added after the last line; with no chips y is 0 and the result stays 0
    // instead of -4.
    return std::max(0.0, y - kLineGap);
  }
  void watchRow() {
    QWidget* row = parentWidget();
    if (row == row_) return;
    if (row_) row_->removeEventFilter(this);
    row_ = row;
    if (row_) {
      row_->installEventFilter(this);
      bound();
    }
  }
  void bound() {
    // A row of 500 allows 300, while a row of 100 would allow only 60 and gets the floor of 80.
    // row_ must be set before this is called.
    const int most = std::max(80, int(row_->width() * kValueShare));
    if (maximumWidth() != most) {
      setMaximumWidth(most);
      updateGeometry();
    }
  }
  std::vector<orvia::MetaChip*> chips_;
  mutable std::vector<QPointF> arrows_;
  QPointer<QWidget> row_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

// The overview of one connection: basic info, addresses and proxies.
std::vector<QWidget*> trackerInfoDetailSections(const TrackerInfo& r) {
  const AppLocalizations l10n;
  std::vector<QWidget*> sections;
  sections.push_back(detailSection(l10n.basicInfo(), textRows({{l10n.creationTime(), showFull(r.start)},
                                                              {l10n.networkType(), r.metadata.network},
                                                              {l10n.process(), r.progressText()},
                                                              {l10n.rule(), r.ruleText()},
                                                              {l10n.upload(), trackerAmountText(r.upload)},
                                                              {l10n.download(), trackerAmountText(r.download)}})));
  sections.push_back(detailSection(
      l10n.address(), textRows({{l10n.host(), r.metadata.host},
                                {l10n.source(), endpointText(r.metadata.sourceIP, r.metadata.sourcePort)},
                                {l10n.destination(), endpointText(r.metadata.destinationIP, r.metadata.destinationPort)},
                                {l10n.destinationGeoIP(), r.metadata.destinationGeoIP.join(QLatin1Char(' '))},
                                {l10n.destinationIPASN(), r.metadata.destinationIPASN},
                                {l10n.remoteDestination(), r.metadata.remoteDestination}})));
  std::vector<QWidget*> proxies = textRows({{l10n.specialProxy(), r.metadata.specialProxy},
                                            {l10n.specialRules(), r.metadata.specialRules},
                                            {l10n.dnsMode(), dnsModeName(r.metadata.dnsMode)}});
  // The chain, outermost group first, exit node last; the row copies nothing.
  QStringList chain;
  // The test runs before the decrement, so the index goes from the last entry down to 0 and an
  // empty list is skipped.
  for (auto i = r.chains.size(); i-- > 0;) chain << r.chains[i];
  DetailRowData chainRow{l10n.proxyChains(), QString()};
  chainRow.valueWidget = new ProxyChainWrap(chain);
  proxies.push_back(detailRow(chainRow));
  sections.push_back(detailSection(l10n.proxies(), std::move(proxies)));
  return sections;
}

}  // namespace veldra
