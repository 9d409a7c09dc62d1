#pragma once
// The body of one side of a captured exchange: an inline text preview, an image or a row for
// opaque bytes, with notes on how the body was read. The whole text opens read-only in the
// editor page; the bytes open in a hexadecimal page that builds only the lines near its
// viewport and copies the bytes as Base64.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "mitm/body_decoding.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"

namespace orvia {
class OrviaListView;
struct TextStyle;
}

namespace veldra {

class AppLocalizations;
class Scaffold;

// The footer lines of a body section joined by a line feed; none without any.
std::optional<QString> mitmBodyFooter(const AppLocalizations& l10n, const MitmBodyContent& content);

// The monospace style of a text body's preview, under `context`'s theme.
orvia::TextStyle mitmBodyPreviewStyle(QWidget* context);

// Loads the preview's monospace font and its glyphs (their first use costs the better part of
// a frame), so that a turn of its own pays for them while the body is still being read and
// decoded; nearly free once the list of exchanges has warmed them.
void loadMitmBodyPreviewFont(QWidget* context);

// The most pixels a captured picture is decoded at; a larger one is decoded scaled down to it.
inline constexpr qint64 kMitmBodyImageMaxPixels = 16 * 1024 * 1024;
// Decodes a captured picture (a worker's job: big pictures take long); null when the bytes are
// no picture.
QImage decodeMitmBodyImage(const QByteArray& bytes, qint64 maxPixels = kMitmBodyImageMaxPixels);

class MitmBodySection : public QWidget {
 public:
  MitmBodySection(state::Container& container, QString title, MitmBodyContent content, QWidget* parent = nullptr);
  // Opens the whole text in the read-only editor page.
  void openText();
  void openHex();
  const MitmBodyContent& content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  state::Container& container_;
  QString title_;
  MitmBodyContent content_;
  QWidget* section_ = nullptr;
};

class MitmHexView : public QWidget {
 public:
  MitmHexView(QString title, MitmBodyContent content, QWidget* parent = nullptr);
  ~MitmHexView() override;
  int bytesPerLine() const { return perLine_; }
  qint64 lineCount() const;
  double lineHeight() const { return lineHeight_; }
  orvia::OrviaListView* list() const { return list_; }
  // The bytes as Base64 (encoded in a worker) on the clipboard, after the private-data warning.
  QCoro::Task<bool> copyBase64();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Lines;
  void measure();
  void remeasure();
  MitmBodyContent content_;
  std::unique_ptr<Lines> lines_;
  Scaffold* scaffold_ = nullptr;
  orvia::OrviaListView* list_ = nullptr;
  int perLine_ = 16;
  double charWidth_ = 8;
  double lineHeight_ = 16;
  double measuredWidth_ = -1;
  orvia::WidgetThemeContext theme_;
};

}  // namespace veldra
