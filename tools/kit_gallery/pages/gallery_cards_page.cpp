// Cards on the surface levels (page → card → block → inset), their selected, error, static and
// suspended looks, info headers, action rows, and a plain surface with its side and a divider.
#include <QPainter>

#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// One line of text in the default text style of the surface it stands on.
class SurfaceText : public QWidget {
 public:
  // Lets presses fall through to the card underneath.
  SurfaceText(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Looked up on every call rather than stored, so the text follows the surface it is moved onto.
  // Without a default text style above it, the gallery's subheadline is used.
  TextStyle style() const {
    if (auto s = DefaultTextStyle::of(this)) return *s;
    return GalleryLook::of(this).style(AppTextStyle::subheadline);
  }
  QSize sizeHint() const override {
    const TextStyle s = style();
    // The cast drops the fraction and the 2 px make up for it: an advance of 61.7 becomes 63.
    return QSize(static_cast<int>(QFontMetricsF(s.toFont()).horizontalAdvance(text_)) + 2,
                 static_cast<int>(std::ceil(s.lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawTextLine(p, QPointF(0, 0), text_, style());
  }

 private:
  QString text_;
};

// A glyph and a label side by side (card content).
class IconLabel : public QWidget {
 public:
  IconLabel(GlyphPtr glyph, QString text, QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_ = new GlyphIcon(std::move(glyph), this);
    label_ = new SurfaceText(std::move(text), this);
  }
  QSize sizeHint() const override {
    const QSize l = label_->sizeHint();
    // Icon, gap and text: a label 63 wide gives 93. The height never falls below the icon's 20.
    return QSize(20 + 10 + l.width(), std::max(20, l.height()));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    icon_->setGeometry(0, (height() - 20) / 2, 20, 20);
    const QSize l = label_->sizeHint();
    // Starts at 30, after the 20 px icon and the 10 px gap, and keeps its natural size however
    // wide the parent is.
    label_->setGeometry(30, (height() - l.height()) / 2, l.width(), l.height());
  }

 private:
  GlyphIcon* icon_;
  SurfaceText* label_;
};

// Places everything at fixed coordinates in the constructor, levels and headers on the left and
// looks on the right; painting adds just the background and the page header.
class CardsPage : public LookedWidget {
 public:
  explicit CardsPage(QWidget* parent) : LookedWidget(parent) {
    const QMarginsF pad(16, 12, 16, 12);
    // Levels: a card on the page holding a block card holding an inset card.
    auto* insetCard = new Card(CardConfig{.onPressed = [] {}, .padding = pad},
                               new IconLabel(Glyphs::bolt(), QStringLiteral("Inset")));
    auto* blockBody = new QWidget;
    auto* blockCard = new Card(CardConfig{.onPressed = [] {}, .padding = pad}, blockBody);
    auto* blockLabel = new IconLabel(Glyphs::graph(), QStringLiteral("Block"), blockBody);
    blockLabel->setGeometry(0, 0, 200, 24);
    // The levels are made separately and joined by setParent; no config names a level, so nesting
    // is what sets the three cards apart. The geometry comes afterwards because setParent moves a
    // widget to the origin of its new parent.
    insetCard->setParent(blockBody);
    insetCard->setGeometry(0, 36, 220, 48);
    // The height is the inset card's 36 + 48. The block card's width of 272 is this 240 plus 16 px
    // of padding on each side.
    blockBody->setFixedSize(240, 84);
    auto* outerBody = new QWidget;
    // Zero padding lets the header span the full 400 px; the block card gets its margin from its
    // own x of 16.
    auto* outer = new Card(CardConfig{.onPressed = [] {}, .padding = QMarginsF(0, 0, 0, 0)}, outerBody, this);
    outerBody->setFixedSize(400, 200);
    auto* header = new InfoHeader(Info{QStringLiteral("Surface levels"), Glyphs::globe()}, {}, outerBody);
    header->setGeometry(0, 0, 400, 56);
    blockCard->setParent(outerBody);
    blockCard->setGeometry(16, 60, 272, 116);
    outer->setGeometry(24, 88, 400, 200);

    // Looks.
    struct Look {
      const char* label;
      CardConfig config;
    };
    // Designated initialisers must follow the order in which CardConfig declares its fields.
    // "Static" is the entry without onPressed.
    const Look looks[] = {
        {"Enabled", {.onPressed = [] {}, .padding = pad}},
        {"Static", {.padding = pad}},
        {"Suspended", {.suspended = true, .onPressed = [] {}, .padding = pad}},
        {"Selected", {.selected = true, .onPressed = [] {}, .padding = pad}},
        {"Highlighted", {.selected = true, .highlightsSelection = true, .onPressed = [] {}, .padding = pad}},
        {"Error", {.hasError = true, .onPressed = [] {}, .padding = pad}},
    };
    int y = 88;
    for (const Look& l : looks) {
      auto* card = new Card(l.config, new IconLabel(Glyphs::pin(), QString::fromLatin1(l.label)), this);
      card->setGeometry(456, y, 220, 48);
      // 48 px of card and 10 px of gap: the six cards start at 88, 146, 204, 262, 320 and 378.
      y += 58;
    }

    // Headers and action rows on a card.
    auto* headerBody = new QWidget;
    headerBody->setFixedSize(400, 112);
    auto* headerCard = new Card(CardConfig{.padding = QMarginsF()}, headerBody, this);
    auto* action = new GlyphIcon(Glyphs::search());
    action->setIconSize(20.0);
    action->setFixedSize(28, 28);
    auto* withActions = new InfoHeader(Info{QStringLiteral("Connections"), Glyphs::graph()}, {action}, headerBody);
    withActions->setGeometry(0, 0, 400, withActions->sizeHint().height());
    auto* longHeader = new InfoHeader(
        Info{QStringLiteral("A header whose title is far too long for the card it sits on"), Glyphs::info()}, {}, headerBody);
    longHeader->setGeometry(0, 52, 400, longHeader->sizeHint().height());
    // Replaces the whole config and makes the card pressable. The zero padding is repeated because
    // nothing carries over from the earlier config.
    headerCard->setCardConfig(CardConfig{.onPressed = [] {}, .padding = QMarginsF()});
    headerCard->setGeometry(24, 312, 400, 112);

    auto* more = new MoreActionButton([] {}, QStringLiteral("All rules"), std::nullopt, this);
    // Reaches 16 px past the cards' column (24 to 424) on both sides, from 8 to 440.
    more->setGeometry(8, 440, 432, more->sizeHint().height());
    auto* moreText = new MoreActionButton([] {}, QStringLiteral("Log level"), QStringLiteral("Info"), this);
    // Stacks under the first button by its height, which the setGeometry call above has already
    // fixed.
    moreText->setGeometry(8, 440 + more->height(), 432, moreText->sizeHint().height());

    // A transparent surface with a side, and dividers.
    auto* surfaceBody = new QWidget;
    auto* surface = new Surface(SurfaceConfig{.shape = AppShape::all(12), .side = BorderSide{look().scheme().outline, 1.0}},
                                surfaceBody, this);
    surface->setGeometry(456, 448, 220, 48);
    (new SurfaceText(QStringLiteral("Surface with a side"), surfaceBody))->setGeometry(16, 14, 190, 20);
    (new Divider(16, 0, this))->setGeometry(456, 510, 220, 16);
    (new Divider(17, 1, this))->setGeometry(456, 530, 220, 17);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Cards"),
                    QStringLiteral("Levels, looks, info headers, action rows, surfaces and dividers"));
  }
};

}  // namespace

// The size has to hold the fixed layout: the right column ends at 456 + 220 = 676 and the last
// divider at 530 + 17 = 547.
ORVIA_GALLERY_PAGE(cards, "Cards", "Surfaces", QSize(720, 580), [](QWidget* parent) { return new CardsPage(parent); });

}  // namespace orvia::gallery
