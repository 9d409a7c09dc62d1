#pragma once
// An installed MITM (rewrite) module. Its text lives in "<id>.txt" in the modules folder.

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

#include "base/text_form.h"
#include "base/text_utils.h"

namespace veldra {

struct MitmModule {
  qint64 id = 0;
  QString name;
  QString description;
  std::optional<QString> url;
  bool enabled = true;
  std::optional<int> order;
  std::map<QString, QString> arguments;
  std::map<QString, QString> resources;  // by the URL they came from
  std::optional<QString> system;
  int scripts = 0;
  QDateTime lastUpdateTime;
  bool operator==(const MitmModule&) const = default;

  QString fileName() const { return QString::number(id) + QStringLiteral(".txt"); }
  QString toString() const {
    return TextForm("MitmModule")
        .field("id", id)
        .field("name", name)
        .field("url", redactedUrl(url))
        .field("enabled", enabled)
        .field("order", order)
        .field("scripts", scripts)
        .str();
  }
};

}  // namespace veldra
