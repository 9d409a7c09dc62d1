#include "orvia_ui/widgets/rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <cmath>

namespace orvia {
namespace {

constexpr QChar kLineSeparator(0x2028);

// A document that only ever shows what it was given: no resource is loaded from anywhere.
class ClosedDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

QString imageName(const QString& key) { return QStringLiteral("orvia-rich-image:") + key; }

// A picture's run, kept on its format so that a new width fits it again in place.
constexpr int kImageKeyProperty = QTextFormat::UserProperty;
constexpr int kMaxImageHeightProperty = QTextFormat::UserProperty + 1;

// A picture at most `width` wide and `maxHeight` high, never enlarged.
QSizeF fittedImageSize(const QImage& image, double width, double maxHeight) {
  const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  const double w = image.width() / dpr, h = image.height() / dpr;
  const double scale = std::min({1.0, width / std::max(w, 1.0), maxHeight / std::max(h, 1.0)});
  return QSizeF(std::floor(w * scale), std::floor(h * scale));
}

}  // namespace

RichText::RichText(std::vector<RichTextRun> runs, std::function<void(const QString&)> onLink, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), onLink_(std::move(onLink)), theme_(this, [this] { rebuild(); }) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rebuild();
}

RichText::~RichText() = default;

void RichText::setImage(const QString& key, const QImage& image) {
  images_[key] = image;
  rebuild();
  updateGeometry();
}

std::unique_ptr<QTextDocument> RichText::makeDocument(double width) const {
  auto document = std::make_unique<ClosedDocument>();
  ++builds_;
  document->setDocumentMargin(0);
  document->setUndoRedoEnabled(false);
  QTextOption option = document->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(option);
  const auto theme = Theme::of(theme_);
  const QColor ink = theme ? theme->colorScheme().onSurface.toQColor() : palette().color(QPalette::WindowText);
  width = std::max(1.0, width);
  const double scale = theme_.textScale();
  if (!runs_.empty()) document->setDefaultFont(scaledTextStyle(runs_.front().style, scale).toFont());

  QTextCursor cursor(document.get());
  // One edit for all runs: outside an edit block every insert lays the block out again to
  // place the cursor, which made a paragraph of many runs quadratic.
  cursor.beginEditBlock();
  if (!runs_.empty()) {
    QTextBlockFormat block;
    block.setLineHeight(scaledTextStyle(runs_.front().style, scale).lineHeight(), QTextBlockFormat::MinimumHeight);
    cursor.setBlockFormat(block);
  }
  for (const RichTextRun& run : runs_) {
    QTextCharFormat format;
    format.setFont(scaledTextStyle(run.style, scale).toFont(), QTextCharFormat::FontPropertiesAll);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    format.setFontStrikeOut(run.strikeOut);
    format.setForeground(run.style.color.value_or(ink));
    if (run.link) {
      format.setAnchor(true);
      format.setAnchorHref(*run.link);
    }
    switch (run.kind) {
      case RichTextRun::Kind::lineBreak:
        cursor.insertText(QString(kLineSeparator), format);
        break;
      case RichTextRun::Kind::text: {
        QString text = run.text;
        text.replace(QLatin1Char('\n'), kLineSeparator);
        cursor.insertText(text, format);
        break;
      }
      case RichTextRun::Kind::image: {
        auto it = images_.find(run.imageKey);
        if (it == images_.end() || it->second.isNull()) {
          cursor.insertText(run.text, format);
          break;
        }
        const QImage& image = it->second;
        const QSizeF size = fittedImageSize(image, width, run.maxImageHeight);
        const QString name = imageName(run.imageKey);
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat picture;
        picture.merge(format);
        picture.setName(name);
        picture.setWidth(size.width());
        picture.setHeight(size.height());
        picture.setProperty(kImageKeyProperty, run.imageKey);
        picture.setProperty(kMaxImageHeightProperty, run.maxImageHeight);
        picture.setToolTip(run.text);
        cursor.insertImage(picture);
        break;
      }
    }
  }
  cursor.endEditBlock();
  document->setTextWidth(width);
  return document;
}

