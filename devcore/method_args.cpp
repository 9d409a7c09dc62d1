#include "method_args.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include "core_error.h"

namespace veldra::devcore {

QString arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return {};
  return q(args[key]);
}

// A required text argument: missing or not text is "invalid_arguments".
QString textArg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be text").arg(key)};
  }
  return q(args[key]);
}

qint64 intArg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_number()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be a number").arg(key)};
  }
  const Json& v = args[key];
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
      throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is out of range").arg(key)};
    }
    return v.get<qint64>();
  }
  // A real converts only inside the range of the integer (else the cast is undefined).
  const double d = v.get<double>();
  if (!(d >= -9.2e18 && d <= 9.2e18)) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is out of range").arg(key)};
  }
  return qint64(d);
}

// A list of texts: anything else is "invalid_arguments".
QStringList textListArg(const Json& args, const char* key) {
  const Json list = args.is_object() ? args.value(key, Json()) : Json();
  if (!list.is_array()) throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" must be a list").arg(key)};
  QStringList texts;
  for (const auto& item : list) {
    if (!item.is_string()) {
      throw CoreError{"invalid_arguments", QStringLiteral("\"%1\" holds a value that is not text").arg(key)};
    }
    texts << q(item);
  }
  return texts;
}

// A group filter: regular expressions (Perl-compatible, as the filters use look-around and
// "(?i)") joined with backticks. Empty parts are dropped; the first bad part is reported.
QString filterError(const QString& filter) {
  for (const QString& part : filter.split(QChar(0x60), Qt::SkipEmptyParts)) {
    const QRegularExpression re(part);
    if (!re.isValid()) {
      return QStringLiteral("%1 at offset %2 of %3").arg(re.errorString()).arg(re.patternErrorOffset()).arg(part);
    }
  }
  return {};
}

// A probe's time limit: positive and at most ten minutes.
int timeoutArg(const Json& args, qint64 fallback) {
  const qint64 t = args.is_object() && args.contains("timeout") ? intArg(args, "timeout") : fallback;
  if (t <= 0) throw CoreError{"invalid_arguments", "the argument \"timeout\" must be positive"};
  return int(std::min<qint64>(t, 600000));
}

QUrl httpUrl(const QString& text, const char* key) {
  const QUrl url(text);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
    throw CoreError{"invalid_arguments", QStringLiteral("the argument \"%1\" is not an http(s) URL: %2").arg(key, text)};
  }
  return url;
}

}  // namespace veldra::devcore
