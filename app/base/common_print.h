#pragma once
// The one application logger. Every line is "[APP] " + text; it always reaches the debug
// output and, once start-up has attached the in-application log list, that list too
// (only from the UI thread: lines from background workers stay in the debug output).

#include <QString>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "base/log_level.h"

namespace veldra {

class CommonPrint {
 public:
  using ListSink = std::function<void(LogLevel level, const QString& line)>;
  using DebugSink = std::function<void(LogLevel level, const QString& line)>;

  static CommonPrint& instance();

  // Never throws.
  void log(const QString& text, LogLevel level = LogLevel::info) noexcept;
  // Into the in-application log list only, not the debug output: lines a library is expected to
  // say, which the terminal need not show. UI thread only; dropped before the list is attached.
  void record(const QString& text, LogLevel level = LogLevel::debug) noexcept;

  // Set once by the bootstrap after its first-frame work; never detached.
  void attach(ListSink sink);
  bool attached() const;
  // Replaces where debug output goes (tests capture it); returns the previous sink.
  DebugSink setDebugSink(DebugSink sink);

 private:
  CommonPrint();
  mutable std::mutex mutex_;
  ListSink list_;
  DebugSink debug_;
};

inline CommonPrint& commonPrint() { return CommonPrint::instance(); }

// Short helpers for the common levels.
inline void logDebug(const QString& text) { commonPrint().log(text, LogLevel::debug); }
inline void logInfo(const QString& text) { commonPrint().log(text, LogLevel::info); }
inline void logWarning(const QString& text) { commonPrint().log(text, LogLevel::warning); }
inline void logError(const QString& text) { commonPrint().log(text, LogLevel::error); }

// One-line text of a caught failure: AppException's compactText, std::exception's what(),
// a thrown QString as it is.
QString compactError(const std::exception& error);
QString compactError(std::exception_ptr error);

// The compact text of an HTTP client failure, which its exception returns as compactText():
// the class name, "(", the kind, then ", HTTP " and the status only when a response with a
// status code came back, and ")". Body, headers and request are left out.
QString compactHttpFailure(const QString& className, const QString& kind, std::optional<int> statusCode);

}  // namespace veldra
