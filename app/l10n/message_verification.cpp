#include <QHash>

#include "l10n/intl/message_lookup.h"
#include "l10n/message_keys.h"

namespace veldra::intl {

namespace {

QString q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QStringList verifyMessageTable(const MessageLookup& table) {
  QStringList problems;
  const QString where = table.localeName() + " ";
  QHash<QString, int> catalogue;
  for (const CatalogueKey& k : catalogueKeys()) catalogue.insert(q(k.key), k.arity);

  for (const MessageKeySpec& spec : messageKeys()) {
    const QString key = q(spec.key);
    const MessageEntry* entry = table.entry(key);
    if (!entry) {
      problems << where + key + ": missing";
      continue;
    }
    if (spec.form == MessageForm::plain) {
      if (!entry->isFixedText()) problems << where + key + ": expected a fixed text";
      continue;
    }
    QStringList expected;
    for (int i = 0; i < spec.argCount; ++i) expected << q(spec.args[i].name);
    if (entry->isFixedText() || entry->argNames() != expected) {
      problems << where + key + ": expected arguments (" + expected.join(", ") + "), found (" +
                      entry->argNames().join(", ") + ")";
      continue;
    }
    for (const QString& driver : entry->pluralArgs()) {
      const auto index = expected.indexOf(driver);
      if (spec.args[index].type == ArgType::text) problems << where + key + ": plural by the text " + driver;
    }
  }
  for (const QString& key : table.keys()) {
    const auto it = catalogue.constFind(key);
    if (it == catalogue.constEnd()) {
      problems << where + key + ": not a key of the catalogue";
    } else if (table.entry(key)->arity() != it.value()) {
      problems << where + key + ": takes " + QString::number(table.entry(key)->arity()) +
                      " arguments, the catalogue says " + QString::number(it.value());
    }
  }
  return problems;
}

}  // namespace veldra::intl
