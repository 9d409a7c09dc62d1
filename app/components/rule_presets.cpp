/*
 * Offers ready-made groups of routing rules and the sheet in which the user ticks them. Each
 * preset maps to a label, a glyph and a list of rule lines; the lines are shown as they stand and
 * also parsed into the rules that are handed over. The sheet's state is the ticked set: toggle()
 * changes it and rebuild() makes a new body from it, with a confirm button only while something is
 * ticked. confirm() turns the set into rules, passes them to the callback and then asks the
 * navigator to close the sheet. The existing rules are taken once, at construction, and serve only
 * to mark presets that are already there.
 */
#include "components/rule_presets.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QSet>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <QPointer>
#include <QVBoxLayout>

#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace veldra {

using orvia::Glyph;
using orvia::GlyphPtr;
using orvia::GlyphRole;
namespace g = orvia::glyph;

namespace {

GlyphPtr makeGlyph(std::vector<orvia::GlyphShapePtr> shapes) {
  return std::make_shared<const Glyph>(Glyph{std::move(shapes), false});
}

// A circle crossed out: the blocking presets.
GlyphPtr blockGlyph() {
  // Built on first use and shared from then on, so every row with this glyph holds the same
  // immutable object.
  static const GlyphPtr glyph = makeGlyph({g::circle(GlyphRole::body, 12, 12, 8.5), g::polyline(GlyphRole::line, {{6, 6}, {18, 18}})});
  return glyph;
}
// An arrow straight ahead: the direct presets.
GlyphPtr directGlyph() {
  static const GlyphPtr glyph = makeGlyph({g::polyline(GlyphRole::line, {{4, 12}, {19, 12}}),
                                           g::polyline(GlyphRole::line, {{13.5, 6.5}, {19, 12, 0.6}, {13.5, 17.5}})});
  return glyph;
}
// An arc with an arrow head, for the loopback preset.
GlyphPtr loopGlyph() {
  static const GlyphPtr glyph = makeGlyph({g::arc(GlyphRole::line, 12, 12, 7.5, 0.6, 5.2),
                                           g::polyline(GlyphRole::line, {{17.5, 4.5}, {18.6, 9.2, 0.5}, {14, 9.5}})});
  return glyph;
}

// Paints the rule lines of a preset, one per row and cut with an ellipsis, below an optional mark
// line. A theme change calls updateGeometry() as well as update(), because a new text size changes
// the height and not just the picture.
class PresetSubtitle : public QWidget {
 public:
  PresetSubtitle(QStringList lines, std::optional<QString> mark, QWidget* parent = nullptr)
      : QWidget(parent), lines_(std::move(lines)), mark_(std::move(mark)), theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    // The width hint is ignored so that a long rule line cannot widen the sheet; the height is
    // fixed to the hint, which therefore has to count every painted line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  // Five lines and the mark at a line height of 18 give 6 * 18 = 108. Rounding up keeps a
  // fractional height from cutting the last line: 3 * 17.6 = 52.8 becomes 53.
  QSize sizeHint() const override { return QSize(100, int(std::ceil(lineHeight() * (lines_.size() + (mark_ ? 1 : 0))))); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto theme = orvia::Theme::of(theme_);
    const auto style = toJetBrainsMono(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)));
    const QFont font = style.toFont();
    const QFontMetricsF metrics(font);
    double y = 0;
    if (mark_) {
      p.setFont(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote, true)).toFont());
      p.setPen(theme->colorScheme().primary.toQColor());
      p.drawText(QRectF(0, y, width(), lineHeight()), Qt::AlignVCenter | Qt::AlignLeft, *mark_);
      // The mark takes one full line, the same step that sizeHint() reckons for it.
      y += lineHeight();
    }
    p.setFont(font);
    p.setPen(theme->colorScheme().tertiary.toQColor());
    for (const auto& line : lines_) {
      p.drawText(QRectF(0, y, width(), lineHeight()), Qt::AlignVCenter | Qt::AlignLeft,
                 metrics.elidedText(line, Qt::ElideRight, width()));
      y += lineHeight();
    }
  }

 private:
  // The one line height for both sizeHint() and paintEvent(), so the reserved and the painted
  // height agree. Without a theme it falls back to 18.
  double lineHeight() const {
    const auto theme = orvia::Theme::of(theme_);
    return theme ? orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)).lineHeight() : 18;
  }
  QStringList lines_;
  std::optional<QString> mark_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

// This order is both the order of the rows in the sheet and the order in which rules are handed
// over. A new preset has to be added here as well as to the switches for label, lines and glyph,
// or it is never offered.
const std::vector<RulePreset>& allRulePresets() {
  static const std::vector<RulePreset> all{RulePreset::blockQuic,  RulePreset::blockStun,           RulePreset::blockDot,
                                           RulePreset::blockLoopback, RulePreset::lanDirect, RulePreset::systemServicesDirect,
                                           RulePreset::bittorrentDirect};
  return all;
}

