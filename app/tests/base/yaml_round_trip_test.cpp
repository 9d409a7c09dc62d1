// Texts that the writer's plain rules alone would let YAML readers take for something
// else: a "<<" key (a merge), a key that starts a line with a document marker, and
// literal blocks whose indentation a reader would guess wrong. Each is written in every
// position and read back by our reader and by PyYAML (an independent YAML 1.1 reader); our
// reader merges a "<<" key even quoted.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "base/plain_yaml.h"
#include "base/yaml_writer.h"

namespace veldra {
namespace {

const char* const kTrickyTexts[] = {
    "<<",
    "... x",
    "...",
    "...\tx",
    "--- x",
    "---",
    "...x",
    "..",
    "\nabc\n",
    "\n  abc\n",
    "\n  abc",
    "\n\n  deep\nshallow",
    "\n    deep\n  less\nnone\n",
    "\n \n  x\n",
    "first\n\n  second\n",
    "x\n...\n--- y\n",
    "a\n  b",
};

// Every position a text can take: key, value and list item, top level and nested.
std::vector<std::pair<std::string, Json>> placements(const std::string& t) {
  auto obj = [](const std::string& k, Json v) {
    Json o = Json::object();
    o[k] = std::move(v);
    return o;
  };
  return {
      {"top-level key", obj(t, 1)},
      {"nested key", obj("a", obj(t, 1))},
      {"key in a list item", Json::array({obj(t, 1)})},
      {"second key in a list item", Json::array({Json{{"n", 0}, {t, 1}}})},
      {"top-level value", obj("k", t)},
      {"nested value", obj("a", obj("k", t))},
      {"top-level list item", Json::array({t})},
      {"nested list item", obj("a", Json::array({t, t}))},
      {"list in a list", Json::array({Json::array({t})})},
      {"key and value in a list item", Json::array({obj(t, t)})},
      {"document", Json(t)},
  };
}

// Our reader takes every key whose text is "<<" for a merge key, quoted or not: a mapping
// (or list of mappings) under it joins the mapping that holds it, any other value goes.
// PyYAML, like the core's reader, takes the quoted key the writer writes as a plain key.
Json asOurReaderMerges(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(asOurReaderMerges(item));
    return out;
  }
  if (!value.is_object()) return value;
  Json out = Json::object();
  std::vector<Json> sources;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "<<") {
      if (it.value().is_object()) sources.push_back(asOurReaderMerges(it.value()));
      continue;
    }
    out[it.key()] = asOurReaderMerges(it.value());
  }
  for (const Json& source : sources) {
    for (auto it = source.begin(); it != source.end(); ++it) {
      if (!out.contains(it.key())) out[it.key()] = it.value();
    }
  }
  return out;
}

TEST(YamlRoundTrip, TrickyTextsReadBackUnchangedByBothReaders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<std::pair<std::string, Json>> documents;
  for (const char* text : kTrickyTexts) {
    for (auto& [where, value] : placements(text)) {
      const std::string label = Json(text).dump() + " as " + where;
      const std::string yaml = writeYaml(value);
      EXPECT_EQ(loadPlainYaml(yaml), asOurReaderMerges(value)) << label << "\n" << yaml;
      QFile file(dir.filePath(QString::number(documents.size()) + ".yaml"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(yaml.data(), static_cast<qint64>(yaml.size()));
      file.close();
      documents.emplace_back(label + "\n" + yaml, value);
    }
  }

  // One PyYAML run reads every file and prints each document as one JSON line.
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import json, sys, yaml\n"
                               "for i in range(int(sys.argv[2])):\n"
                               "    with open(f'{sys.argv[1]}/{i}.yaml', encoding='utf-8') as f:\n"
                               "        print(json.dumps(yaml.safe_load(f)))\n"),
                dir.path(), QString::number(documents.size())});
  ASSERT_TRUE(python.waitForFinished(30000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(static_cast<std::size_t>(lines.size()), documents.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(Json::parse(lines[static_cast<qsizetype>(i)].toStdString()), documents[i].second)
        << "PyYAML read back " << documents[i].first;
  }
}

// The mends change only these texts; everything else keeps its bytes.
TEST(YamlRoundTrip, MendedForms) {
  struct Case {
    Json value;
    const char* yaml;
  };
  const Case cases[] = {
      {Json{{"<<", 1}}, "\"<<\": 1\n"},
      {Json{{"a", Json{{"<<", 1}}}}, "a:\n  \"<<\": 1\n"},
      {Json{{"... x", 1}}, "\"... x\": 1\n"},
      {Json{{"...", 1}}, "\"...\": 1\n"},
      {Json{{"a", Json{{"... x", 1}}}}, "a:\n  ... x: 1\n"},  // not at a line start: stays plain
      {Json::array({Json{{"...", 1}}}), "- ...: 1\n"},
      {Json{{"...x", 1}}, "...x: 1\n"},
      {Json{{"k", "\nabc\n"}}, "k: |2\n\n  abc\n"},
      {Json{{"k", "\n  abc\nx"}}, "k: |2-\n\n    abc\n  x\n"},
      {Json{{"a", Json{{"k", "\nx\n"}}}}, "a:\n  k: |2\n\n    x\n"},
      {Json{{"k", "\nx"}}, "k: \"\\nx\"\n"},  // only a leading line feed: quoted as before
      {Json("\nx\n"), "|2\n\n  x\n"},
      {Json{{"k", "a\n  b"}}, "k: |-\n  a\n    b\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writeYaml(c.value), c.yaml) << c.value.dump();
  }
}

}  // namespace
}  // namespace veldra
