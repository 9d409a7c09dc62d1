#pragma once
// The message registry: which language tables are registered under which locale names,
// the current default locale, and the lookup every accessor goes through. Everything runs
// on the UI thread and completes at once.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "l10n/intl/message_lookup.h"

namespace veldra::intl {

// The locale names that have a table, in the order the system lists them.
const QStringList& supportedLocaleNames();

// Registers the table for a locale name; true when one was registered (or already was),
// false when no supported locale name fits.
bool initializeMessages(const QString& localeName);

// The table whose locale name equals `localeName` exactly ("en", "es", "fr", "ja", "ko",
// "ru", "zh_CN"), created at its first request and kept; none for any other name or when
// the language has no table in this build.
std::shared_ptr<const MessageLookup> findExact(const QString& localeName);

// The table for a locale name after verification against the existing tables.
std::shared_ptr<const MessageLookup> findGeneratedMessagesFor(const QString& localeName);
bool messagesExistFor(const QString& localeName);

// The current default locale; reading it while unset sets it to "en_US".
QString currentDefaultLocale();
void setCurrentDefaultLocale(const QString& localeName);

// The text of `key` in the current language, or `english` when the language has no table
// or its table has no entry. A plural count that is not a number throws MessageArgumentError.
QString message(const QString& english, const QString& key, const MessageArgs& args = {});
// The same for the plural accessors: none where `message` would give the English text.
std::optional<QString> pluralMessage(const QString& key, const MessageArgs& args);

// Where table documents come from: the compiled-in tables by default.
using TableSource = std::function<std::optional<Json>(const QString& localeName)>;

// Process-wide registry state. ScopedMessageRegistry gives a test a fresh one.
struct MessageRegistry {
  TableSource tableSource = tableDocument;
  std::map<QString, std::shared_ptr<const MessageLookup>> createdTables;  // by exact name, never dropped

  struct Composite {
    QHash<QString, std::shared_ptr<const MessageLookup>> tables;
    std::optional<QString> cachedLocale;
    std::shared_ptr<const MessageLookup> cachedTable;
  };
  std::unique_ptr<Composite> composite;  // none: the uninitialised lookup
  std::optional<QString> defaultLocale;
  bool instanceLoaded = false;  // a load has created the current accessor instance
  bool instanceKept = false;    // the process-wide accessor has been read
};
MessageRegistry& currentMessageRegistry();

// Replaces the process-wide registry state with a fresh one for the object's lifetime.
class ScopedMessageRegistry {
 public:
  // `source` replaces the compiled-in tables (a test's own table documents).
  explicit ScopedMessageRegistry(TableSource source = tableDocument);
  ~ScopedMessageRegistry();
  ScopedMessageRegistry(const ScopedMessageRegistry&) = delete;
  ScopedMessageRegistry& operator=(const ScopedMessageRegistry&) = delete;

 private:
  MessageRegistry fresh_;
  MessageRegistry* previous_;
};

}  // namespace veldra::intl
