#include "core/spilled_results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/async.h"
#include "common/log.h"
#include "core/sealed_data.h"
#include "models/tracker_info.h"

namespace veldra {

namespace {
void removeQuietly(const QString& path) { QFile::remove(path); }

QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw AppException("Malformed UTF-8 data");
  return text;
}

}  // namespace

void withResultModel(CoreMethod method, CoreMethodResponse& response) {
  if (method != CoreMethod::connectionList || response.error || response.file) return;
  response.trackerInfos = std::make_shared<const QList<TrackerInfo>>(trackerInfosOf(response.result));
  response.result = nullptr;
}

SpilledResults::SpilledResults(QString homeDir, KeyProvider key)
    : spillDir_(QDir::cleanPath(QDir(homeDir).absoluteFilePath("responses"))), key_(std::move(key)) {}

bool SpilledResults::isSpillPath(const QString& path) const {
  if (path.isEmpty()) return false;
  const QString parent = QDir::cleanPath(QFileInfo(QDir::cleanPath(path)).absolutePath());
  return parent == spillDir_;
}

namespace {
CoreMethodResponse spillFailure(const std::optional<QString>& id, const QString& message) {
  CoreMethodResponse r;
  r.id = id;
  r.error = CoreMethodError{"spill_error", message, std::nullopt};
  return r;
}

// Never throws: a failure comes back as a spill_error response. The file is always deleted.
CoreMethodResponse readSpilledResponse(const QString& path, CoreMethod method, const std::optional<QString>& id) {
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException("Unable to read " + path + ": " + file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    // The parser rejects malformed UTF-8 itself; no text copy of 10 MB is made.
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!value.is_object()) throw AppException("Spilled response is not an object");
    Json result;
    if (value.contains("result")) {
      result = std::move(value["result"]);
      value["result"] = nullptr;
    }
    CoreMethodResponse decoded = CoreMethodResponse::fromJson(value);
    decoded.result = std::move(result);
    withResultModel(method, decoded);
    removeQuietly(path);
    return decoded;
  } catch (const std::exception& e) {
    removeQuietly(path);
    return spillFailure(id, compactError(e));
  }
}
}  // namespace

namespace {
QCoro::Task<CoreMethodResponse> readInWorker(QString path, CoreMethod method, std::optional<QString> id) {
  auto job = [path, method, id] {
    return std::make_shared<CoreMethodResponse>(readSpilledResponse(path, method, id));
  };
  auto task = runInWorker(std::move(job));
  std::shared_ptr<CoreMethodResponse> shared = co_await task;
  co_return std::move(*shared);
}
QCoro::Task<CoreMethodResponse> ready(std::shared_ptr<CoreMethodResponse> response) {
  co_return std::move(*response);
}
}  // namespace

QCoro::Task<CoreMethodResponse> SpilledResults::resolveSpilledResponse(CoreMethodResponse response,
                                                                       CoreMethod method) const {
  if (!response.file) return ready(std::make_shared<CoreMethodResponse>(std::move(response)));
  const QString path = *response.file;
  if (!isSpillPath(path)) {
    return ready(std::make_shared<CoreMethodResponse>(
        spillFailure(response.id, "Core answered with a file outside its spill directory: " + path)));
  }
  return readInWorker(path, method, response.id);
}

QCoro::Task<QString> SpilledResults::readSpilledText(QString path) const {
  if (!isSpillPath(path)) {
    throw CoreMethodException("spill_error", "Core wrote a file outside its spill directory: " + path);
  }
  const QByteArray key = key_ ? key_().value_or(QByteArray()) : QByteArray();
  struct Outcome {
    QString text;
    std::exception_ptr failure;
  };
  auto job = [path, key]() -> std::shared_ptr<const Outcome> {
    auto out = std::make_shared<Outcome>();
    try {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw CoreMethodException("spill_error", "Unable to read " + path + ": " + file.errorString());
      }
      out->text = strictUtf8(openSealedData(file.readAll(), key));
    } catch (...) {
      out->failure = std::current_exception();
    }
    return out;
  };
  auto task = runInWorker(std::move(job));
  std::shared_ptr<const Outcome> outcome = co_await task;
  removeQuietly(path);
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  co_return QString(outcome->text);
}

void SpilledResults::discardSpilledFile(const Json& value) const {
  if (!value.is_string()) return;
  const QString path = QString::fromStdString(value.get<std::string>());
  if (isSpillPath(path)) removeQuietly(path);
}

void SpilledResults::discardSpilledResponse(const CoreMethodResponse& response) const {
  if (response.file) discardSpilledFile(Json(response.file->toStdString()));
  discardSpilledFile(response.result);
}

}  // namespace veldra
