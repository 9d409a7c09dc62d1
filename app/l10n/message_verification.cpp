#include <QHash>

#include <algorithm>

#include "l10n/intl/message_lookup.h"
#include "l10n/message_keys.h"

namespace veldra::intl {

namespace {

QString q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QStringList verifyMessageTable(const MessageLookup& table) {
  QStringList problems;
  const QString where = table.localeName() + " ";
  QHash<QString, std::pair<int, int>> catalogue;  // key -> (position, arity)
  int position = 0;
  for (const CatalogueKey& k : catalogueKeys()) catalogue.insert(q(k.key), {position++, k.arity});
  QHash<QString, const MessageKeyShape*> read;
  for (const MessageKeyShape& keyInfo : messageKeys()) read.insert(q(keyInfo.key), &keyInfo);

  for (const CatalogueKey& k : catalogueKeys()) {
    const QString key = q(k.key);
    const MessageEntry* entry = table.entry(key);
    if (!entry) {
      problems << where + key + ": missing";
      continue;
    }
    const MessageKeyShape* shape = read.value(key);
    if (!shape) continue;  // no accessor: its arity is checked below
    const MessageKeyShape& keyInfo = *shape;
    if (keyInfo.form == MessageForm::plain) {
      if (!entry->isFixedText()) problems << where + key + ": expected a fixed text";
      continue;
    }
    QStringList expected;
    for (int i = 0; i < keyInfo.argCount; ++i) expected << q(keyInfo.args[i].name);
    if (entry->isFixedText() || entry->argNames() != expected) {
      problems << where + key + ": expected arguments (" + expected.join(", ") + "), found (" +
                      entry->argNames().join(", ") + ")";
      continue;
    }
    for (const QString& driver : entry->pluralArgs()) {
      const auto index = expected.indexOf(driver);
      if (keyInfo.args[index].type == ArgType::text) problems << where + key + ": plural by the text " + driver;
    }
  }
  int previous = -1;
  for (const QString& key : table.keys()) {
    const auto it = catalogue.constFind(key);
    if (it == catalogue.constEnd()) {
      problems << where + key + ": not a key of the catalogue";
      continue;
    }
    const auto [at, arity] = it.value();
    if (table.entry(key)->arity() != arity) {
      problems << where + key + ": takes " + QString::number(table.entry(key)->arity()) +
                      " arguments, the catalogue says " + QString::number(arity);
    }
    // Tables keep the catalogue's order so that they compare line by line.
    if (at < previous) problems << where + key + ": out of the catalogue's order";
    previous = std::max(previous, at);
  }
  return problems;
}

}  // namespace veldra::intl
