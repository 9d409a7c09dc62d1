/*
 * Shows the quality result for one IP address, as a coloured line of text and as a sheet of detail
 * rows. Both widgets listen to the quality provider for their address and to the app settings,
 * then draw again from what the container holds. The sheet does not patch its rows: a new result
 * or a flip of the hide switch builds a new column, which replaces the old one inside a body that
 * stays. The switch and the refresh button write to the container, and the change comes back
 * through those listeners.
 */
#include "views/ip_quality/ip_quality_sheet.h"


#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/detail_rows.h"
#include "components/record/record_table.h"
#include "l10n/app_localizations.h"
#include "net/ip_quality_lookup.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/providers/ip_quality.h"
#include "state/providers/settings.h"

namespace veldra {

QString ipQualityLevelLabel(IpQualityLevel level) {
  const AppLocalizations l10n;
  switch (level) {
    case IpQualityLevel::good:
      return l10n.ipQualityGood();
    case IpQualityLevel::normal:
      return l10n.ipQualityNormal();
    case IpQualityLevel::risky:
      return l10n.ipQualityRisky();
  }
  // Reached only by a value outside the enumerators above; the label is then a null string.
  return {};
}

QString ipTypeLabel(IpType type) {
  const AppLocalizations l10n;
  switch (type) {
    case IpType::residential:
      return l10n.ipTypeResidential();
    case IpType::mobile:
      return l10n.ipTypeMobile();
    case IpType::business:
      return l10n.ipTypeBusiness();
    case IpType::hosting:
      return l10n.ipTypeHosting();
  }
  return {};
}

namespace {
// Passes the length along because a string view need not end in a zero byte.
QString sourceLabel(IpQualitySource source) {
  const std::string_view label = ipQualitySourceLabel(source);
  return QString::fromUtf8(label.data(), qsizetype(label.size()));
}
}  // namespace

QString ipQualitySourceStatusLabel(IpQualitySourceStatus status) {
  const AppLocalizations l10n;
  switch (status) {
    case IpQualitySourceStatus::noType:
      return l10n.ipSourceNoType();
    case IpQualitySourceStatus::timeout:
      return l10n.timeout();
    case IpQualitySourceStatus::rateLimited:
      return l10n.ipSourceRateLimited();
    case IpQualitySourceStatus::failed:
      return l10n.serviceFailed();
    case IpQualitySourceStatus::ipMismatch:
      return l10n.ipSourceIpMismatch();
  }
  return {};
}

QString ipShownText(const QString& ip, bool hidden) { return hidden ? QStringLiteral("*****") : ip; }

namespace {
// Gives no colour for the normal level, so callers keep the colour their style already has.
std::optional<QColor> levelColour(const QWidget* w, IpQualityLevel level) {
  orvia::WidgetThemeContext ctx(const_cast<QWidget*>(w));
  const auto cs = orvia::colorSchemeOf(ctx);
  if (level == IpQualityLevel::good) return cs.success().toQColor();
  if (level == IpQualityLevel::risky) return cs.error.toQColor();
  return std::nullopt;
}
}  // namespace

IpQualityText::IpQualityText(state::Container& container, QString ip, std::optional<orvia::TextStyle> style,
                             QWidget* parent)
    : QWidget(parent), container_(container), ip_(std::move(ip)), style_(std::move(style)) {
  setObjectName(QStringLiteral("ipQualityText"));
  text_ = new orvia::EmojiText(QString(), std::nullopt, 1, std::nullopt, this);
  settings_ = container_.listen(state::appSettingProvider, [this](const auto&, const auto&) { refresh(); });
  quality_ = container_.listen(state::ipQualityProvider(ip_), [this](const auto&, const auto&) { refresh(); });
  refresh();
}

QString IpQualityText::shownText() const {
  return ipShownText(ip_, container_.read(state::appSettingProvider).hideIp);
}

// Settles the colour in three steps: the style's own, else onSurface, and last the level's colour,
// which wins over both. The level still colours the text while the address is masked.
void IpQualityText::refresh() {
  const bool hidden = container_.read(state::appSettingProvider).hideIp;
  orvia::WidgetThemeContext ctx(this);
  orvia::TextStyle style = style_.value_or(orvia::themeTextStyle(*orvia::Theme::of(ctx), themeStyle_));
  if (!style.color) style.color = orvia::colorSchemeOf(ctx).onSurface.toQColor();
  if (hidden) style = toJetBrainsMono(style);
  const auto& quality = container_.read(state::ipQualityProvider(ip_)).valueOrNull();
  if (quality) {
    if (const auto c = levelColour(this, state::ipQualityLevel(*quality))) style.color = *c;
  }
  text_->setStyle(style);
  text_->setText(ipShownText(ip_, hidden));
  // The tooltip repeats the shown text, so hovering over a masked address gives the mask too.
  setToolTip(text_->text());
  // The mask and the address differ in width, so the layout has to ask for the size hint again.
  updateGeometry();
}

// Has a visible effect only when the constructor got no style, because a given style takes
// precedence in refresh().
void IpQualityText::setThemeStyle(orvia::AppTextStyle style) {
  themeStyle_ = style;
  refresh();
}

QSize IpQualityText::sizeHint() const { return text_->sizeHint(); }
void IpQualityText::resizeEvent(QResizeEvent*) { text_->setGeometry(rect()); }
void IpQualityText::showEvent(QShowEvent*) { refresh(); }

bool IpQualityText::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    text_->setGeometry(rect());
  }
  return QWidget::event(event);
}

