// The added rules guide: the common rule types and targets in the user's language, with one
// worked example. Read-only; built for the running platform (Windows process examples).
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "views/added_rules_view.h"

namespace veldra {

namespace {

// One row of a section. `example` is set for the rows that show a sample value; nullopt leaves out
// the monospaced line under the description.
struct HelpRow {
  QString label;
  QString description;
  std::optional<QString> example;
};

// A label drawn in one of the theme's text styles (and colour role), wrapping.
class StyledText : public QLabel {
 public:
  enum class Ink { normal, secondary, primary };
  // The first apply() can run before the label sits in a themed tree; it then changes nothing, and
  // the theme callback or changeEvent() calls it again.
  StyledText(QString text, orvia::AppTextStyle style, bool emphasized = false, Ink ink = Ink::normal, bool mono = false)
      : QLabel(std::move(text)), style_(style), emphasized_(emphasized), ink_(ink), mono_(mono), theme_(this, [this] { apply(); }) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    apply();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // The labels are created without a parent and get one when their layout belongs to a card, so
    // the theme is looked up again at that moment.
    if (event->type() == QEvent::ParentChange) apply();
  }

 private:
  void apply() {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, style_, emphasized_));
    if (mono_) s = toJetBrainsMono(s);
    setFont(s.toFont());
    const auto& scheme = theme->colorScheme();
    QColor colour = ink_ == Ink::secondary ? scheme.onSurfaceVariant.toQColor()
                    : ink_ == Ink::primary ? scheme.primary.toQColor()
                                           : scheme.onSurface.toQColor();
    // Works on a copy of the current palette and changes only WindowText, the role QLabel paints
    // its text with, so the other roles keep their values.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
  }
  orvia::AppTextStyle style_;
  bool emphasized_;
  Ink ink_;
  bool mono_;
  // Declared last because members are initialised in declaration order: the style fields that
  // apply() reads are set before the context that can call it exists.
  orvia::WidgetThemeContext theme_;
};

// A rounded surface of the card level (or a primary tint for the example).
class HelpCard : public QWidget {
 public:
  // A theme change needs only a repaint, because paintEvent() reads the colours afresh and no
  // colour is stored.
  explicit HelpCard(bool tinted) : tinted_(tinted), theme_(this, [this] { update(); }) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = orvia::colorOf(orvia::SurfaceLevel::card, theme->colorScheme()).toQColor();
    if (tinted_) {
      fill = theme->colorScheme().primary.toQColor();
      fill.setAlphaF(0.08);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, fill);
  }

 private:
  bool tinted_;
  orvia::WidgetThemeContext theme_;
};

// The card is returned without a parent: the caller's layout takes it over, and the layouts here
// hand their widgets to the card.
QWidget* helpSection(const QString& title, orvia::GlyphPtr glyph, const std::vector<HelpRow>& rows,
                     std::optional<QString> note) {
  auto* card = new HelpCard(false);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, orvia::space::lg);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->setSpacing(orvia::space::sm);
  auto* icon = new orvia::GlyphIcon(std::move(glyph));
  icon->setIconSize(20);
  icon->setFixedSize(22, 22);
  header->addWidget(icon);
  header->addWidget(new StyledText(title, orvia::AppTextStyle::headline, true), 1);
  column->addLayout(header);
  for (const auto& row : rows) {
    auto* line = new QHBoxLayout;
    line->setSpacing(orvia::space::sm);
    auto* label = new StyledText(row.label, orvia::AppTextStyle::footnote, true);
    // Each row has its own layout, so only this fixed width makes the descriptions start at the
    // same x in all rows. A longer label wraps within it.
    label->setFixedWidth(128);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(label, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new StyledText(row.description, orvia::AppTextStyle::footnote, false, StyledText::Ink::secondary));
    if (row.example) {
      // A path has no spaces: it may break after a separator, or at a large text scale on a
      // narrow window it would be wider than its column and squeeze the rows around it.
      QString shown = *row.example;
      shown.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
      auto* example = new StyledText(shown, orvia::AppTextStyle::footnote, false, StyledText::Ink::normal, true);
      // Assistive tools get the original string, without the invisible characters added to the
      // copy.
      example->setAccessibleName(*row.example);
      text->addWidget(example);
    }
    line->addLayout(text, 1);
    column->addLayout(line);
  }
  if (note) column->addWidget(new StyledText(*note, orvia::AppTextStyle::footnote, false, StyledText::Ink::secondary));
  return card;
}

QWidget* helpExample() {
  const AppLocalizations t;
  auto* card = new HelpCard(true);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, orvia::space::lg);
  column->setSpacing(orvia::space::sm);
  column->addWidget(new StyledText(t.addedRulesHelpExampleTitle(), orvia::AppTextStyle::headline, true));
  column->addWidget(new StyledText(t.addedRulesHelpExampleDetail(), orvia::AppTextStyle::footnote, false, StyledText::Ink::secondary));
  auto* pairs = new QGridLayout;
  pairs->setHorizontalSpacing(orvia::space::md);
  pairs->setVerticalSpacing(2);
  // The type and the address are literals and read the same in every language, while the target
  // comes from matchTarget(), the call that also labels its row in the section on targets.
  const std::vector<std::pair<QString, QString>> values{{t.proxyType(), QStringLiteral("DOMAIN")},
                                                        {t.content(), QStringLiteral("www.google.com")},
                                                        {t.splitStrategy(), t.matchTarget()}};
  int col = 0;
  for (const auto& [label, value] : values) {
    pairs->addWidget(new StyledText(label, orvia::AppTextStyle::caption1, false, StyledText::Ink::secondary), 0, col);
    pairs->addWidget(new StyledText(value, orvia::AppTextStyle::footnote, true, StyledText::Ink::primary, true), 1, col);
    ++col;
  }
  column->addLayout(pairs);
  column->addWidget(new StyledText(t.addedRulesHelpSave(), orvia::AppTextStyle::footnote, false, StyledText::Ink::secondary));
  return card;
}

