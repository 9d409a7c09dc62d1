#pragma once
// Answers too large for one pipe message come back as files in the spill folder
// ("responses" in the data folder). Only files directly in that folder are read; they are
// deleted after every read attempt. Reading and decoding run off the UI thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/core_method.h"

namespace veldra {

class SpilledResults {
 public:
  using KeyProvider = std::function<std::optional<QByteArray>()>;
  SpilledResults(QString homeDir, KeyProvider key);

  const QString& spillDir() const { return spillDir_; }
  bool isSpillPath(const QString& path) const;

  QCoro::Task<CoreMethodResponse> resolveSpilledResponse(CoreMethodResponse response, CoreMethod method) const;
  QCoro::Task<QString> readSpilledText(QString path) const;
  void discardSpilledFile(const Json& value) const;
  void discardSpilledResponse(const CoreMethodResponse& response) const;

 private:
  QString spillDir_;
  KeyProvider key_;
};

// A connection-list answer that came in one message, read straight from its bytes into
// records (no tree of the whole message). `takesRecords(id)` says whether a call waiting for
// records has that id. None for anything else (a call from the core, an error or file answer,
// another call's answer, malformed text, a malformed connection): the caller then reads the
// message as any other, which gives the same result or error.
struct RecordsFrame {
  QString id;
  std::shared_ptr<const QList<TrackerInfo>> records;
};
std::optional<RecordsFrame> readRecordsFrame(const QByteArray& frame,
                                             const std::function<bool(const QString& id)>& takesRecords);

// Applies the per-method decoder of spilled results (connection.list: its TrackerInfo
// records) unless the response carries an error or a file; a malformed connection throws.
void withResultModel(CoreMethod method, CoreMethodResponse& response);

}  // namespace veldra
