#pragma once
// Completion of override scripts (JavaScript functions that receive the configuration as
// `config`). It reads the text before the caret with a few patterns and offers the
// configuration's keys, the keys of proxies, groups and providers, enumerated values,
// members of a few built-in objects, keywords and global names.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "editor/completion_matcher.h"

namespace veldra {

class ScriptCompletionSource {
 public:
  std::optional<Completion> call(const CompletionRequest& request);

 private:
  struct Tables {
    QStringList configKeys;
    YamlFields entryFields;
    QHash<QString, QStringList> valuesByKey;  // each list without repeats, in the order found
  };
  // Built on first use from the key schema.
  const Tables& tables();
  std::optional<Completion> members(const QString& receiver, const QString& dotText, const QString& partial);
  bool opensObjectLiteral(const CompletionRequest& request, qsizetype wordStart) const;

  std::optional<Tables> tables_;
};

}  // namespace veldra