void RichText::rebuild() {
  fittedWidth_ = std::max(1, width());
  document_ = makeDocument(fittedWidth_);
  heights_.clear();
  ideal_.reset();
  unwrapped_.reset();
  anchor_ = cursor_ = -1;
  update();
}

QString RichText::plainText() const {
  QString text = document_->toPlainText();
  text.replace(kLineSeparator, QLatin1Char('\n'));
  text.remove(QChar::ObjectReplacementCharacter);
  return text;
}

AccessibleNode RichText::accessibleNode() const {
  QString text;
  for (const RichTextRun& run : runs_) text += run.kind == RichTextRun::Kind::lineBreak ? QStringLiteral("\n") : run.text;
  return AccessibleNode{.role = QAccessible::StaticText, .name = text.trimmed()};
}

QString RichText::selectedText() const {
  if (anchor_ < 0 || cursor_ < 0 || anchor_ == cursor_) return QString();
  QTextCursor c(document_.get());
  c.setPosition(anchor_);
  c.setPosition(cursor_, QTextCursor::KeepAnchor);
  QString text = c.selectedText();
  text.replace(kLineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.remove(QChar::ObjectReplacementCharacter);
  return text;
}

void RichText::selectAll() {
  anchor_ = 0;
  QTextCursor c(document_.get());
  c.movePosition(QTextCursor::End);
  cursor_ = c.position();
  update();
}

std::optional<QString> RichText::linkAt(QPointF point) const {
  fitWidth();
  const QString href = document_->documentLayout()->anchorAt(point);
  if (href.isEmpty()) return std::nullopt;
  return href;
}

std::vector<QString> RichText::shownImages() const {
  std::vector<QString> keys;
  for (const RichTextRun& run : runs_) {
    if (run.kind != RichTextRun::Kind::image) continue;
    auto it = images_.find(run.imageKey);
    if (it != images_.end() && !it->second.isNull()) keys.push_back(run.imageKey);
  }
  return keys;
}

void RichText::fitImages(int width) const {
  width = std::max(1, width);
  if (images_.empty() || width == fittedWidth_) return;
  fittedWidth_ = width;
  // The pictures' formats take the sizes for the new width; the text itself stays as built.
  std::vector<std::pair<int, QTextImageFormat>> refits;
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat picture = fragment.charFormat().toImageFormat();
      const auto image = images_.find(picture.property(kImageKeyProperty).toString());
      if (image == images_.end()) continue;
      const QSizeF size = fittedImageSize(image->second, width, picture.doubleProperty(kMaxImageHeightProperty));
      if (picture.width() == size.width() && picture.height() == size.height()) continue;
      picture.setWidth(size.width());
      picture.setHeight(size.height());
      // One character per picture (a fragment may hold several of the same format).
      for (int i = 0; i < fragment.length(); ++i) refits.emplace_back(fragment.position() + i, picture);
    }
  }
  if (refits.empty()) return;
  QTextCursor cursor(document_.get());
  cursor.beginEditBlock();
  for (const auto& [position, picture] : refits) {
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture);
  }
  cursor.endEditBlock();
}

int RichText::heightForWidth(int width) const {
  if (auto it = heights_.find(width); it != heights_.end()) return it->second;
  // Pictures are fitted to the width: measured as they will be drawn at that width, not as
  // they are fitted now (a picture fitted to a narrow first width was cut off at the bottom).
  // Layouts ask for the width they are about to give: the text is laid out at it in place, so
  // the resize that follows finds it done (painting and hit tests lay out at the real width).
  // At least as wide as the unwrapped text (without pictures, which follow the width), it
  // breaks nowhere: the unwrapped height, without a layout. Column hints ask every text at
  // their widest one's width.
  if (unwrapped_ && images_.empty() && width >= std::ceil(unwrapped_->width())) {
    const int h = int(std::ceil(unwrapped_->height()));
    heights_.emplace(width, h);
    return h;
  }
  fitImages(width);
  if (document_->textWidth() != std::max(1, width)) document_->setTextWidth(std::max(1, width));
  const int h = int(std::ceil(document_->size().height()));
  heights_.emplace(width, h);
  return h;
}