// Built on the first call and shared afterwards. The dots sit at the same heights as the lines, 7,
// 12 and 17, so they read as bullets.
const orvia::GlyphPtr& listGlyph() {
  static const orvia::GlyphPtr glyph = std::make_shared<const orvia::Glyph>(orvia::Glyph{
      {orvia::glyph::polyline(orvia::GlyphRole::line, {{9, 7}, {20, 7}}), orvia::glyph::polyline(orvia::GlyphRole::line, {{9, 12}, {20, 12}}),
       orvia::glyph::polyline(orvia::GlyphRole::line, {{9, 17}, {20, 17}}), orvia::glyph::circle(orvia::GlyphRole::detail, 5, 7, 1.2, true),
       orvia::glyph::circle(orvia::GlyphRole::detail, 5, 12, 1.2, true), orvia::glyph::circle(orvia::GlyphRole::detail, 5, 17, 1.2, true)},
      false});
  return glyph;
}

// A column at most 560 wide, centred in the page.
class CentredColumn : public QWidget {
 public:
  // Becomes the parent of the content and so deletes it. No layout is installed, which is why
  // geometry and size requests are handled by hand below.
  explicit CentredColumn(QWidget* content) : content_(content) { content_->setParent(this); }
  QSize sizeHint() const override { return QSize(560, heightForWidth(560)); }
  bool hasHeightForWidth() const override { return true; }
  // Measures the content at the width it will really get: 560 for a page 800 wide, 400 for one 400
  // wide. The content needs a height-for-width layout, since QWidget otherwise answers -1.
  int heightForWidth(int width) const override { return content_->heightForWidth(std::min(width, 560)); }
  QWidget* content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // At a width of 800 the content is 560 wide and starts at 120; at 400 it fills the width and
    // starts at 0.
    const int w = std::min(width(), 560);
    content_->setGeometry((width() - w) / 2, 0, w, height());
  }
  // Placed by hand: texts laid out anew (a new text scale) make the column ask for its height.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      // The size may be unchanged, in which case Qt sends no resize event, so the placing is run
      // directly. resizeEvent() does not read its argument, so null is fine.
      resizeEvent(nullptr);
    }
    return QWidget::event(event);
  }

 private:
  QWidget* content_;
};

}  // namespace

// Nests the cards in a plain column, that in the centred column, that in the scroller and that in
// the page. Only the page gets `parent`; the inner widgets are made without one and taken over as
// they are added.
QWidget* buildAddedRulesHelp(QWidget* parent) {
  const AppLocalizations t;
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, orvia::space::sm, 0, 0);
  column->setSpacing(orvia::space::lg);
  column->addWidget(new StyledText(t.addedRulesHelpIntro(), orvia::AppTextStyle::subheadline, false, StyledText::Ink::secondary));
  const QString processName = QStringLiteral("chrome.exe");
  const QString processPath = QStringLiteral("C:\\Apps\\Chrome\\chrome.exe");
  column->addWidget(helpSection(t.proxyType(), listGlyph(),
                                {{QStringLiteral("DOMAIN"), t.addedRulesHelpDomain(), std::nullopt},
                                 {QStringLiteral("DOMAIN-SUFFIX"), t.addedRulesHelpDomainSuffix(), std::nullopt},
                                 {QStringLiteral("DOMAIN-KEYWORD"), t.addedRulesHelpDomainKeyword(), std::nullopt},
                                 {QStringLiteral("IP-CIDR"), t.addedRulesHelpIpCidr(), std::nullopt},
                                 {QStringLiteral("PROCESS-NAME"), t.addedRulesHelpProcessName(), processName},
                                 {QStringLiteral("PROCESS-PATH"), t.addedRulesHelpProcessPath(), processPath}},
                                t.addedRulesHelpProcessNote()));
  column->addWidget(helpSection(t.splitStrategy(), orvia::Glyphs::graph(),
                                {{QStringLiteral("DIRECT"), t.addedRulesHelpDirect(), std::nullopt},
                                 {QStringLiteral("REJECT"), t.addedRulesHelpReject(), std::nullopt},
                                 {t.matchTarget(), t.addedRulesHelpMatchTarget(), std::nullopt},
                                 {QStringLiteral("GLOBAL"), t.addedRulesHelpGlobal(), std::nullopt}},
                                std::nullopt));
  column->addWidget(helpExample());
  auto* scroll = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  scroll->add(new CentredColumn(inner));
  auto* page = new Scaffold(ScaffoldConfig{.body = scroll, .title = t.addedRulesHelpTitle()}, parent);
  page->setObjectName(QStringLiteral("addedRulesHelp"));
  return page;
}

// The sheet supplies the parent when it calls the builder. The scroll controller it offers is not
// used, and the result of showing the sheet is dropped.
void showAddedRulesHelp(QWidget* context) {
  (void)orvia::showSnapSheet(context, [](QWidget* parent, orvia::SheetScrollController*) { return buildAddedRulesHelp(parent); });
}

}  // namespace veldra
