// Every key the program looks up, through a generated accessor or by name with
// intl::message, is a catalogue key that every table holds, and the English text a call
// carries as its default is the English table's: otherwise the text shows in English in
// every language, or two English wordings drift apart.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <map>

#include "enum/rule_action.h"
#include "l10n/intl/messages_all.h"
#include "l10n/message_keys.h"

namespace veldra {
namespace {

struct Lookup {
  QString where;                   // file:line
  std::optional<QString> english;  // the default text, when the call spells it out
  std::optional<QString> key;      // none: the key is computed
};

// The text of the string literals in one argument, joined as the compiler joins them.
std::optional<QString> literalText(const QString& arg) {
  QString out;
  bool any = false;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg[i] != u'"') continue;
    any = true;
    for (++i; i < arg.size() && arg[i] != u'"'; ++i) {
      if (arg[i] != u'\\') {
        out += arg[i];
        continue;
      }
      const QChar e = arg[++i];
      if (e == u'n') {
        out += u'\n';
      } else if (e == u'u' || e == u'U') {
        const int digits = e == u'u' ? 4 : 8;
        const char32_t c = arg.mid(i + 1, digits).toUInt(nullptr, 16);
        out += QString::fromUcs4(&c, 1);
        i += digits;
      } else {
        out += e;
      }
    }
  }
  return any ? std::optional<QString>(out) : std::nullopt;
}

// The top-level arguments of the call whose "(" is at `open`.
QStringList callArguments(const QString& source, qsizetype open) {
  QStringList args;
  QString current;
  int depth = 0;
  for (qsizetype i = open + 1; i < source.size(); ++i) {
    const QChar c = source[i];
    if (c == u'"') {
      const qsizetype start = i;
      for (++i; i < source.size() && source[i] != u'"'; ++i) {
        if (source[i] == u'\\') ++i;
      }
      current += source.mid(start, i - start + 1);
      continue;
    }
    if (c == u'(') ++depth;
    if (c == u')' && depth-- == 0) break;
    if (c == u',' && depth == 0) {
      args << current;
      current.clear();
      continue;
    }
    current += c;
  }
  args << current;
  return args;
}

std::vector<Lookup> lookupsInSources() {
  std::vector<Lookup> out;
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
        const QStringList args = callArguments(source, at + call.size() - 1);
        Lookup lookup;
        lookup.where = relative + u':' + QString::number(source.left(at).count(u'\n') + 1);
        lookup.english = literalText(args.value(0));
        lookup.key = literalText(args.value(1));
        out.push_back(lookup);
      }
    }
  }
  return out;
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class LookedUpKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& k : intl::catalogueKeys()) catalogue_.insert(q(k.key));
    for (const QString& name : intl::supportedLocaleNames()) {
      const auto doc = intl::tableDocument(name);
      ASSERT_TRUE(doc) << name.toStdString();
      tables_[name] = intl::MessageLookup::fromJson(*doc);
    }
  }

  // Problems with one key and the English text that the program shows for it.
  QStringList check(const QString& where, const QString& key, const std::optional<QString>& english) const {
    QStringList problems;
    if (!catalogue_.contains(key)) problems << where + ": " + key + " is not in the catalogue";
    for (const auto& [name, table] : tables_) {
      if (!table->entry(key)) problems << where + ": " + key + " is missing from " + name;
    }
    const intl::MessageEntry* entry = tables_.at("en")->entry(key);
    if (english && entry && entry->isFixedText() && entry->evaluate({}) != *english) {
      problems << where + ": the English text of " + key + " differs from the English table's";
    }
    return problems;
  }

  QSet<QString> catalogue_;
  std::map<QString, std::shared_ptr<const intl::MessageLookup>> tables_;
};

TEST_F(LookedUpKeys, EveryKeyReadByNameIsInTheCatalogueAndEveryTable) {
  const std::vector<Lookup> lookups = lookupsInSources();
  ASSERT_FALSE(lookups.empty());
  // A call site that computes its key names where its keys come from here.
  const QStringList computed{"app/views/profiles/custom_rule_editor.cpp"};
  QStringList problems;
  for (const Lookup& lookup : lookups) {
    if (lookup.key) {
      problems << check(lookup.where, *lookup.key, lookup.english);
    } else if (!computed.contains(lookup.where.section(u':', 0, 0))) {
      problems << lookup.where + ": the key is computed; check where its keys come from";
    }
  }
  for (const RuleActionInfo& info : kRuleActionInfo) problems << check("rule actions", q(info.descKey), q(info.descEnglish));
  EXPECT_EQ(problems.join("\n").toStdString(), "");
}

TEST_F(LookedUpKeys, EveryAccessorKeyIsInTheCatalogueAndEveryTable) {
  QStringList problems;
  for (const auto& k : intl::messageKeys()) problems << check("accessor", q(k.key), std::nullopt);
  EXPECT_EQ(problems.join("\n").toStdString(), "");
}

// The scanner itself: literals split over lines, escapes, and a computed key.
TEST(LookedUpKeysScanner, ReadsTheArgumentsAsTheCompilerJoinsThem) {
  const QString source = QStringLiteral(
      "x = intl::message(QStringLiteral(\"a \\u201cb\\u201d \"\n  \"c (d), e\"), QStringLiteral(\"someKey\"));\n"
      "y = intl::message(f(g, h), key(i));");
  const qsizetype first = source.indexOf("intl::message(") + 13;
  const QStringList args = callArguments(source, first);
  ASSERT_EQ(args.size(), 2);
  EXPECT_EQ(literalText(args[0]), QString::fromUtf8("a “b” c (d), e"));
  EXPECT_EQ(literalText(args[1]), QStringLiteral("someKey"));
  const QStringList computed = callArguments(source, source.lastIndexOf("intl::message(") + 13);
  ASSERT_EQ(computed.size(), 2);
  EXPECT_EQ(literalText(computed[1]), std::nullopt);
}

}  // namespace
}  // namespace veldra
