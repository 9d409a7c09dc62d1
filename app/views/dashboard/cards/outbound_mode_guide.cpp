/*
 * Builds the guide that explains the outbound modes and opens it as a snap sheet. The open
 * function takes scrim, close text and window height from the calling widget, works out the
 * sheet's resting heights and pushes a route that creates the guide. The guide reads the current
 * mode from the state container and turns a list of entries into cards, repeating this when the
 * mode changes. Inside a card, the text, badges and tile each hold their own theme context, so a
 * theme change reaches them without a rebuild. Layout relies on height-for-width, because titles
 * and descriptions grow taller as the sheet narrows.
 */
#include "views/dashboard/cards/outbound_mode_guide.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "state/providers/settings.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"

namespace veldra {

// Resting heights as fractions of the window: 436 px of content with the third entry, 312 without.
// At height 800 the unified guide gives 436 / 800 = 0.545, so {0.545, 0.9}; at 1200 the shorter
// one gives 0.26, raised to 0.38. An unknown height (0) gives 0.9.
std::vector<double> outboundModeHelpDetents(bool unified, double height) {
  const double detent = height > 0 ? std::clamp((unified ? 436.0 : 312.0) / height, 0.38, 0.9) : 0.9;
  // A small window clamps the first stop to 0.9 (436 / 480 is about 0.91), and returning both
  // would list the same stop twice.
  if (detent >= 0.9) return {0.9};
  return {detent, 0.9};
}

namespace {

// Colour roles rather than colours, so that a widget can resolve its role again whenever the theme
// changes.
enum class Ink { normal, muted, primary, onSuccessContainer };

QColor inkOf(Ink ink, const orvia::ThemeData& theme) {
  const auto& s = theme.colorScheme();
  switch (ink) {
    case Ink::muted: return s.onSurfaceVariant.toQColor();
    case Ink::primary: return s.primary.toQColor();
    case Ink::onSuccessContainer: return DashboardColors::of(s).onSuccessContainer.toQColor();
    // Leaves the switch for the return below, which also gives the function a result after the
    // last case.
    case Ink::normal: break;
  }
  return s.onSurface.toQColor();
}

// A wrapping text in one of the theme's styles.
class GuideText : public QLabel {
 public:
  // Usually built before it has a parent, so the apply() here may find no theme and do nothing;
  // changeEvent() makes up for that. theme_ is declared last so that the fields its callback reads
  // are already initialised.
  GuideText(QString text, orvia::AppTextStyle style, bool emphasized, Ink ink, bool wrap = true)
      : QLabel(std::move(text)), style_(style), emphasized_(emphasized), ink_(ink), theme_(this, [this] { apply(); }) {
    setTextFormat(Qt::PlainText);
    setWordWrap(wrap);
    apply();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // A new parent can bring a theme into reach. Other change events must not lead here: apply()
    // sets the font and palette, which raises change events itself.
    if (event->type() == QEvent::ParentChange) apply();
  }

 private:
  void apply() {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    setFont(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, style_, emphasized_)).toFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, inkOf(ink_, *theme));
    setPalette(pal);
  }
  orvia::AppTextStyle style_;
  bool emphasized_;
  Ink ink_;
  orvia::WidgetThemeContext theme_;
};

// A pill with round ends: "Recommended" or "Current mode".
class ModeBadge : public QWidget {
 public:
  // A theme change can alter the font and with it the size hint, so the layout is told as well as
  // the painting.
  ModeBadge(QString text, bool current)
      : text_(std::move(text)), current_(current), theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const auto s = style();
    // 18 is 9 px of padding on both sides and 8 is 4 above and below, matching the (9, 4) text
    // origin in paintEvent(). Rounding up keeps the last glyph from being cut: a text 70.3 wide
    // gives 89.
    return QSize(int(std::ceil(orvia::textLineWidth(text_, s) + 18)), int(std::ceil(s.lineHeight() + 8)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    QColor fill = current_ ? scheme.primary.toQColor() : scheme.success().toQColor();
    fill.setAlphaF(0.12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    orvia::drawTextLine(p, QPointF(9, 4), text_, style());
  }

 private:
  // Shared by sizeHint() and paintEvent(), so the measured text and the drawn text have the same
  // font. Without a theme it is a default style.
  orvia::TextStyle style() const {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return {};
    orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::caption1, true));
    s.color = inkOf(current_ ? Ink::primary : Ink::onSuccessContainer, *theme);
    return s;
  }
  QString text_;
  bool current_;
  orvia::WidgetThemeContext theme_;
};

