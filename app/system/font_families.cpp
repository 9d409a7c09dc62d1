/*
 * Reads the installed font families in a worker and tidies them into a display list.
 * loadSystemFontFamilies awaits the replaceable reader, whose default passes the platform's raw
 * names through sortFontFamilies.
 */
#include "system/font_families.h"

#include <QSet>

#include <algorithm>

#include "base/async.h"
#include "base/common_print.h"
#include "system/font_families_platform.h"

namespace veldra {

QStringList sortFontFamilies(const QStringList& names) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& raw : names) {
    const QString name = raw.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) continue;
    // The lower-cased key serves only for comparison: "Arial", " arial " and "ARIAL" leave just
    // "Arial".
    const QString key = name.toLower();
    if (seen.contains(key)) continue;
    seen.insert(key);
    kept << name;
  }
  std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  return kept;
}

std::function<QCoro::Task<QStringList>()> systemFontFamiliesReader = []() -> QCoro::Task<QStringList> {
  co_return co_await runInWorker([] {
    QStringList raw;
    for (const std::string& name : platform::systemFontFamilyNames()) raw << QString::fromStdString(name);
    return sortFontFamilies(raw);
  });
};

QCoro::Task<QStringList> loadSystemFontFamilies() {
  try {
    // Awaited inside the try, so that an exception from the worker is rethrown here and caught.
    co_return co_await systemFontFamiliesReader();
  } catch (const std::exception& e) {
    logWarning(QStringLiteral("loadSystemFontFamilies: ") + compactError(e));
    co_return QStringList();
  }
}

}  // namespace veldra
