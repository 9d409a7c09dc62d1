/*
 * Turns a message key into text for the current default locale, falling back to the English text
 * the caller passes. A language becomes usable in two steps: initializeMessages finds a supported
 * name, has its table read and registers it in the composite, and setCurrentDefaultLocale selects
 * it. message goes through pluralMessage, which takes the table from the composite's one-entry
 * cache. All changing state sits in the registry that currentRegistry() points at, so swapping
 * that pointer swaps tables, cache and default locale together.
 */
#include "l10n/intl/messages_all.h"

#include "base/common_print.h"
#include "l10n/intl/locale_names.h"

namespace veldra::intl {

namespace {

// Returns a reference to the pointer itself, which lets ScopedMessageRegistry redirect later calls
// by assigning to it.
MessageRegistry*& currentRegistry() {
  static MessageRegistry processRegistry;
  static MessageRegistry* current = &processRegistry;
  return current;
}

std::shared_ptr<const MessageLookup> tableForCurrentLocale(MessageRegistry::Composite& c) {
  const QString locale = currentDefaultLocale();
  // A cached null table counts as a hit too, so a locale without a table is not verified again on
  // each lookup.
  if (c.cachedLocale == locale) return c.cachedTable;
  const auto verified = verifiedLocale(
      locale, [&](const QString& name) { return c.tables.contains(name); },
      [](const QString& name) { return std::optional<QString>(name); });
  c.cachedLocale = locale;
  c.cachedTable = c.tables.value(verified.value_or(locale));
  return c.cachedTable;
}

}  // namespace

MessageRegistry& currentMessageRegistry() { return *currentRegistry(); }

std::shared_ptr<const MessageLookup> findExact(const QString& localeName) {
  if (!supportedLocaleNames().contains(localeName)) return nullptr;
  MessageRegistry& registry = *currentRegistry();
  // Tests for presence, not for a non-null table: an absent or unreadable table is stored as null
  // below, so this registry does not try to read it again.
  if (const auto it = registry.createdTables.find(localeName); it != registry.createdTables.end()) {
    return it->second;
  }
  std::shared_ptr<const MessageLookup> table;
  try {
    if (const auto doc = registry.tableSource ? registry.tableSource(localeName) : std::nullopt) {
      QStringList problems;
      table = MessageLookup::fromJson(*doc, &problems);
      for (const QString& p : problems) logWarning("Message table entry left out: " + p);
    }
  } catch (const std::exception& e) {
    logWarning("Message table " + localeName + " cannot be read: " + QString::fromUtf8(e.what()));
  }
  registry.createdTables.emplace(localeName, table);
  return table;
}

const QStringList& supportedLocaleNames() {
  static const QStringList names{"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};
  return names;
}

bool messagesExistFor(const QString& localeName) {
  try {
    return findExact(localeName) != nullptr;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<const MessageLookup> findGeneratedMessagesFor(const QString& localeName) {
  const auto verified = verifiedLocale(localeName, messagesExistFor,
                                       [](const QString&) { return std::optional<QString>(); });
  return verified ? findExact(*verified) : nullptr;
}

bool initializeMessages(const QString& localeName) {
  const auto verified = verifiedLocale(
      localeName, [](const QString& name) { return supportedLocaleNames().contains(name); },
      [](const QString&) { return std::optional<QString>(); });
  if (!verified) return false;
  // Every table is part of the program: there is nothing to load before registering.
  MessageRegistry& registry = *currentRegistry();
  // From here on pluralMessage no longer returns at once, even if no table can be read below.
  if (!registry.composite) registry.composite = std::make_unique<MessageRegistry::Composite>();
  auto& composite = *registry.composite;
  if (composite.tables.contains(*verified)) return true;
  const QString canonical = canonicalizedLocale(*verified);
  if (auto table = findGeneratedMessagesFor(canonical)) {
    composite.tables.insert(*verified, table);
    composite.tables.insert(canonical, table);
    if (composite.cachedLocale == *verified) {
      composite.cachedLocale.reset();
      composite.cachedTable.reset();
    }
  }
  return true;
}

QString currentDefaultLocale() {
  MessageRegistry& registry = *currentRegistry();
  if (!registry.defaultLocale) registry.defaultLocale = QStringLiteral("en_US");
  return *registry.defaultLocale;
}

void setCurrentDefaultLocale(const QString& localeName) { currentRegistry()->defaultLocale = localeName; }

std::optional<QString> pluralMessage(const QString& key, const MessageArgs& args) {
  MessageRegistry& registry = *currentRegistry();
  if (!registry.composite) return std::nullopt;
  // Holding the shared pointer keeps the table alive while the borrowed entry is evaluated.
  const auto table = tableForCurrentLocale(*registry.composite);
  if (!table) return std::nullopt;
  const MessageEntry* entry = table->entry(key);
  if (!entry) return std::nullopt;
  return entry->evaluate(args);
}

QString message(const QString& english, const QString& key, const MessageArgs& args) {
  return pluralMessage(key, args).value_or(english);
}

// previous_ is read before the body replaces the pointer, and the destructor puts it back. Nested
// scopes must end in reverse order of creation, or the pointer is left on a registry that no
// longer exists.
ScopedMessageRegistry::ScopedMessageRegistry(TableSource source) : previous_(currentRegistry()) {
  fresh_.tableSource = std::move(source);
  currentRegistry() = &fresh_;
}
ScopedMessageRegistry::~ScopedMessageRegistry() { currentRegistry() = previous_; }

}  // namespace veldra::intl
