#pragma once
// The MITM module translator: reads a rewrite or script module written in one of the common
// module dialects (Surge module, Loon plugin, Quantumult X snippet, Stash override) and turns
// every line it understands into the core's MITM lines and routing rules. A line it cannot
// carry over becomes a skip with its reason; nothing is ever refused with an error.
// Pure: reads no file, touches no state; callers run it in a worker.

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "base/enum_table.h"
#include "base/json.h"
#include "mitm/module_text.h"

namespace veldra {

enum class MitmModuleArgumentType { input, select, toggle };

template <>
struct EnumNames<MitmModuleArgumentType> {
  static constexpr std::array<std::pair<MitmModuleArgumentType, std::string_view>, 3> table{{
      {MitmModuleArgumentType::input, "input"},
      {MitmModuleArgumentType::select, "select"},
      {MitmModuleArgumentType::toggle, "toggle"},
  }};
};

enum class MitmModuleSkipReason {
  section,
  unreadable,
  rule,
  policy,
  conditional,
  jq,
  jsonBody,
  rawHeader,
  scriptType,
  event,
  disabled,
  notDownloaded,
  relativeData,
  setting,
};

template <>
struct EnumNames<MitmModuleSkipReason> {
  static constexpr std::array<std::pair<MitmModuleSkipReason, std::string_view>, 14> table{{
      {MitmModuleSkipReason::section, "section"},
      {MitmModuleSkipReason::unreadable, "unreadable"},
      {MitmModuleSkipReason::rule, "rule"},
      {MitmModuleSkipReason::policy, "policy"},
      {MitmModuleSkipReason::conditional, "conditional"},
      {MitmModuleSkipReason::jq, "jq"},
      {MitmModuleSkipReason::jsonBody, "jsonBody"},
      {MitmModuleSkipReason::rawHeader, "rawHeader"},
      {MitmModuleSkipReason::scriptType, "scriptType"},
      {MitmModuleSkipReason::event, "event"},
      {MitmModuleSkipReason::disabled, "disabled"},
      {MitmModuleSkipReason::notDownloaded, "notDownloaded"},
      {MitmModuleSkipReason::relativeData, "relativeData"},
      {MitmModuleSkipReason::setting, "setting"},
  }};
};

struct MitmModuleArgument {
  QString name;
  QString defaultValue;
  MitmModuleArgumentType type = MitmModuleArgumentType::input;
  QStringList options;  // select arguments only
  std::optional<QString> title;
  std::optional<QString> description;
  bool numeric = false;
  bool operator==(const MitmModuleArgument&) const = default;

