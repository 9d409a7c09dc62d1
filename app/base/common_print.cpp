/*
 * Sends log lines to a debug sink and, on the UI thread, to an attached list sink, and turns
 * caught failures into short text. One mutex guards both sinks; log() and record() copy them under
 * it and call them after releasing it, so a sink may call back into the logger without deadlock.
 */
#include "base/common_print.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <string>

#include "base/exceptions.h"

namespace veldra {

CommonPrint::CommonPrint()
    : debug_([](LogLevel, const QString& line) { qDebug().noquote() << line; }) {}

CommonPrint& CommonPrint::instance() {
  static CommonPrint printer;
  return printer;
}

void CommonPrint::log(const QString& text, LogLevel level) noexcept {
  try {
    const QString line = QStringLiteral("[APP] ") + text;
    DebugSink debug;
    ListSink list;
    {
      std::lock_guard lock(mutex_);
      debug = debug_;
      list = list_;
    }
    if (debug) debug(level, line);
    // Without an application object there is no UI thread to compare with, so the line goes to the
    // debug sink only.
    auto* app = QCoreApplication::instance();
    const bool onUiThread = app != nullptr && QThread::currentThread() == app->thread();
    if (list && onUiThread) list(level, line);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void CommonPrint::record(const QString& text, LogLevel level) noexcept {
  try {
    ListSink list;
    {
      std::lock_guard lock(mutex_);
      list = list_;
    }
    auto* app = QCoreApplication::instance();
    if (list && app != nullptr && QThread::currentThread() == app->thread()) list(level, QStringLiteral("[APP] ") + text);
  } catch (...) {
  }
}

void CommonPrint::attach(ListSink sink) {
  std::lock_guard lock(mutex_);
  list_ = std::move(sink);
}

bool CommonPrint::attached() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(list_);
}

CommonPrint::DebugSink CommonPrint::setDebugSink(DebugSink sink) {
  std::lock_guard lock(mutex_);
  // After the swap the parameter holds the previous sink, which the caller can later put back.
  std::swap(debug_, sink);
  return sink;
}

QString compactError(const std::exception& error) {
  if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->compactText();
  return QString::fromUtf8(error.what());
}

QString compactError(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
  if (!error) return QStringLiteral("Unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return compactError(e);
  } catch (const QString& s) {
    return s;
  } catch (const std::string& s) {
    return QString::fromStdString(s);
  } catch (const char* s) {
    return QString::fromUtf8(s);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

// For example, class "ApiError" and kind "timeout" give "ApiError(timeout)"; kind "response" with
// status 404 gives "ApiError(response, HTTP 404)".
QString compactHttpFailure(const QString& className, const QString& kind, std::optional<int> statusCode) {
  QString text = className + u'(' + kind;
  if (statusCode) text += QStringLiteral(", HTTP ") + QString::number(*statusCode);
  return text + u')';
}

}  // namespace veldra
