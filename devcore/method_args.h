#pragma once
// Readers of a method's arguments, shared by the method table and the longer handlers.
// Each throws CoreError "invalid_arguments" naming the argument.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "core_error.h"

namespace veldra::devcore {

// The argument as text; empty when missing or not text.
QString arg(const Json& args, const char* key);
// A required text argument.
QString textArg(const Json& args, const char* key);
// A required whole number (a real is cut to one inside the integer range).
qint64 intArg(const Json& args, const char* key);
// A list of texts.
QStringList textListArg(const Json& args, const char* key);
// The first bad part of a group filter (backtick-joined regular expressions), or empty.
QString filterError(const QString& filter);
// A probe's time limit: positive and at most ten minutes.
int timeoutArg(const Json& args, qint64 fallback);
// An http(s) URL with a host.
QUrl httpUrl(const QString& text, const char* key);

}  // namespace veldra::devcore
