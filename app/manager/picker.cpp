#include "manager/picker.h"

#include <QFile>
#include <QFileDialog>
#include <QImageReader>

// Texts as UTF-8 (the library's newer form of a result's text).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "base/app_path.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "l10n/app_localizations.h"
#include "net/request.h"
#include "system/url_schemes.h"

namespace veldra::manager {

namespace {

constexpr int kQrImageSide = 4096;
constexpr int kQrImageAllocationMiB = 256;

class QtFileDialogs : public FileDialogs {
 public:
  std::optional<QUrl> save(const QString& suggestedName, const QString& startFolder) override {
    const QUrl url = QFileDialog::getSaveFileUrl(nullptr, {}, QUrl::fromLocalFile(startFolder + QLatin1Char('/') + suggestedName));
    if (url.isEmpty()) return std::nullopt;
    return url;
  }
  std::optional<QString> open(const QString& startFolder, const QString& filter) override {
    const QString path = QFileDialog::getOpenFileName(nullptr, {}, startFolder, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
};

class ZxingQrImageAnalyser : public QrImageAnalyser {
 public:
  QStringList analyse(const QImage& image) const override {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
      if (result.isValid()) texts << QString::fromStdString(result.text());
    }
    return texts;
  }
};

}  // namespace

std::shared_ptr<QrImageAnalyser> defaultQrImageAnalyser() { return std::make_shared<ZxingQrImageAnalyser>(); }

std::function<QByteArray()> PickedFile::readBytes() const {
  return [path = path] {
    // The download's bound, checked before reading (and again on what was read, for a file
    // that grows or reports no size): reading and validating 200 MB held gigabytes.
    const auto tooLarge = [] { return MessageException(AppLocalizations().mitmFileTooLarge(kMaxDownloadBytes >> 20)); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read ") + path, path);
    if (file.size() > kMaxDownloadBytes) throw tooLarge();
    QByteArray bytes = file.read(kMaxDownloadBytes + 1);
    if (bytes.size() > kMaxDownloadBytes) throw tooLarge();
    return bytes;
  };
}

Picker& Picker::instance() {
  static Picker picker;
  return picker;
}

Picker::Picker()
    : dialogs(std::make_shared<QtFileDialogs>()),
      analyser(defaultQrImageAnalyser()),
      startFolder([]() -> QCoro::Task<QString> { co_return co_await appPath().downloadDirPath(); }) {}

QCoro::Task<std::optional<QUrl>> Picker::saveFile(QString fileName, QByteArray bytes) {
  const QString folder = co_await startFolder();
  const std::optional<QUrl> location = dialogs->save(fileName, folder);
  // Written beside the target and renamed over it: a failed export never leaves half a file.
  if (location && location->isLocalFile()) co_await writeAsBytesAtomically(location->toLocalFile(), bytes);
  co_return location;
}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile() {
  const QString folder = co_await startFolder();
  const std::optional<QString> path = dialogs->open(folder, {});
  if (!path) co_return std::nullopt;
  co_return PickedFile{*path};
}

QCoro::Task<std::optional<QString>> Picker::pickerConfigQRCode() {
  const QString folder = co_await startFolder();
  const std::optional<QString> path = dialogs->open(folder, QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
  if (!path) co_return std::nullopt;
  auto reader = analyser;
  const QStringList texts = co_await runInWorker([reader, file = *path] {
    QImageReader image(file);
    image.setAutoTransform(true);
    // A real photo of a code passes Qt's default allocation limit (6000 × 6000 in 32 bits is
    // 144 MB): decode within a larger bound, scaled down to a size the decoder still reads,
    // so that photos up to 8000 × 8000 work and bombs stay refused.
    image.setAllocationLimit(kQrImageAllocationMiB);
    if (const QSize size = image.size(); size.width() > kQrImageSide || size.height() > kQrImageSide) {
      image.setScaledSize(size.scaled(kQrImageSide, kQrImageSide, Qt::KeepAspectRatio));
    }
    const QImage decoded = image.read();
    return decoded.isNull() ? QStringList() : reader->analyse(decoded);
  });
  QList<std::optional<QString>> codes;
  for (const QString& text : texts) codes << text;
  if (const auto url = profileUrlFromQrCodes(codes)) co_return *url;
  throw MessageException(AppLocalizations().pleaseUploadValidQrcode());
}

}  // namespace veldra::manager
