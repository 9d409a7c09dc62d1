#pragma once
// What the rest of the application needs around the module translator: the merge of the
// user's host names and the parsed modules into the core's six MITM lists and routing rules,
// the script scope of a module text, the names of stored resources and attachments, and the
// reject and map-local lines built from a captured exchange with their insertion into a text.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mitm/module_translator.h"
#include "models/mitm.h"
#include "models/mitm_module.h"
#include "models/setup_state.h"

namespace veldra {

struct MitmMergeResult {
  MitmRules rules;
  QStringList ruleLines;
  bool operator==(const MitmMergeResult&) const = default;
};

// The user's host names first, then every module's "%INSERT%" hosts, then their other hosts;
// the other lists and the rules concatenated in module order. Nothing is removed.
MitmMergeResult mergeMitmModules(const QStringList& hostnames, const std::vector<MitmModuleContent>& contents);

// The module reader for the profile compilation: parses each source and merges.
std::shared_ptr<const MitmModuleMerger> mitmModuleMerger();

// The script declarations followed by the script lines, without repeats, in that order.
QStringList mitmScriptScope(const QString& text, const MitmResourceFiles& resources, const MitmArgumentValues& values);

// The stored file name of a resource: 32 hex digits of the content's SHA-256 and the address's
// lower-cased extension when it has a short one.
QString mitmResourceName(const QString& address, const QByteArray& bytes);
// A module's attachments (resource keys that are no address), file name to stored file.
std::vector<std::pair<QString, QString>> mitmAttachments(const MitmModule& module);
// A file name for a new attachment that is not among the taken ones.
QString mitmAttachmentName(const QString& address, const QSet<QString>& taken);

// The regular expression that matches an exchange's address (query and fragment left out).
QString mitmUrlPattern(const QString& address);
// A URL rewrite line that rejects the address.
QString mitmRejectLine(const QString& address);
// A Map Local line that answers the address with a stored body, or with an empty text when
// no file name is given.
QString mitmMapLocalLine(const QString& address, const QString& contentType,
                         const std::optional<QString>& fileName, int status);
// The text with the line added at the end of the named section (created when missing); none
// for a Stash override, which has no sections.
std::optional<QString> mitmAddLine(const QString& text, const QString& section, const QString& line);

}  // namespace veldra
