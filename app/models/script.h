#pragma once
// An override script. Its text lives in "<id>.js" in the scripts folder.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/json.h"
#include "base/text_form.h"
#include "base/text_utils.h"

namespace veldra {

struct Script {
  qint64 id = 0;
  QString label;
  QDateTime lastUpdateTime;
  std::optional<QString> url;
  std::optional<int> order;
  bool operator==(const Script&) const = default;

  static Script create(const QString& label, const std::optional<QString>& url = std::nullopt);

  QCoro::Task<QString> path(AppPath& paths = appPath()) const;
  // None when the file does not exist; malformed UTF-8 fails.
  QCoro::Task<std::optional<QString>> content(AppPath& paths = appPath()) const;
  // Replaces the file's content atomically; the copy carries the new update time.
  QCoro::Task<Script> save(QString text, AppPath& paths = appPath()) const;
  QString updatingKey() const { return QStringLiteral("script_") + QString::number(id); }

  Json toJson() const;
  QString toString() const {
    return TextForm("Script").field("id", id).field("label", label).field("url", redactedUrl(url)).field("order", order).str();
  }
};

bool hasLabel(const std::vector<Script>& scripts, const QString& label, const std::optional<Script>& except = std::nullopt);
QString uniqueLabel(const std::vector<Script>& scripts, const QString& label, const QString& fallback);

}  // namespace veldra
