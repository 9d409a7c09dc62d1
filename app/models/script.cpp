#include "models/script.h"

#include <QFile>
#include <QStringDecoder>

#include "base/app_path.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/file_utils.h"
#include "base/file_write_queue.h"
#include "base/ids.h"
#include "base/text_utils.h"

namespace veldra {

Script Script::create(const QString& label, const std::optional<QString>& url) {
  Script s;
  s.id = snowflake().id();
  s.label = label;
  s.url = url;
  s.lastUpdateTime = appClock().now().toLocalTime();
  return s;
}

QCoro::Task<QString> Script::path(AppPath& paths) const {
  auto result = co_await paths.getScriptPath(QString::number(id));
  co_return result;
}

QCoro::Task<std::optional<QString>> Script::content(AppPath& paths) const {
  const QString file = co_await path(paths);
  auto job = [file]() -> std::optional<QString> {
    QFile f(file);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the script"), file);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(f.readAll());
    if (decoder.hasError()) throw AppException(QStringLiteral("The script is not valid UTF-8"));
    return text;
  };
  auto result = co_await runInWorker(std::move(job));
  co_return result;
}

QCoro::Task<Script> Script::save(QString text, AppPath& paths) const {
  const QString file = co_await path(paths);
  std::function<QCoro::Task<void>()> job = [file, text]() -> QCoro::Task<void> {
    co_await writeAsStringAtomically(file, text);
  };
  co_await fileWriteQueue(file).run<void>(std::move(job));
  Script copy = *this;
  copy.lastUpdateTime = appClock().now().toLocalTime();
  co_return copy;
}

Json Script::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["label"] = label;
  j["lastUpdateTime"] = lastUpdateTime.toString(Qt::ISODateWithMs);
  j["url"] = toJsonValue(url);
  j["order"] = toJsonValue(order);
  return j;
}

bool hasLabel(const std::vector<Script>& scripts, const QString& label, const std::optional<Script>& except) {
  for (const auto& s : scripts) {
    if (except && s.id == except->id) continue;
    if (s.label == label) return true;
  }
  return false;
}

QString uniqueLabel(const std::vector<Script>& scripts, const QString& label, const QString& fallback) {
  return uniqueLabelFor(label, fallback, [&](const QString& candidate) { return hasLabel(scripts, candidate); });
}

}  // namespace veldra
