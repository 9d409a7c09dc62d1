// Rich text: runs in their own styles with italic, underline and strike-through, links that
// report their key, a line break and an inline picture fitted to the width; selectable.
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "orvia_ui/widgets/rich_text.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows two rich texts above a status label, all in one column. The first text mixes run styles,
// links and a picture drawn here as a gradient; pressing a link writes its target into the label.
// The second has an image run whose key is never given a picture, so its fallback text stands in.
// Runs and pictures are tied together only by the key string.
QImage swatch() {
  QImage image(480, 160, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient g(0, 0, 480, 0);
  g.setColorAt(0, QColor(0x4F, 0x7C, 0xE0));
  g.setColorAt(1, QColor(0xE0, 0x8F, 0x4F));
  // A new QImage of this size has undefined pixels; the fill covers the whole of it, so none of
  // them show.
  p.fillRect(image.rect(), g);
  return image;
}

class RichTextPage : public QWidget {
 public:
  explicit RichTextPage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    TextStyle body;
    body.fontSize = 16;
    // The line height is a ratio of the font size: 16 px times 21/16 gives lines of 21 px. The
    // bold and mono styles are copies and keep it.
    body.height = 21.0 / 16.0;
    TextStyle bold = body;
    bold.fontWeight = 600;
    TextStyle mono = body;
    mono.fontFamily = QStringLiteral("JetBrainsMono");
    // Made before the text because the link handler captures this pointer; the column's parent
    // takes ownership once it is added.
    auto* status = new QLabel(QStringLiteral("Pressed: none"));
    std::vector<RichTextRun> runs{
        {.text = QStringLiteral("Service notice: "), .style = bold},
        {.text = QStringLiteral("maintenance is "), .style = body},
        {.text = QStringLiteral("planned"), .style = body, .italic = true},
        {.text = QStringLiteral(" for Sunday; the old address "), .style = body},
        {.text = QStringLiteral("node-1"), .style = mono, .strikeOut = true},
        {.text = QStringLiteral(" retires."), .style = body},
        {.kind = RichTextRun::Kind::lineBreak, .style = body},
        {.text = QStringLiteral("Read the "), .style = body},
        {.text = QStringLiteral("full announcement"), .style = body, .underline = true, .link = QStringLiteral("https://example.com/a")},
        {.text = QStringLiteral(" or the "), .style = body},
        {.text = QStringLiteral("help centre"), .style = body, .underline = true, .link = QStringLiteral("https://example.com/help")},
        {.text = QStringLiteral("."), .style = body},
        {.kind = RichTextRun::Kind::lineBreak, .style = body},
        {.kind = RichTextRun::Kind::image, .text = QStringLiteral("[banner]"), .style = body, .imageKey = QStringLiteral("banner"), .maxImageHeight = 120},
    };
    auto* text = new RichText(std::move(runs), [status](const QString& link) { status->setText(QStringLiteral("Pressed: ") + link); });
    // The key has to equal the imageKey of the banner run above.
    text->setImage(QStringLiteral("banner"), swatch());
    std::vector<RichTextRun> missing{{.text = QStringLiteral("A picture that did not load shows its text: "), .style = body},
                                     {.kind = RichTextRun::Kind::image, .text = QStringLiteral("[map of the new servers]"), .style = body,
                                      .imageKey = QStringLiteral("map")}};
    column->addWidget(text);
    column->addWidget(new RichText(std::move(missing)));
    column->addWidget(status);
    // Takes up the spare height, so the texts stay at the top of a taller window.
    column->addStretch(1);
  }
};

}  // namespace

ORVIA_GALLERY_PAGE(richtext, "Rich text", "Runtime", QSize(620, 460), [](QWidget* parent) { return new RichTextPage(parent); });

}  // namespace orvia::gallery