QString rulePresetLabel(RulePreset preset) {
  const AppLocalizations t;
  switch (preset) {
    case RulePreset::blockQuic: return t.rulePresetBlockQuic();
    case RulePreset::blockStun: return t.rulePresetBlockStun();
    case RulePreset::blockDot: return t.rulePresetBlockDot();
    case RulePreset::blockLoopback: return t.rulePresetBlockLoopback();
    case RulePreset::lanDirect: return t.rulePresetLanDirect();
    case RulePreset::systemServicesDirect: return t.rulePresetSystemServicesDirect();
    case RulePreset::bittorrentDirect: return t.rulePresetBittorrentDirect();
  }
  return {};
}

// The lists are static, so the returned reference stays valid. Order within a list is kept when
// the rules are made. no-resolve on an IP rule keeps it from forcing a DNS lookup for a connection
// known only by its domain name.
const QStringList& rulePresetLines(RulePreset preset) {
  // QUIC runs over UDP, for the web on port 443, so both conditions are needed: the port alone
  // would also hit HTTPS over TCP.
  static const QStringList quic{QStringLiteral("AND,((NETWORK,UDP),(DST-PORT,443)),REJECT-DROP")};
  static const QStringList stun{QStringLiteral("AND,((NETWORK,UDP),(DST-PORT,3478/19302)),REJECT-DROP")};
  static const QStringList dot{QStringLiteral("DST-PORT,853,REJECT")};
  static const QStringList loopback{QStringLiteral("IP-CIDR,127.0.0.0/8,REJECT,no-resolve"),
                                    QStringLiteral("IP-CIDR,0.0.0.0/32,REJECT,no-resolve"),
                                    QStringLiteral("IP-CIDR6,::1/128,REJECT,no-resolve"),
                                    QStringLiteral("IP-CIDR6,::/128,REJECT,no-resolve"),
                                    QStringLiteral("AND,((IN-TYPE,TUN),(DST-PORT,853)),REJECT")};
  static const QStringList lan{QStringLiteral("GEOSITE,private,DIRECT"), QStringLiteral("GEOIP,LAN,DIRECT,no-resolve")};
  static const QStringList system{QStringLiteral("GEOSITE,apple,DIRECT"), QStringLiteral("GEOSITE,microsoft,DIRECT")};
  // The process pattern ignores case and is anchored at both ends, with an optional ".exe":
  // "qBittorrent.exe" and "transmission-qt" match, "aria2c-helper" does not. It holds no comma,
  // which matters because commas separate the fields of a rule line.
  static const QStringList bittorrent{
      QStringLiteral("GEOSITE,category-public-tracker,DIRECT"), QStringLiteral("GEOSITE,category-pt,DIRECT"),
      QStringLiteral("PROCESS-NAME-REGEX,(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|bitcomet)(\\.exe)?$,DIRECT")};
  switch (preset) {
    case RulePreset::blockQuic: return quic;
    case RulePreset::blockStun: return stun;
    case RulePreset::blockDot: return dot;
    case RulePreset::blockLoopback: return loopback;
    case RulePreset::lanDirect: return lan;
    case RulePreset::systemServicesDirect: return system;
    case RulePreset::bittorrentDirect: return bittorrent;
  }
  // Reached only by a value outside the enum; a function that returns a reference has to name some
  // list.
  return quic;
}

GlyphPtr rulePresetGlyph(RulePreset preset) {
  switch (preset) {
    case RulePreset::blockQuic:
    case RulePreset::blockStun:
    case RulePreset::blockDot: return blockGlyph();
    case RulePreset::blockLoopback: return loopGlyph();
    case RulePreset::lanDirect: return orvia::Glyphs::graph();
    case RulePreset::systemServicesDirect: return directGlyph();
    case RulePreset::bittorrentDirect: return orvia::Glyphs::inbox();
  }
  return blockGlyph();
}

// Walks the fixed preset order, not the order of ticking: lanDirect ticked before blockQuic still
// gives the QUIC rule first and then the two LAN rules, three in all. An empty set gives an empty
// list.
QList<Rule> rulePresetRules(const std::set<RulePreset>& ticked) {
  QList<Rule> out;
  for (RulePreset preset : allRulePresets()) {
    if (!ticked.contains(preset)) continue;
    for (const auto& line : rulePresetLines(preset)) out.push_back(Rule::parse(line));
  }
  return out;
}

