#include "views/mitm/mitm_body_section.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

#include "base/async.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/record_copy.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/number_format.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "pages/editor_page.h"
#include "views/mitm/mitm_exchange_texts.h"

namespace veldra {

namespace {

orvia::TextStyle styleOf(QWidget* context, orvia::AppTextStyle kind, bool secondary) {
  orvia::WidgetThemeContext ctx(context);
  const auto theme = orvia::Theme::of(ctx);
  orvia::TextStyle s = orvia::themeTextStyle(*theme, kind);
  const orvia::ColorScheme& cs = theme->colorScheme();
  s.color = (secondary ? cs.onSurfaceVariant : cs.onSurface).toQColor();
  return s;
}

QString sizeText(qint64 bytes) { return traffic(double(bytes)).show(); }

// A picture decoded from the bytes in a worker, fitted into at most 240 high and centred;
// "Binary data" when the bytes are no picture.
class BodyImage : public QWidget {
 public:
  BodyImage(const QByteArray& bytes, QWidget* parent = nullptr) : QWidget(parent) {
    // Started once built: a small picture's worker may be done before the section is, and its
    // answer would then be taken while the section is still being built.
    QTimer::singleShot(0, this, [self = QPointer<BodyImage>(this), bytes] {
      if (self) (void)decode(self, bytes);
    });
  }
  bool decoded() const { return !image_.isNull(); }
  QSize sizeHint() const override {
    if (image_.isNull()) return QSize(200, 56);
    return QSize(200, int(std::min(240.0, double(image_.height()))) + 24);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    if (image_.isNull()) return 56;
    const double w = std::max(1, width - 32);
    const double scale = std::min({1.0, w / image_.width(), 240.0 / image_.height()});
    return int(std::ceil(image_.height() * scale)) + 24;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (label_) label_->setGeometry(16, 0, std::max(0, width() - 32), height());
  }
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = std::max(1, width() - 32);
    const double scale = std::min({1.0, w / image_.width(), 240.0 / image_.height()});
    const QSizeF size(image_.width() * scale, image_.height() * scale);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawImage(target, image_);
  }

 private:
  static QCoro::Task<void> decode(QPointer<BodyImage> self, QByteArray bytes) {
    QImage image = co_await runInWorker([bytes] { return decodeMitmBodyImage(bytes); });
    if (self) self->setDecoded(std::move(image));
  }
  void setDecoded(QImage image) {
    image_ = std::move(image);
    if (image_.isNull()) {
      label_ = new orvia::EmojiText(AppLocalizations().binaryData(), std::nullopt, 1, std::nullopt, this);
      label_->setGeometry(16, 0, std::max(0, width() - 32), height());
      label_->show();
    }
    updateGeometry();
    update();
  }

  QImage image_;
  orvia::EmojiText* label_ = nullptr;
};

// The trailing size text of the row that opens the hexadecimal page.
QWidget* sizeLabel(QWidget* context, qint64 bytes) {
  return new orvia::EmojiText(sizeText(bytes), styleOf(context, orvia::AppTextStyle::subheadline, true), 1);
}

}  // namespace

QImage decodeMitmBodyImage(const QByteArray& bytes, qint64 maxPixels) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  const qint64 pixels = qint64(size.width()) * size.height();
  if (size.isValid() && pixels > maxPixels) {
    const double scale = std::sqrt(double(maxPixels) / double(pixels));
    reader.setScaledSize(QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))));
  }
  return reader.read();
}

std::optional<QString> mitmBodyFooter(const AppLocalizations& l10n, const MitmBodyContent& content) {
  QStringList lines;
  if (!content.encoding.isEmpty()) {
    lines << l10n.httpBodyUndecoded(content.encoding);
  } else if (content.truncated) {
    lines << l10n.httpBodyTruncated();
  }
  if (content.format == MitmBodyFormat::protobuf && content.encoding.isEmpty()) lines << l10n.httpBodyProtobufGuess();
  if (lines.isEmpty()) return std::nullopt;
  return lines.join(QLatin1Char('\n'));
}

orvia::TextStyle mitmBodyPreviewStyle(QWidget* context) {
  return toJetBrainsMono(styleOf(context, orvia::AppTextStyle::footnote, false));
}

void loadMitmBodyPreviewFont(QWidget* context) {
  orvia::warmTextStyle(mitmBodyPreviewStyle(context), context->devicePixelRatioF());
}

