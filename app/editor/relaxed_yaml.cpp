#include "editor/relaxed_yaml.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include "editor/yaml_text.h"

namespace veldra {

using namespace yaml_text;

namespace {

// One open mapping of the output.
struct Frame {
  const YamlSchema* node;
  int indent;       // output column of its keys
  int sourceColumn; // source column of the key that opened it (-1 for the root)
  std::optional<int> childColumn;  // source column of its first key line
};

// The value area after the last written key.
struct Block {
  int indent;
  bool scalarList;  // value lines become "- " items
  std::optional<int> firstColumn;
};

bool startsWithAny(QStringView text, QStringView chars) { return !text.isEmpty() && chars.contains(text[0]); }

QString spaces(int n) { return QString(std::max(n, 0), u' '); }

// The text without a trailing comment; a comment mark inside a leading quoted part stays.
QString withoutComment(QStringView text) {
  if (text.startsWith(u'#')) return {};
  qsizetype from = 0;
  if (text.startsWith(u'\'') || text.startsWith(u'"')) {
    const qsizetype close = text.indexOf(text[0], 1);
    if (close > 0) from = close + 1;
  }
  const qsizetype comment = text.indexOf(u" #", from);
  if (comment >= 0) text = text.left(comment);
  return trimmedRight(text).toString();
}

// A value written as a plain scalar where YAML reads it back unchanged, else single-quoted.
QString scalarText(const QString& text) {
  if (text.size() >= 2 && (text[0] == u'\'' || text[0] == u'"') && text.back() == text[0]) return text;
  if (!startsWithAny(text, u"-?:,[]{}#&*!|>%@`'\"") && !text.contains(u": ") && !text.contains(u" #") &&
      !text.endsWith(u':')) {
    return text;
  }
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

// The text of a list item: "-" then nothing, or whitespace and the item; in loose mode also
// "-" directly followed by the item (but not by another "-").
std::optional<QString> itemText(const QString& content, bool loose) {
  if (!content.startsWith(u'-')) return std::nullopt;
  const QStringView rest = QStringView(content).mid(1);
  if (rest.isEmpty()) return QString();
  if (rest[0].isSpace()) return trimmedLeft(rest).toString();
  if (loose && rest[0] != u'-') return rest.toString();
  return std::nullopt;
}

// A key of any name: quoted, or plain (not starting with whitespace, "#", a quote, "{", "["
// or "-", no "#" in it), then a half-width colon, then the end or whitespace and a value.
// The shortest key that fits; written out instead of as a pattern so that a long line costs
// one pass, not one per character.
std::optional<std::pair<QString, QString>> freeKey(QStringView c) {
  if (c.isEmpty()) return std::nullopt;
  auto rest = [&](qsizetype colon) -> std::optional<QString> {
    if (colon + 1 == c.size()) return QString();
    if (!c[colon + 1].isSpace()) return std::nullopt;
    return trimmedLeft(c.mid(colon + 1)).toString();
  };
  const QChar first = c[0];
  if (first == u'\'' || first == u'"') {
    const qsizetype close = c.indexOf(first, 1);
    if (close < 0) return std::nullopt;
    qsizetype colon = close + 1;
    while (colon < c.size() && c[colon].isSpace()) ++colon;
    if (colon == c.size() || c[colon] != u':') return std::nullopt;
    const auto value = rest(colon);
    if (!value) return std::nullopt;
    return std::make_pair(c.left(close + 1).toString(), *value);
  }
  if (first.isSpace() || first == u'#' || first == u'{' || first == u'[' || first == u'-') return std::nullopt;
  for (qsizetype i = 1; i < c.size(); ++i) {
    if (c[i] == u'#') return std::nullopt;
    if (c[i] != u':') continue;
    if (const auto value = rest(i)) {
      return std::make_pair(trimmedRight(c.left(i)).toString(), *value);
    }
  }
  return std::nullopt;
}

class Relaxer {
 public:
  Relaxer(const YamlSchema& root, const std::optional<QString>& wrapper) {
    frames_.push_back(Frame{&root, 0, -1, std::nullopt});
    if (wrapper) {
      wrapper_ = QRegularExpression(
          QStringLiteral(R"(^%1\s*[:：]\s*$)").arg(QRegularExpression::escape(*wrapper)),
          QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }
  }

  QString run(const QString& text) {
    for (const QString& raw : text.split(u'\n')) {
      int width = 0;
      qsizetype i = 0;
      for (; i < raw.size(); ++i) {
        const char16_t c = raw[i].unicode();
        if (c == u' ' || c == 0x00A0) width += 1;
        else if (c == u'\t' || c == 0x3000) width += 2;
        else break;
      }
      const QString content = trimmedRight(QStringView(raw).mid(i)).toString();
      if (content.isEmpty() || content.startsWith(u'#')) continue;
      if (!started_ && wrapper_ && wrapper_->match(content).hasMatch()) continue;
      lineStep(width, content);
    }
    return out_.join(u'\n') + u'\n';
  }

 private:
  void lineStep(int w, const QString& c) {
    if (!started_) {
      // A section pasted as the first item of a list.
      if (const auto item = itemText(c, false)) {
        if (keyStep(w + static_cast<int>(c.size() - item->size()), *item, true)) return;
      }
    }
    if (!keyStep(w, c, false)) valueStep(w, c);
  }

  bool keyStep(int w, const QString& c, bool knownOnly) {
    static const QRegularExpression named(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9-]*)\s*[:：](\s*)(.*)$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (const auto m = named.match(c); m.hasMatch()) {
      const QString name = m.captured(1);
      const QString value = m.captured(3);
      std::vector<size_t> candidates;
      for (size_t i = 0; i < frames_.size(); ++i) {
        if (frames_[i].node->fieldsFor().keyIgnoringCase(name)) candidates.push_back(i);
      }
      // "url:https://..." is a value, not the key "url".
      if (!candidates.empty() && (!m.captured(2).isEmpty() || value.isEmpty() || !value.contains(u':'))) {
        const size_t f = pick(candidates, w);
        enter(f, w);
        const YamlFields& fields = frames_[f].node->fieldsFor();
        const QString key = *fields.keyIgnoringCase(name);
        emitKey(f, key, fields.value(key), value, w);
        return true;
      }
    }
    if (knownOnly) return false;
    if (const auto key = freeKey(c)) {
      std::vector<size_t> all(frames_.size());
      for (size_t i = 0; i < all.size(); ++i) all[i] = i;
      const size_t f = pick(all, w);
      enter(f, w);
      const YamlSchema* node = frames_[f].node->item();
      emitKey(f, key->first, node ? node : &emptyYamlMap(), key->second, w);
      return true;
    }
    return false;
  }

  size_t pick(const std::vector<size_t>& candidates, int w) const {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      if (frames_[*it].childColumn == w) return *it;
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      const Frame& f = frames_[*it];
      if ((!f.childColumn && f.sourceColumn < w) || (f.childColumn && *f.childColumn <= w)) return *it;
    }
    return candidates.front();
  }

  void enter(size_t f, int w) {
    frames_.resize(f + 1);
    started_ = true;
    if (!frames_[f].childColumn) frames_[f].childColumn = w;
  }

  void emitKey(size_t f, const QString& key, const YamlSchema* node, const QString& value, int w) {
    const int indent = frames_[f].indent;
    const QString v = withoutComment(value);
    const bool scalarList = node->isListOfScalars();
    if ((!v.isEmpty() && !scalarList) || startsWithAny(v, u"[{|>")) {
      out_.push_back(spaces(indent) + key + QStringLiteral(": ") + value);
      block_ = Block{indent + 2, false, std::nullopt};
      return;
    }
    out_.push_back(spaces(indent) + key + u':');
    block_ = Block{indent + 2, scalarList, std::nullopt};
    if (!v.isEmpty()) {
      emitEntries(v);
    } else if (node->kind() == YamlKind::map) {
      frames_.push_back(Frame{node, indent + 2, w, std::nullopt});
    }
  }

  void valueStep(int w, const QString& c) {
    if (block_ && block_->scalarList) {
      if (const auto item = itemText(c, true)) {
        if (item->isEmpty()) {
          out_.push_back(spaces(block_->indent) + u'-');
        } else {
          out_.push_back(spaces(block_->indent) + QStringLiteral("- ") + scalarText(withoutComment(*item)));
        }
        return;
      }
      if (!startsWithAny(c, u"[{|>")) {
        emitEntries(withoutComment(c));
        return;
      }
    }
    int column = w;
    if (block_) {
      if (!block_->firstColumn) block_->firstColumn = w;
      column = block_->indent + std::max(0, w - *block_->firstColumn);
    }
    out_.push_back(spaces(column) + c);
  }

  // Comma-separated values (half- or full-width commas) as list items of the block.
  void emitEntries(const QString& v) {
    static const QRegularExpression commas(QStringLiteral("[,，]"));
    for (const QString& part : v.split(commas)) {
      const QString entry = part.trimmed();
      if (!entry.isEmpty()) out_.push_back(spaces(block_->indent) + QStringLiteral("- ") + scalarText(entry));
    }
  }

  std::vector<Frame> frames_;
  std::optional<QRegularExpression> wrapper_;
  QStringList out_;
  std::optional<Block> block_;
  bool started_ = false;
};

}  // namespace

std::optional<QString> relaxYaml(const QString& text, EditorSchema schema) {
  const YamlSchema& root = editorSchemaRoot(schema);
  if (root.kind() != YamlKind::map) return std::nullopt;
  return Relaxer(root, editorSchemaWrapperKey(schema)).run(text);
}

}  // namespace veldra