  static MitmModuleArgument fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct MitmModuleSkip {
  QString section;
  QString line;
  MitmModuleSkipReason reason = MitmModuleSkipReason::unreadable;
  bool operator==(const MitmModuleSkip&) const = default;

  static MitmModuleSkip fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

// The translation of one module text.
struct MitmModuleContent {
  std::optional<QString> name;
  std::optional<QString> desc;
  std::optional<QString> system;
  std::optional<QString> argumentsDesc;
  std::vector<MitmModuleArgument> arguments;
  QStringList insertHostnames;
  QStringList appendHostnames;
  QStringList urlRewrite;
  QStringList headerRewrite;
  QStringList bodyRewrite;
  QStringList mapLocal;
  QStringList script;
  QStringList scriptDeclarations;  // as written; also those of skipped scripts
  QStringList rules;
  QStringList resourceUrls;  // insertion-ordered, no repeats
  std::vector<MitmModuleSkip> skips;
  bool operator==(const MitmModuleContent&) const = default;

  // The core lines in the order of the core's lists, both host lists first.
  QStringList lines() const;
  // A module whose every line was skipped is not empty.
  bool isEmpty() const;

  static MitmModuleContent fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

// True when the text starts with "http://" or "https://" in any case.
bool isMitmResourceUrl(const QString& text);
// The resource addresses that may be fetched: https only, so a module cannot make the
// application download its scripts or answers over plain http.
bool isMitmFetchableUrl(const QString& text);

// Argument values by name; stored resource files by resource key (an address or an
// attachment's file name).
using MitmArgumentValues = std::map<QString, QString>;
using MitmResourceFiles = std::map<QString, QString>;

// The state of one parse; serves one text only.
class MitmModuleParser {
 public:
  MitmModuleParser(MitmResourceFiles resources, MitmArgumentValues values);

  // The YAML map when the text is a Stash override, else none. A YAML syntax error only means
  // the text is line-based; other failures of the reader propagate.
  std::optional<Json> stashOverride(const QString& text) const;
  // A line-based module (Surge, Loon, Quantumult X).
  MitmModuleContent parse(const QString& text);
  // A Stash override: `map` from stashOverride, `text` the whole module text.
  MitmModuleContent parseStash(const Json& map, const QString& text);

 private:
  struct ScriptLine {
    QString name;
    mitm::OrderedEntries params;
    QString type;
  };

  void begin();
  // Declarations, arguments and substitution.
  void readDeclarations(const QStringList& lines);
  void readMeta(const QString& text);
  void readLoonArgument(const QString& line);
  QString substitute(const QString& line) const;
  QString valueOf(const MitmModuleArgument& argument) const;
  MitmModuleContent content() const;

  void readLine(const QString& section, const QString& line, const QString& written);
  void skip(const QString& section, const QString& line, MitmModuleSkipReason reason);
  std::optional<QString> resource(const QString& section, const QString& line, const QString& key);
  void readMitm(const QString& section, const QString& line);

  // Map Local and Loon rewrite lines.
  void readMapLocal(const QString& section, const QString& line);
  void addMapLocal(const QString& section, const QString& line, const QString& pattern,
                   mitm::OrderedEntries entries);
  void readLoonRewrite(const QString& section, const QString& line);
  void readLoonMock(const QString& section, const QString& line, const QString& pattern,
                    const std::vector<mitm::Token>& options);

  // Rule lines.
  struct TranslatedRule {
    QString text;
    bool noResolve = false;
  };
  void readRule(const QString& section, const QString& line, const std::optional<QString>& shown = std::nullopt);
  std::optional<TranslatedRule> translateRule(const QString& type, const QString& value, const QStringList& options,
                                              bool nested = false, int depth = 0) const;

  // Script lines.
  void readScript(const QString& section, const QString& line, const QString& written);
  std::optional<ScriptLine> scriptLine(const QString& text) const;
  std::optional<Json> objectArgument(const QString& text) const;
  void addScript(const QString& section, const QString& line, const QString& name, const QString& address,
                 const mitm::OrderedEntries& head, const mitm::OrderedEntries& extra = {});
  void declareScript(const QString& type, const QString& line);

  // Stash override.
  void readStashArguments(const Json& value);
  QString stashText(const Json& value) const;
  void readStashHttp(const Json& http, const Json& providers);
  void readStashUrlRewrite(const QString& section, const QString& text);
  void readStashHeaderRewrite(const QString& section, const QString& text);
  void readStashBodyRewrite(const QString& section, const QString& text);
  void readStashMock(const QString& section, const Json& item);
  void readStashScript(const QString& section, const Json& item, const Json& providers);

  // Quantumult X lines.
  bool readQuantumultX(const QString& line);
  void readQxFilter(const QString& line);
  void readQxTask(const QString& line, const std::optional<std::pair<QString, QString>>& cron);
  void readQxRewrite(const QString& line);

  MitmResourceFiles resources_;
  MitmArgumentValues values_;
  bool used_ = false;
  std::map<QString, QString> declarations_;
  std::vector<MitmModuleArgument> declaredArguments_;
  std::vector<MitmModuleArgument> loonArguments_;
  std::vector<MitmModuleArgument> stashArguments_;
  MitmModuleContent out_;
  QSet<QString> resourceSeen_;
};

// Translates one module text: a Stash override or a line-based module.
MitmModuleContent parseMitmModule(const QString& text, const MitmArgumentValues& values,
                                  const MitmResourceFiles& resources = {});

}  // namespace veldra