// The 44 × 44 tile with the mode's glyph: primary on a light primary tint when current.
class ModeTile : public QWidget {
 public:
  ModeTile(orvia::GlyphPtr glyph, bool current) : glyph_(std::move(glyph)), current_(current), theme_(this, [this] { update(); }) {
    setFixedSize(44, 44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& scheme = theme->colorScheme();
    QColor fill = current_ ? scheme.primary.toQColor() : DashboardColors::of(scheme).inset.toQColor();
    if (current_) fill.setAlphaF(0.12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(orvia::AppShape::all(16).toPath(QRectF(rect())), fill);
    // Centres the 22 px glyph in the 44 px tile: 11 + 22 + 11.
    p.translate(11, 11);
    orvia::paintGlyph(p, QSizeF(22, 22), *glyph_, 0, (current_ ? scheme.primary : scheme.onSurfaceVariant).toQColor());
  }

 private:
  orvia::GlyphPtr glyph_;
  bool current_;
  orvia::WidgetThemeContext theme_;
};

// Title and badges on one line while they fit; the badges wrap below the title otherwise.
class TitleWrap : public QWidget {
 public:
  // The items become children and are owned through Qt's parent link; items_ only keeps their
  // order.
  explicit TitleWrap(std::vector<QWidget*> items) : items_(std::move(items)) {
    for (QWidget* w : items_) w->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Measures with the same code that resizeEvent() uses to position, so the reserved height
  // matches the wrapping.
  int heightForWidth(int width) const override { return place(width, false); }
  // The size with everything in one run, which is the width at which nothing has to wrap.
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* item : items_) {
      w += item->sizeHint().width() + (w ? kSpacing : 0);
      h = std::max(h, item->sizeHint().height());
    }
    return QSize(w, h);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  static constexpr int kSpacing = 8, kRunSpacing = 4;
  // Lays the items out in runs, each run's items centred across it; the total height.
  int place(int width, bool apply) const {
    int top = 0;
    std::size_t i = 0;
    while (i < items_.size()) {
      std::size_t end = i;
      int used = 0, runHeight = 0;
      while (end < items_.size()) {
        const QSize s = items_[end]->sizeHint();
        const int need = used + (end > i ? kSpacing : 0) + s.width();
        // The first item of a run is accepted even when it is too wide; otherwise the outer loop
        // would never advance. With width 200 and items of 120, 90 and 60, the second needs 120 +
        // 8 + 90 = 218 and starts a new run, where the third fits at 158.
        if (end > i && need > width) break;
        used = need;
        runHeight = std::max(runHeight, s.height());
        ++end;
      }
      if (apply) {
        int x = 0;
        for (std::size_t k = i; k < end; ++k) {
          const QSize s = items_[k]->sizeHint();
          // An item wider than the whole row is cut to the row's width.
          items_[k]->setGeometry(x, top + (runHeight - s.height()) / 2, std::min(s.width(), width), s.height());
          x += s.width() + kSpacing;
        }
      }
      top += runHeight + kRunSpacing;
      i = end;
    }
    // Takes off the gap added after the last run; with no items that would be -4, hence the floor
    // at 0.
    return std::max(0, top - kRunSpacing);
  }
  std::vector<QWidget*> items_;
};

// Filled by position in rebuild(), so the field order matters: swapping the two flags would still
// compile and exchange the badges.
struct Explanation {
  orvia::GlyphPtr glyph;
  QString title, description;
  bool current = false, recommended = false;
};

// One explanation on a card-level surface, radius 24, padding 16.
class ExplanationCard : public QWidget {
 public:
  // The entry is read during construction and not kept; a changed mode therefore needs new cards.
  explicit ExplanationCard(const Explanation& e) : theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("outboundModeExplanation"));
    const AppLocalizations t;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, orvia::space::lg);
    row->setSpacing(14);
    row->addWidget(new ModeTile(e.glyph, e.current), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // The title does not wrap itself, so its size hint is its one-line width, which TitleWrap
    // needs to decide where the badges go.
    std::vector<QWidget*> heading{new GuideText(e.title, orvia::AppTextStyle::headline, true, Ink::normal, false)};
    if (e.recommended) heading.push_back(new ModeBadge(t.zavedoOutboundRecommended(), false));
    if (e.current) heading.push_back(new ModeBadge(t.zavedoOutboundCurrentMode(), true));
    column->addWidget(new TitleWrap(heading));
    column->addWidget(new GuideText(e.description, orvia::AppTextStyle::subheadline, false, Ink::muted));
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(orvia::AppShape::all(24).toPath(QRectF(rect())),
               orvia::colorOf(orvia::SurfaceLevel::card, theme->colorScheme()).toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// A column at most 560 wide, centred.
class GuideColumn : public QWidget {
 public:
  explicit GuideColumn(QWidget* content) : content_(content) { content_->setParent(this); }
  bool hasHeightForWidth() const override { return true; }
  // The content needs a layout with height-for-width, since a plain QWidget answers -1 here. The
  // 560 cap must agree with resizeEvent().
  int heightForWidth(int width) const override { return content_->heightForWidth(std::min(width, 560)); }
  QSize sizeHint() const override { return QSize(560, heightForWidth(560)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = std::min(width(), 560);
    // At width 700 the content is 560 wide with 70 on either side; at 400 it fills the width from
    // 0.
    content_->setGeometry((width() - w) / 2, 0, w, height());
  }

 private:
  QWidget* content_;
};

}  // namespace

OutboundModeHelp::OutboundModeHelp(state::Container& container, bool unified, QWidget* parent)
    : QWidget(parent), container_(container), unified_(unified) {
  setObjectName(QStringLiteral("outboundModeHelp"));
  // Has to exist before rebuild(), which hands it the new body.
  scaffold_ = new Scaffold({}, this);
  // The "Current mode" badge follows a mode changed elsewhere while the guide is open.
  lifetime_ += container_.listen(state::select(state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mode; }),
                                 [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

// The listener's callback uses this object, so its lifetime is ended before the members are
// destroyed.
OutboundModeHelp::~OutboundModeHelp() { lifetime_.end(); }

// The scaffold is in no layout, so it is sized by hand.
void OutboundModeHelp::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void OutboundModeHelp::rebuild() {
  const AppLocalizations t;
  const Mode mode = container_.read(state::patchClashConfigProvider).mode;
  // The mode is compared afresh on each rebuild. If it is neither of these two, no card gets the
  // current badge and current_ stays empty.
  std::vector<Explanation> entries{
      {DashboardGlyphs::framedList(), t.actionRuleMode(), t.zavedoOutboundRuleDescription(), mode == Mode::rule, true},
      {orvia::Glyphs::globe(), t.actionGlobalMode(), t.zavedoOutboundGlobalDescription(), mode == Mode::global, false},
  };
  // Never marked current: this entry is not compared with the mode at all.
  if (unified_) entries.push_back({DashboardGlyphs::shieldCheck(), t.zavedoOutboundTunTitle(), t.zavedoOutboundTunDescription(), false, false});
  // rebuild() runs repeatedly, so the results of the previous run are dropped first.
  titles_.clear();
  current_.clear();
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  // 6 below the sheet's content top: the first card starts below the floating title.
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(10);
  for (const Explanation& e : entries) {
    titles_ << e.title;
    if (e.current) current_ = e.title;
    column->addWidget(new ExplanationCard(e));
  }
  auto* scroll = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 18, .sides = 16});
  scroll->add(new GuideColumn(inner));
  scaffold_->setConfig({.body = scroll, .title = t.zavedoOutboundModeHelp()});
}

// The container is captured by pointer and must outlive the sheet. The stops are computed once
// from the window height at opening.
orvia::RouteFuture<QVariant> showOutboundModeHelp(QWidget* context, state::Container& container, bool unified) {
  orvia::Navigator* navigator = orvia::sheetNavigatorOf(context);
  // With no navigator above the widget nothing opens, and the caller gets a finished future
  // holding an invalid QVariant.
  if (!navigator) return orvia::RouteFuture<QVariant>::ready(QVariant());
  const orvia::WidgetThemeContext theme(context);
  const auto data = orvia::Theme::of(theme);
  // The fallback without a theme is black at 51 / 255, or 20 % opacity.
  const QColor scrim = data ? data->colorScheme().alertScrim().toQColor() : QColor(0, 0, 0, 51);
  const orvia::UiLocalizations* texts = theme.uiLocalizations();
  const QString close = texts ? texts->close() : QStringLiteral("Close");
  const double height = context->window() ? context->window()->height() : 0;
  state::Container* c = &container;
  auto route = std::make_unique<orvia::SnapSheetRoute>(
      [c, unified](QWidget* parent, orvia::SheetScrollController*) -> QWidget* { return new OutboundModeHelp(*c, unified, parent); },
      scrim, close, orvia::SnapSheetOptions{.detents = outboundModeHelpDetents(unified, height), .fitsContent = true});
  return navigator->push(std::move(route));
}

}  // namespace veldra
