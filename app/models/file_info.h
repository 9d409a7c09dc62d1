#pragma once
// A stored file's size and modification time.

#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/text_form.h"

namespace veldra {

struct FileInfo {
  qint64 size = 0;
  std::optional<QDateTime> lastModified;  // none when unreadable or before 1971
  bool operator==(const FileInfo&) const = default;
  QString toString() const {
    return TextForm("FileInfo").field("size", size).field("lastModified", lastModified ? lastModified->toString(Qt::ISODate) : QString()).str();
  }
};

// None when the file does not exist.
QCoro::Task<std::optional<FileInfo>> getFileInfo(QString file);

}  // namespace veldra
