#include "models/log.h"

#include "base/clock.h"

namespace veldra {

QString logDateTime() {
  return appClock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Log Log::app(const QString& payload) { return Log{LogLevel::info, payload, logDateTime()}; }

Log Log::fromJson(const Json& j) {
  JsonIn in(j);
  Log l;
  l.logLevel = in.opt<LogLevel>("LogLevel", LogLevel::info);
  l.payload = in.opt<QString>("Payload");
  l.dateTime = logDateTime();
  return l;
}

Json Log::toJson() const {
  Json j = Json::object();
  j["LogLevel"] = toJsonValue(logLevel);
  j["Payload"] = payload;
  j["dateTime"] = dateTime;
  return j;
}

}  // namespace veldra
