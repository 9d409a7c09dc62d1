#pragma once
// The platform's open and save dialogs, always starting in the downloads folder, and the
// QR-code import that turns a picked image into a profile address.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace veldra::manager {

// The dialogs themselves (Qt's file dialogs unless a test gives its own).
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual std::optional<QUrl> save(const QString& suggestedName, const QString& startFolder) = 0;
  virtual std::optional<QString> open(const QString& startFolder, const QString& filter) = 0;
};

// Finds QR codes in an image (QR format only) and answers the raw text of each.
class QrImageAnalyser {
 public:
  virtual ~QrImageAnalyser() = default;
  virtual QStringList analyse(const QImage& image) const = 0;
};
std::shared_ptr<QrImageAnalyser> defaultQrImageAnalyser();

struct PickedFile {
  QString path;
  // Reads the whole file when called.
  std::function<QByteArray()> readBytes() const;
};

class Picker {
 public:
  static Picker& instance();
  Picker();

  QCoro::Task<std::optional<QUrl>> saveFile(QString fileName, QByteArray bytes);
  QCoro::Task<std::optional<PickedFile>> pickerFile();
  // A profile address, none when cancelled; MessageException "Please upload a valid QR
  // code" when the image holds no usable code.
  QCoro::Task<std::optional<QString>> pickerConfigQRCode();

  std::shared_ptr<FileDialogs> dialogs;
  std::shared_ptr<QrImageAnalyser> analyser;
  std::function<QCoro::Task<QString>()> startFolder;  // the downloads folder by default
};

}  // namespace veldra::manager
