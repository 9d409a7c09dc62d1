#pragma once
// One log line, from the core's "log" events or from the application's own logger. The
// wire keys are "LogLevel", "Payload" and "dateTime".

#include <QString>

#include "base/json.h"
#include "base/text_form.h"
#include "base/log_level.h"

namespace veldra {

struct Log {
  LogLevel logLevel = LogLevel::info;
  QString payload;
  QString dateTime;  // local wall-clock time, "YYYY-MM-DD HH:MM:SS"
  bool operator==(const Log&) const = default;

  // A line of the application itself: level info, now.
  static Log app(const QString& payload);
  // The line's time is when it was read, not what the message says.
  static Log fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("Log").field("logLevel", logLevel).field("payload", payload).field("dateTime", dateTime).str();
  }
};

// The current local wall-clock time as "YYYY-MM-DD HH:MM:SS" (from appClock()).
QString logDateTime();

}  // namespace veldra
