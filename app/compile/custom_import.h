#pragma once
// Reading a configuration document into a custom profile's rows: names made unique against
// what is stored, every reference rewritten to the final names. Pure; runs in a worker.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cstdint>
#include <iterator>
#include <vector>

#include "base/exceptions.h"
#include "base/json.h"
#include "compile/packed_definitions.h"
#include "models/profile_overrides.h"
#include "models/proxy_group.h"
#include "models/rule.h"

namespace veldra {

// (age identity or empty, address) of a provider fetched from an address.
using ProviderSource = QPair<QString, QString>;

struct CustomImportApp {
  QSet<QString> groupNames;
  QSet<QString> profileLabels;
  QList<QPair<ProviderSource, QString>> profileSources;  // in stored order
  QList<Json> proxies;
  QSet<QString> ruleProviderLabels;
  QList<QPair<ProviderSource, QString>> ruleProviderSources;
};

struct CustomImportRequest {
  CustomImportApp app;
  QByteArray bytes;
};

struct CustomImportProvider {
  QString ageSecretKey;
  QString content;
  QString label;
  QString url;
  bool operator==(const CustomImportProvider&) const = default;
};

struct CustomProfileImport {
  QList<CustomImportProvider> proxyProviders;
  QList<CustomImportProvider> ruleProviders;
  PackedDefinitions proxies;
  QList<QPair<QString, QString>> dialers;  // final proxy name -> final target, in document order
  QList<ProxyGroup> proxyGroups;
  QList<Rule> rules;
  ProfileOverrides overrides;
  int droppedSubRules = 0;

  // Out of line: the import coroutine copies and destroys it in its frame.
  CustomProfileImport();
  CustomProfileImport(const CustomProfileImport&);
  CustomProfileImport(CustomProfileImport&&) noexcept;
  CustomProfileImport& operator=(const CustomProfileImport&);
  CustomProfileImport& operator=(CustomProfileImport&&) noexcept;
  ~CustomProfileImport();
};

enum class CustomImportIssue { unreadable, ruleType, entry };
QString customImportIssueText(CustomImportIssue issue);

class CustomImportException : public AppException {
 public:
  CustomImportException(CustomImportIssue issue, QString item = {}, QString detail = {});
  CustomImportIssue issue;
  QString item;
  QString detail;
};

CustomProfileImport readCustomProfileImport(const CustomImportRequest& request);

// The name a proxy definition gets: its trimmed name, or for an unnamed link its server
// (else its type).
QString linkProxyName(const Json& definition);
// `name`, or the first free "name-01", "name-02", ...; the result joins `taken`.
QString freeProxyName(const QString& name, QSet<QString>& taken);
QString numberedName(const QString& name, int n);
// "-" and two or more digits at the end of a name.
const QRegularExpression& numberSuffixPattern();

}  // namespace veldra