// True only when every line of the preset is among the rules; four of the five loopback lines are
// not enough. Position and duplicates do not matter.
bool rulePresetPresent(RulePreset preset, const QList<Rule>& rules) {
  QSet<QString> lines;
  for (const auto& rule : rules) lines.insert(rule.rawValue());
  for (const auto& line : rulePresetLines(preset)) {
    // The preset line goes through the parser too, so both sides are compared in the form
    // rawValue() writes and not as typed.
    if (!lines.contains(Rule::parse(line, 0).rawValue())) return false;
  }
  return true;
}

RulePresetSheet::RulePresetSheet(QList<Rule> existing, std::function<void(const QList<Rule>&)> onConfirm, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)), onConfirm_(std::move(onConfirm)) {
  setObjectName(QStringLiteral("rulePresetSheet"));
  // buildBody() reads existing_ and ticked_, so it may run only after the members are initialised.
  // Nothing is ticked yet, hence no confirm action.
  scaffold_ = new Scaffold(ScaffoldConfig{.body = buildBody(), .title = AppLocalizations().quickActions()}, this);
}

void RulePresetSheet::toggle(RulePreset preset) {
  if (ticked_.contains(preset)) ticked_.erase(preset);
  else ticked_.insert(preset);
  rebuild();
}

// Swaps in a new body that reflects the ticked set and keeps the scroll position, which would
// otherwise jump to the top on each tick. The casts rely on buildBody() always returning a
// ScrollColumn.
void RulePresetSheet::rebuild() {
  ScaffoldConfig c = scaffold_->config();
  QWidget* old = c.body;
  c.body = buildBody();
  // The copied config still carries the button of the previous state; clearing it first removes
  // the button when the last tick goes.
  c.confirmAction = std::nullopt;
  if (!ticked_.empty()) {
    QPointer<RulePresetSheet> self = this;
    c.confirmAction = orvia::IconButtonData{.glyph = orvia::Glyphs::check(),
                                            .onPressed = [self] {
                                              if (self) self->confirm();
                                            },
                                            .tooltip = AppLocalizations().confirm()};
  }
  // Read before setConfig() replaces the body, and set again on the new one afterwards.
  const int scroll = old ? static_cast<orvia::ScrollColumn*>(old)->verticalScrollBar()->value() : 0;
  scaffold_->setConfig(std::move(c));
  static_cast<orvia::ScrollColumn*>(scaffold_->config().body)->verticalScrollBar()->setValue(scroll);
  // Deleted later, not at once: toggle() is called from the tap handler of a row inside this old
  // body, which must survive until that handler has returned.
  if (old) old->deleteLater();
}

void RulePresetSheet::confirm() {
  // Hand the rules over before the pop: popping may delete this sheet.
  const QList<Rule> rules = rulePresetRules(ticked_);
  if (onConfirm_) onConfirm_(rules);
  // Without a navigator above it the sheet stays open, but the rules have been handed over all the
  // same.
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

QWidget* RulePresetSheet::buildBody() {
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  // The row handlers hold a guarded pointer, so a tap that arrives after the sheet is gone does
  // nothing.
  QPointer<RulePresetSheet> self = this;
  const auto& presets = allRulePresets();
  const AppLocalizations t;
  auto* group = new QWidget;
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, orvia::space::sm, 0, 0);
  layout->setSpacing(0);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const RulePreset preset = presets[i];
    const bool ticked = ticked_.contains(preset);
    auto* title = new QLabel(rulePresetLabel(preset));
    title->setTextFormat(Qt::PlainText);
    // Only informs: a preset that is already present can still be ticked.
    const bool present = rulePresetPresent(preset, existing_);
    auto* item = new orvia::DecorationListItem(
        title,
        orvia::DecorationListItemConfig{.position = orvia::itemPositionIn(int(i), int(presets.size())),
                                        .selected = ticked,
                                        .onTap = [self, preset] {
                                          if (self) self->toggle(preset);
                                        }});
    auto* glyph = new orvia::GlyphIcon(rulePresetGlyph(preset));
    glyph->setFixedSize(24, 24);
    item->row()->setLeading(glyph);
    // The subtitle gets the same lines that rulePresetRules() parses, so the user sees exactly
    // what will be added.
    item->row()->setSubtitle(new PresetSubtitle(rulePresetLines(preset),
                                                present ? std::optional<QString>(t.existsTip(rulePresetLabel(preset))) : std::nullopt));
    if (ticked) item->row()->setTrailing(new orvia::SelectionCheck);
    // The name carries the enum's number, so reordering RulePreset changes the names of the rows.
    item->setObjectName(QStringLiteral("preset_%1").arg(int(preset)));
    item->setAccessibleName(rulePresetLabel(preset));
    // The painted mark is read out too.
    if (present) item->setAccessibleDescription(t.existsTip(rulePresetLabel(preset)));
    layout->addWidget(item);
  }
  column->add(group);
  return column;
}

// No layout manages the scaffold, so it is fitted to the sheet by hand on each resize.
void RulePresetSheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