MitmBodySection::MitmBodySection(state::Container& container, QString title, MitmBodyContent content, QWidget* parent)
    : QWidget(parent), container_(container), title_(std::move(title)), content_(std::move(content)) {
  const AppLocalizations l10n;
  std::vector<QWidget*> rows;
  std::optional<QString> footer;
  QPointer<MitmBodySection> self(this);
  const auto openHexRow = [&](const QString& label) {
    return ListItem::plain(ListItemParts{.title = label, .trailing = sizeLabel(this, content_.bytes.size())},
                           [self] { if (self) self->openHex(); });
  };
  if (content_.bytes.isEmpty()) {
    rows.push_back(ListItem::plain(ListItemParts{.title = l10n.httpBodyNotKept()}));
  } else {
    footer = mitmBodyFooter(l10n, content_);
    switch (content_.kind) {
      case MitmBodyKind::binary:
        rows.push_back(openHexRow(l10n.binaryData()));
        break;
      case MitmBodyKind::image:
        rows.push_back(new orvia::DecorationListItem(new BodyImage(content_.bytes)));
        rows.push_back(openHexRow(l10n.hex()));
        break;
      case MitmBodyKind::text: {
        auto* preview = new orvia::EmojiText(content_.preview,
                                             mitmBodyPreviewStyle(this));
        preview->setObjectName(QStringLiteral("mitmBodyPreview"));
        rows.push_back(new orvia::DecorationListItem(
            preview, orvia::DecorationListItemConfig{.onTap = [self] { if (self) self->openText(); }}));
        if (content_.preview.size() < content_.text.size()) {
          rows.push_back(ListItem::plain(ListItemParts{.title = l10n.viewAll()}, [self] { if (self) self->openText(); }));
        }
        rows.push_back(openHexRow(l10n.hex()));
        break;
      }
    }
  }
  section_ = orvia::generateSection(std::move(rows), title_, footer);
  section_->setParent(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(section_);
}

void MitmBodySection::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void MitmBodySection::openText() {
  state::Container* c = &container_;
  EditorPageConfig config{.title = title_, .text = content_.text, .language = content_.language,
                          .schema = EditorSchema::config, .readOnly = true};
  orvia::BaseNavigator::push(this, [c, config](QWidget* parent) -> QWidget* { return new EditorPage(*c, config, parent); });
}

void MitmBodySection::openHex() {
  const QString title = title_;
  const MitmBodyContent content = content_;
  orvia::BaseNavigator::push(this, [title, content](QWidget* parent) -> QWidget* { return new MitmHexView(title, content, parent); });
}

// ---- the hexadecimal page

namespace {

// The lines stand this far inside their rows, and the rows this much less inside the page,
// so the text keeps the page's margin of 16.
constexpr double kHexRowInset = 8;

class HexRow : public orvia::ListItem {
 public:
  const QByteArray* bytes = nullptr;
  const QFont* font = nullptr;
  QColor colour, focusRing;
  qint64 line = 0;  // -1: the truncation note
  QString note;
  int perLine = 16;
  double extent = 20;
  double layout(double) override { return extent; }
  void paint(QPainter& painter, const QRectF& rect) const override {
    if (keyboardFocused()) orvia::paintRowFocusRing(painter, rect, {6, 6, 6, 6}, focusRing);
    painter.setFont(*font);
    painter.setPen(colour);
    const QString text = line < 0 ? note : mitmHexLine(*bytes, line * perLine, perLine);
    // The text keeps clear of the ring around the row.
    painter.drawText(rect.adjusted(kHexRowInset, 0, -kHexRowInset, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
  }
};

}  // namespace

class MitmHexView::Lines : public orvia::ListChildDelegate {
 public:
  explicit Lines(const MitmBodyContent& content) : content_(content) {}
  bool note() const { return content_.truncated; }
  qint64 lines() const { return (content_.bytes.size() + perLine - 1) / perLine; }
  std::size_t itemCount() const override { return std::size_t(lines() + (note() ? 1 : 0)); }
  orvia::ItemKey keyOf(std::size_t index) const override { return index; }
  std::optional<std::size_t> indexOfKey(orvia::ItemKey key) const override {
    if (key < itemCount()) return std::size_t(key);
    return std::nullopt;
  }
  std::unique_ptr<orvia::ListItem> build(std::size_t index, std::unique_ptr<orvia::ListItem> recycled) override {
    std::unique_ptr<HexRow> row(dynamic_cast<HexRow*>(recycled.release()));
    if (!row) row = std::make_unique<HexRow>();
    row->bytes = &content_.bytes;
    row->perLine = perLine;
    const bool isNote = note() && index == 0;
    row->line = isNote ? -1 : qint64(index) - (note() ? 1 : 0);
    row->font = isNote ? &noteFont : &font;
    row->colour = isNote ? noteColour : colour;
    row->focusRing = focusRing;
    row->note = noteText;
    row->extent = isNote ? noteExtent : lineExtent;
    row->markNeedsPaint();
    return row;
  }
  bool rebuildRepaints() const override { return true; }
  double estimateExtent(std::optional<std::size_t> index, double) override {
    if (!index) return note() ? 0 : lineExtent;
    return note() && *index == 0 ? noteExtent : lineExtent;
  }

  int perLine = 16;
  QFont font, noteFont;
  QColor colour, noteColour, focusRing;
  QString noteText;
  double lineExtent = 20, noteExtent = 28;

 private:
  const MitmBodyContent& content_;
};

MitmHexView::MitmHexView(QString title, MitmBodyContent content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), theme_(this, [this] { remeasure(); }) {
  lines_ = std::make_unique<Lines>(content_);
  list_ = new orvia::OrviaListView(*lines_);
  list_->setObjectName(QStringLiteral("mitmHexLines"));
  QPointer<MitmHexView> self(this);
  const AppLocalizations l10n;
  auto copy = orvia::PopupMenuItem::make({.label = l10n.copyAsBase64(), .onSelected = [self] {
                                            if (self) (void)self->copyBase64();
                                          }});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = list_, .title = title, .menuItems = {copy}}, this);
  if (parent != nullptr) resize(parent->size());
  measure();
}

MitmHexView::~MitmHexView() = default;

qint64 MitmHexView::lineCount() const { return lines_->lines(); }

void MitmHexView::measure() {
  // The lines are painted here: laid out at the frame's text scale, measured again when it changes.
  const orvia::TextStyle style = orvia::laidOutTextStyle(theme_, mitmBodyPreviewStyle(this));
  lines_->font = style.toFont();
  lines_->colour = style.color.value_or(QColor(Qt::black));
  const orvia::TextStyle note = orvia::laidOutTextStyle(theme_, styleOf(this, orvia::AppTextStyle::footnote, true));
  lines_->noteFont = note.toFont();
  lines_->noteColour = note.color.value_or(QColor(Qt::gray));
  lines_->noteText = AppLocalizations().httpBodyTruncated();
  lines_->focusRing = orvia::focusRingSide(orvia::colorSchemeOf(theme_)).color.toQColor();
  const QFontMetricsF metrics(lines_->font);
  charWidth_ = metrics.horizontalAdvance(QLatin1Char('0'));
  lineHeight_ = std::ceil(std::max(style.lineHeight() * 1.0, metrics.height()));
  lines_->lineExtent = lineHeight_ + 4;
  lines_->noteExtent = std::ceil(QFontMetricsF(lines_->noteFont).height()) + 12;
  perLine_ = mitmHexPerLine(width(), charWidth_, content_.bytes.size());
  lines_->perLine = perLine_;
}

void MitmHexView::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  if (width() != measuredWidth_) {
    measuredWidth_ = width();
    remeasure();
    list_->setPadding(QMarginsF(16 - kHexRowInset, orvia::contentTopPaddingOf(list_), 16 - kHexRowInset, 32));
  }
}

void MitmHexView::remeasure() {
  const int before = perLine_;
  const double extent = lines_->lineExtent;
  const QFont font = lines_->font;
  const std::tuple colours{lines_->colour, lines_->noteColour, lines_->focusRing};
  measure();
  // Every line's extent is kept: tell the list only when the lines changed; new colours or a
  // new font paint the rows again.
  if (perLine_ != before || lines_->lineExtent != extent ||
      colours != std::tuple{lines_->colour, lines_->noteColour, lines_->focusRing}) {
    list_->dataChanged();
  } else if (lines_->font != font) {
    list_->update();
  }
}

QCoro::Task<bool> MitmHexView::copyBase64() {
  QPointer<MitmHexView> self(this);
  const bool confirmed = co_await confirmCapturedData(AppLocalizations().copyAsBase64());
  if (!confirmed || !self) co_return false;
  const QByteArray bytes = content_.bytes;
  const QString text = co_await runInWorker([bytes] { return QString::fromLatin1(bytes.toBase64()); });
  QGuiApplication::clipboard()->setText(text);
  if (self && self->isVisible()) {
    manager::dialogs().showBanner(AppLocalizations().copySuccess(), orvia::BannerLevel::success);
  }
  co_return true;
}

}  // namespace veldra
