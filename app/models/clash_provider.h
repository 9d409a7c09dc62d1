#pragma once
// A rule provider: a rule set downloaded from a URL and handed to the core as a local file,
// compiled into the core's compact format when its format allows.

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/json.h"
#include "base/text_form.h"
#include "base/text_utils.h"
#include "enum/rule_provider_behavior.h"
#include "enum/rule_provider_format.h"
#include "models/file_info.h"

namespace veldra {

struct ClashProvider {
  qint64 id = 0;
  QString label;
  QString url;
  RuleProviderBehavior behavior = RuleProviderBehavior::classical;
  RuleProviderFormat format = RuleProviderFormat::yaml;
  std::optional<int> order;
  bool operator==(const ClashProvider&) const = default;

  // MD5 of "<id>@<url>".
  QString fileName() const;
  QCoro::Task<QString> path(AppPath& paths = appPath()) const;
  bool isCompiled() const { return format != RuleProviderFormat::mrs && behavior != RuleProviderBehavior::classical; }
  QCoro::Task<QString> compiledPath(AppPath& paths = appPath()) const;
  QCoro::Task<QString> corePath(AppPath& paths = appPath()) const;
  bool isRemote() const { return !url.isEmpty(); }
  // The provider's entry in the core configuration.
  Json definition(const QString& path) const;
  QCoro::Task<std::optional<FileInfo>> fileInfo(AppPath& paths = appPath()) const;
  QString updatingKey() const { return QStringLiteral("rule_provider_") + QString::number(id); }

  QString toString() const {
    return TextForm("ClashProvider")
        .field("id", id)
        .field("label", label)
        .field("url", redactedUrl(url))
        .field("behavior", behavior)
        .field("format", format)
        .field("order", order)
        .str();
  }
};

}  // namespace veldra