IpQualitySheet::IpQualitySheet(state::Container& container, QString ip, QWidget* parent)
    : QWidget(parent), container_(container), ip_(std::move(ip)) {
  setObjectName(QStringLiteral("ipQualitySheet"));
  auto* body = new RecordBodyHost;
  // The host has no layout, so its resize hook fits the column by hand. The column does not exist
  // until the first rebuild(), hence the test.
  body->onResize = [this] {
    if (column_) column_->setGeometry(body_->rect());
  };
  body_ = body;
  scaffold_ = new Scaffold(ScaffoldConfig{.body = body_}, this);
  quality_ = container_.listen(state::ipQualityProvider(ip_), [this](const auto&, const auto&) { rebuild(); });
  settings_ = container_.listen(state::appSettingProvider, [this](const auto& before, const auto& after) {
    // Other settings do not show on this sheet, so a change to them leaves the rows and the scroll
    // position alone.
    if (!before || before->hideIp != after.hideIp) rebuild();
  });
  // Comes last because rebuild() needs both the body and the scaffold.
  rebuild();
}

void IpQualitySheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// Three states follow from the provider's value: a result, no result while loading (skeleton
// rows), and no result with loading over (failed). A result that is still held during a reload
// keeps its rows, and just the refresh button shows the loading.
void IpQualitySheet::rebuild() {
  const AppLocalizations l10n;
  const auto value = container_.read(state::ipQualityProvider(ip_));
  const auto& quality = value.valueOrNull();
  const bool loading = value.isLoading();
  const bool failed = !quality && !loading;
  std::vector<QWidget*> sections;

  auto* tip = new orvia::EmojiText(l10n.detectionTip());
  {
    orvia::WidgetThemeContext ctx(this);
    orvia::TextStyle s = orvia::themeTextStyle(*orvia::Theme::of(ctx), orvia::AppTextStyle::body);
    s.color = orvia::colorSchemeOf(ctx).onSurfaceVariant.toQColor();
    tip->setStyle(s);
  }
  sections.push_back(tip);

  std::vector<QWidget*> basic;
  DetailRowData ipRow{l10n.ipAddress(), QString(), ip_};
  // The address gets its own widget, which masks and colours itself, so the row's plain value
  // stays empty.
  ipRow.valueWidget = new IpQualityText(container_, ip_);
  ipRow.captured = false;
  basic.push_back(detailRow(ipRow));
  if (failed) {
    DetailRowData t{l10n.ipType(), l10n.ipQualityFailed()};
    t.error = true;
    basic.push_back(detailRow(t));
  } else if (!quality) {
    // The placeholders carry the same three labels, in the same order, as the loaded rows below,
    // so the section keeps its rows when the result arrives.
    for (const auto& [label, width] : std::vector<std::pair<QString, double>>{
             {l10n.ipQualityLevel(), 40}, {l10n.ipType(), 64}, {l10n.ipFlags(), 40}}) {
      DetailRowData s{label};
      s.valueWidget = new orvia::SkeletonText(width);
      basic.push_back(detailRow(s));
    }
  } else {
    const IpQualityLevel level = state::ipQualityLevel(*quality);
    DetailRowData lv{l10n.ipQualityLevel()};
    auto* levelText = new orvia::EmojiText(ipQualityLevelLabel(level));
    {
      orvia::WidgetThemeContext ctx(this);
      orvia::TextStyle s = orvia::themeTextStyle(*orvia::Theme::of(ctx), orvia::AppTextStyle::subheadline);
      if (const auto c = levelColour(this, level)) s.color = *c;
      levelText->setStyle(s);
    }
    lv.valueWidget = levelText;
    basic.push_back(detailRow(lv));
    basic.push_back(detailRow(DetailRowData{l10n.ipType(), ipTypeLabel(quality->type)}));
    // The flags are independent: an address marked as both VPN and proxy gets two chips, and one
    // with no flag gets the word for none instead of an empty row.
    QStringList flags;
    if (quality->isTor) flags << l10n.ipFlagTor();
    if (quality->isAbuser) flags << l10n.ipFlagAbuser();
    if (quality->isVpn) flags << l10n.ipFlagVpn();
    if (quality->isProxy) flags << l10n.ipFlagProxy();
    DetailRowData fl{l10n.ipFlags()};
    if (flags.isEmpty()) {
      fl.value = l10n.none();
    } else {
      fl.valueWidget = new DetailChipWrap(flags, false);
      fl.valueWidget->setObjectName(QStringLiteral("ipFlags"));
    }
    basic.push_back(detailRow(fl));
  }
  sections.push_back(detailSection(l10n.basicInfo(), std::move(basic)));

  if (!failed) {
    std::vector<QWidget*> net;
    // Fills one network row: a skeleton of the given width until there is a result, then the text,
    // or a dash when the service left the field out. A dash is never offered for copying.
    const auto row = [&](const QString& label, std::optional<QString> text, double skeleton, bool copies) {
      DetailRowData s{label};
      if (!quality) {
        s.valueWidget = new orvia::SkeletonText(skeleton);
      } else {
        s.value = text.value_or(QStringLiteral("—"));
        if (copies && text) s.copyText = *text;
        s.captured = false;
      }
      net.push_back(detailRow(s));
    };
    row(l10n.ipOrganization(), quality ? quality->organization : std::nullopt, 120, true);
    // An ASN of 64500 reads "AS64500"; a missing one stays empty, so the row shows the dash and
    // not a bare "AS".
    row(l10n.ipAsn(),
        quality && quality->asn ? std::optional<QString>(QStringLiteral("AS") + QString::number(*quality->asn))
                                : std::nullopt,
        56, true);
    row(l10n.ipQualitySource(), quality ? std::optional<QString>(sourceLabel(quality->source)) : std::nullopt, 72,
        false);
    sections.push_back(detailSection(l10n.network(), std::move(net)));
  }
  // The stored error has to be thrown again to learn its type. A lookup error lists the sources
  // with their reasons; another kind adds no section, and the catch-all keeps it from leaving
  // rebuild(). The failure row above already tells the user.
  if (failed && value.errorPtr()) {
    try {
      std::rethrow_exception(value.errorPtr());
    } catch (const IpQualityLookupException& e) {
      std::vector<QWidget*> rows;
      for (const auto& [source, status] : e.failures()) {
        rows.push_back(detailRow(DetailRowData{sourceLabel(source), ipQualitySourceStatusLabel(status)}));
      }
      sections.push_back(detailSection(l10n.ipQualitySources(), std::move(rows)));
    } catch (...) {
    }
  }
  // The hide switch: the switch sets the value, a tap on the row flips it.
  state::Container* c = &container_;
  const bool hidden = container_.read(state::appSettingProvider).hideIp;
  // Changes one field of the current settings and keeps the rest. The settings listener then sees
  // hideIp differ and rebuilds the sheet, so nothing is redrawn here. It holds the container's
  // address, which must stay valid as long as the switch.
  const auto setHidden = [c](bool v) {
    c->notifier(state::appSettingProvider).update([v](AppSettingProps p) {
      p.hideIp = v;
      return p;
    });
  };
  sections.push_back(detailSection(l10n.other(), {ListItem::toggle({.title = l10n.hideIp()}, hidden, setHidden)}));

  // The body stays; its column is replaced in place.
  delete column_;
  // The note starts where page content starts, below the bar and its fade.
  column_ = new orvia::ScrollColumn(
      orvia::ScrollColumn::Padding{.top = orvia::contentTopPaddingOf(body_), .bottom = 20, .sides = 16});
  for (QWidget* s : sections) {
    if (s != nullptr) column_->add(s, 8);
  }
  column_->setParent(body_);
  // Geometry and show() are both needed: the host's hook runs on a resize only, and Qt keeps a
  // child hidden when it joins a parent that is already visible.
  column_->setGeometry(body_->rect());
  column_->show();
  QString ip = ip_;
  // Set again on each rebuild because the button's loading state changes with the provider. The
  // button captures a copy of the address and the container pointer, not the sheet.
  scaffold_->setConfig(ScaffoldConfig{
      .body = body_,
      .title = l10n.outboundIp(),
      .actions = {orvia::IconButtonData{.glyph = AppGlyphs::refresh(),
                                        .onPressed = [c, ip] { c->invalidate(state::ipQualityProvider(ip)); },
                                        .tooltip = l10n.ipQualityRetry(),
                                        .isLoading = loading}}});
}

// The builder takes the address by value, so the caller's string may go away, but the container
// must outlive the sheet.
void showIpQualitySheet(QWidget* context, state::Container& container, const QString& ip) {
  state::Container* c = &container;
  orvia::showSheet([c, ip](QWidget* parent) -> QWidget* { return new IpQualitySheet(*c, ip, parent); }, context);
}

}  // namespace veldra