QSize RichText::sizeHint() const {
  if (ideal_) return *ideal_;
  // The unwrapped width, measured on the shown document; when it is the ideal width, the
  // unwrapped height is the height at it (no second layout).
  document_->setTextWidth(-1);
  const QSizeF unwrapped = document_->size();
  const int w = int(std::ceil(std::min(unwrapped.width(), 560.0)));
  if (images_.empty()) unwrapped_ = unwrapped;
  if (unwrapped.width() <= 560 && !heights_.count(w) && images_.empty()) heights_.emplace(w, int(std::ceil(unwrapped.height())));
  ideal_ = QSize(w, heightForWidth(w));
  return *ideal_;
}

QSize RichText::minimumSizeHint() const {
  // Before any layout gave it a width, its width is the toolkit's default (100): a long text
  // laid out that narrow cost more than all its other layouts; the ideal width stands in.
  if (!testAttribute(Qt::WA_Resized)) return QSize(0, sizeHint().height());
  return QSize(0, heightForWidth(std::max(1, width())));
}

void RichText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Laid out at the new width when it is painted or hit: a layout pass resizes every text of
  // a long column, most of them out of sight.
  update();
}

void RichText::fitWidth() const {
  fitImages(width());
  if (document_->textWidth() != std::max(1, width())) document_->setTextWidth(std::max(1, width()));
}

void RichText::paintEvent(QPaintEvent*) {
  fitWidth();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(rect());
  if (anchor_ >= 0 && cursor_ >= 0 && anchor_ != cursor_) {
    QTextCursor c(document_.get());
    c.setPosition(anchor_);
    c.setPosition(cursor_, QTextCursor::KeepAnchor);
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = c;
    const auto theme = Theme::of(theme_);
    QColor fill = theme ? theme->colorScheme().primary.toQColor() : palette().color(QPalette::Highlight);
    fill.setAlphaF(0.28);
    selection.format.setBackground(fill);
    context.selections.push_back(selection);
  }
  document_->documentLayout()->draw(&painter, context);
}

int RichText::positionAt(QPointF point) const {
  fitWidth();
  return document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
}

void RichText::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedLink_ = linkAt(event->position());
  if (pressedLink_) return;
  anchor_ = cursor_ = positionAt(event->position());
  selecting_ = true;
  update();
}

void RichText::mouseMoveEvent(QMouseEvent* event) {
  setCursor(linkAt(event->position()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
  if (selecting_) {
    cursor_ = positionAt(event->position());
    update();
  }
}

void RichText::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  selecting_ = false;
  if (pressedLink_) {
    const auto link = linkAt(event->position());
    const auto pressed = std::exchange(pressedLink_, std::nullopt);
    if (link && *link == *pressed && onLink_) onLink_(*link);
  }
}

void RichText::mouseDoubleClickEvent(QMouseEvent* event) {
  QTextCursor c(document_.get());
  c.setPosition(positionAt(event->position()));
  c.select(QTextCursor::WordUnderCursor);
  anchor_ = c.anchor();
  cursor_ = c.position();
  update();
}

void RichText::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return copy();
  if (event->matches(QKeySequence::SelectAll)) return selectAll();
  QWidget::keyPressEvent(event);
}

void RichText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The default ink comes from the theme above, which a new parent may change.
  if (event->type() == QEvent::ParentChange) rebuild();
}

void RichText::copy() const {
  const QString text = selectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace orvia
