#include "core/spilled_results.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/async.h"
#include "common/log.h"
#include "core/sealed_data.h"

namespace veldra {

namespace {
void removeQuietly(const QString& path) { QFile::remove(path); }

QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw AppException("Malformed UTF-8 data");
  return text;
}

Json connectionObjects(const Json& result) {
  Json out = Json::array();
  if (result.is_object() && result.contains("connections") && result["connections"].is_array()) {
    for (const auto& item : result["connections"]) {
      if (item.is_object()) out.push_back(item);
    }
  }
  return out;
}
}  // namespace

Json withResultModel(CoreMethod method, Json object) {
  if (method != CoreMethod::connectionList) return object;
  const bool hasError = object.contains("error") && !object["error"].is_null();
  const bool hasFile = object.contains("file") && !object["file"].is_null();
  if (hasError || hasFile) return object;
  object["result"] = connectionObjects(object.contains("result") ? object["result"] : Json());
  return object;
}

SpilledResults::SpilledResults(QString homeDir, KeyProvider key)
    : spillDir_(QDir::cleanPath(QDir(homeDir).absoluteFilePath("responses"))), key_(std::move(key)) {}

bool SpilledResults::isSpillPath(const QString& path) const {
  if (path.isEmpty()) return false;
  const QString parent = QDir::cleanPath(QFileInfo(QDir::cleanPath(path)).absolutePath());
  return parent == spillDir_;
}

QCoro::Task<CoreMethodResponse> SpilledResults::resolveSpilledResponse(CoreMethodResponse response,
                                                                       CoreMethod method) const {
  if (!response.file) co_return response;
  const QString path = *response.file;
  auto spillFailure = [&response](const QString& message) {
    CoreMethodResponse r;
    r.id = response.id;
    r.error = CoreMethodError{"spill_error", message, std::nullopt};
    return r;
  };
  if (!isSpillPath(path)) co_return spillFailure("Core answered with a file outside its spill directory: " + path);
  try {
    co_return co_await runInWorker([path, method]() -> CoreMethodResponse {
      try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw AppException("Unable to read " + path + ": " + file.errorString());
        const QByteArray bytes = file.readAll();
        file.close();
        strictUtf8(bytes);
        Json value = parseJson(bytes);
        if (!value.is_object()) throw AppException("Spilled response is not an object");
        auto decoded = CoreMethodResponse::fromJson(withResultModel(method, std::move(value)));
        removeQuietly(path);
        return decoded;
      } catch (...) {
        removeQuietly(path);
        throw;
      }
    });
  } catch (const std::exception& e) {
    co_return spillFailure(compactError(e));
  }
}

QCoro::Task<QString> SpilledResults::readSpilledText(QString path) const {
  if (!isSpillPath(path)) {
    throw CoreMethodException("spill_error", "Core wrote a file outside its spill directory: " + path);
  }
  const QByteArray key = key_ ? key_().value_or(QByteArray()) : QByteArray();
  try {
    QString text = co_await runInWorker([path, key]() -> QString {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw CoreMethodException("spill_error", "Unable to read " + path + ": " + file.errorString());
      }
      return strictUtf8(openSealedData(file.readAll(), key));
    });
    removeQuietly(path);
    co_return text;
  } catch (...) {
    removeQuietly(path);
    throw;
  }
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
