// Every text the program shows goes through a generated accessor, whose key is a catalogue key
// that every table holds: a key looked up by name with intl::message carries an English copy
// of its own, which shows in every language when the key is missing and drifts apart from the
// English table's wording.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <map>

#include "l10n/intl/messages_all.h"
#include "l10n/message_keys.h"

namespace veldra {
namespace {

// file:line of every intl::message call in the program's sources outside the accessors.
QStringList lookupsByName() {
  QStringList out;
  const QString root = QStringLiteral(VELDRA_SOURCE_DIR);
  for (const QString& folder : {QStringLiteral("app"), QStringLiteral("runner")}) {
    QDirIterator it(root + u'/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString relative = path.mid(root.size() + 1);
      // The accessors themselves, and tests that look keys up on purpose.
      if (relative.startsWith("app/l10n/") || relative.startsWith("app/tests/")) continue;
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString source = QString::fromUtf8(file.readAll());
      static const QString call = QStringLiteral("intl::message(");
      for (qsizetype at = source.indexOf(call); at >= 0; at = source.indexOf(call, at + 1)) {
        out << relative + u':' + QString::number(source.left(at).count(u'\n') + 1);
      }
    }
  }
  return out;
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TEST(LookedUpKeys, TheProgramReadsItsTextsThroughTheAccessorsOnly) {
  EXPECT_EQ(lookupsByName().join("\n").toStdString(), "") << "read these through AppLocalizations";
}

TEST(LookedUpKeys, EveryAccessorKeyIsInTheCatalogueAndEveryTable) {
  QSet<QString> catalogue;
  for (const auto& k : intl::catalogueKeys()) catalogue.insert(q(k.key));
  std::map<QString, std::shared_ptr<const intl::MessageLookup>> tables;
  for (const QString& name : intl::supportedLocaleNames()) {
    const auto doc = intl::tableDocument(name);
    ASSERT_TRUE(doc) << name.toStdString();
    tables[name] = intl::MessageLookup::fromJson(*doc);
  }
  QStringList problems;
  for (const auto& k : intl::messageKeys()) {
    const QString key = q(k.key);
    if (!catalogue.contains(key)) problems << key + " is not in the catalogue";
    for (const auto& [name, table] : tables) {
      if (!table->entry(key)) problems << key + " is missing from " + name;
    }
  }
  EXPECT_EQ(problems.join("\n").toStdString(), "");
}

}  // namespace
}  // namespace veldra
