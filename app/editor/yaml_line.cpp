/*
 * Reads YAML lines one at a time and works out which mapping a position belongs to from
 * indentation alone. `YamlLine::parse` splits a line with the help of `keyColon` and
 * `unquoteYaml`, while `shapeOf` takes the cheap measurements that let a walk skip most lines
 * unparsed. `mappingScope` first goes down for later siblings, then up for earlier ones and the
 * enclosing keys, handing over to `listOwner` whenever it meets a list dash. Steps are gathered
 * innermost first and reversed at the end.
 */
#include "editor/yaml_line.h"

#include "editor/yaml_text.h"

namespace veldra {

namespace yaml_text {

std::optional<qsizetype> keyColon(QStringView c, bool strictDash, bool valueNeedsSpace) {
  if (c.isEmpty()) return std::nullopt;
  auto colonEnds = [&](qsizetype colon) {
    if (colon + 1 == c.size()) return !valueNeedsSpace;
    return c[colon + 1].isSpace();
  };
  const QChar first = c[0];
  if (first == u'\'' || first == u'"') {
    const qsizetype close = c.indexOf(first, 1);
    // A quoted key needs its colon directly after the closing quote: `'a b': 1` gives 5.
    if (close < 0 || close + 1 >= c.size() || c[close + 1] != u':') return std::nullopt;
    if (!colonEnds(close + 1)) return std::nullopt;
    return close + 1;
  }
  if (first.isSpace() || first == u'#' || first == u'{' || first == u'[') return std::nullopt;
  qsizetype from = 1;
  if (first == u'-' && strictDash) {
    if (c.size() < 2 || c[1].isSpace() || c[1] == u'#') return std::nullopt;
    from = 2;
  }
  for (qsizetype i = from; i < c.size(); ++i) {
    if (c[i] == u'#') return std::nullopt;
    if (c[i] == u':' && colonEnds(i)) return i;
  }
  return std::nullopt;
}

}  // namespace yaml_text

using namespace yaml_text;

// The comment goes before the quotes are tested, since `"a" # b` ends with its closing quote only
// after the cut. A value that is only a comment becomes empty, so `key: # note` still counts as a
// key that holds nested lines.
QString unquoteYaml(QStringView text) {
  QStringView t = trimmedRight(trimmedLeft(text));
  if (t.startsWith(u'#')) return {};
  const qsizetype comment = t.indexOf(u" #");
  if (comment >= 0) t = trimmedRight(t.left(comment));
  if (t.size() >= 2 && (t[0] == u'\'' || t[0] == u'"') && t.back() == t[0]) t = t.mid(1, t.size() - 2);
  return t.toString();
}

// `  - name: a` gives indent 2, content column 4, key `name` and value `a`. `value` is set exactly
// when `key` is, and the walks below rely on that when they read it.
std::optional<YamlLine> YamlLine::parse(QStringView text) {
  YamlLine line;
  const int n = static_cast<int>(text.size());
  int i = leadingSpaces(text);
  line.indent = i;
  // The dash must end the line or be followed by a space, so `-5` and `---` are not items.
  if (i < n && text[i] == u'-' && (i + 1 == n || text[i + 1] == u' ')) {
    line.isItem = true;
    ++i;
    while (i < n && text[i] == u' ') ++i;
  }
  line.contentColumn = i;
  const QStringView content = text.mid(i);
  if (!line.isItem && (content.isEmpty() || content.startsWith(u'#'))) return std::nullopt;
  line.content = content.toString();
  if (const auto colon = keyColon(content, true, false)) {
    line.key = unquoteYaml(content.left(*colon));
    line.value = unquoteYaml(valueAfter(content, *colon));
  }
  return line;
}

namespace {

// What a line is without reading its key: enough to skip most lines of a walk.
struct Shape {
  int indent = 0;
  bool isItem = false;
  int contentColumn = 0;
  bool none = false;  // blank or comment: YamlLine::parse gives nothing
};

// Must agree with `YamlLine::parse`: callers dereference the parse result without a check once
// `none` is false.
Shape shapeOf(QStringView text) {
  Shape s;
  const int n = static_cast<int>(text.size());
  int i = leadingSpaces(text);
  s.indent = i;
  if (i < n && text[i] == u'-' && (i + 1 == n || text[i + 1] == u' ')) {
    s.isItem = true;
    ++i;
    while (i < n && text[i] == u' ') ++i;
  }
  s.contentColumn = i;
  s.none = !s.isItem && (i == n || text[i] == u'#');
  return s;
}

struct Resume {
  int line;    // where the upward walk goes on
  int target;  // its target column
};

// The owner of the list whose dash stands at column `dash`, searched from `from` upwards;
// the steps found on the way are appended (innermost first).
std::optional<Resume> listOwner(const DocumentLines& lines, int from, int dash, std::vector<YamlStep>& steps) {
  for (int n = from; n >= 0; --n) {
    const QString text = lines.line(n);
    const Shape shape = shapeOf(text);
    // Deeper lines and the other dashes of the same list are passed over. A plain key in the
    // dash's own column is not, because YAML lets a list stand directly under its key without
    // extra indentation.
    if (shape.indent > dash || shape.none || (shape.indent == dash && shape.isItem)) continue;
    const auto l = YamlLine::parse(text);
    if (!l->key || !l->value->isEmpty()) return std::nullopt;
    steps.push_back(YamlKeyStep{*l->key});
    // For an owner such as `- rules:` the key is itself inside a list element, so the search goes
    // on for the owner of that outer dash.
    if (!l->isItem) return Resume{n - 1, l->indent};
    steps.push_back(YamlItemStep{});
    dash = l->indent;
  }
  // No key above the dash: the list is the document root and the walk is finished.
  return Resume{-1, 0};
}

}  // namespace

// The line at the position is never read itself. With `proxies:`, `  - name: a`, `    type: ss`
// and the position below at column 4, the siblings are `type` and `name`, and the path is the key
// `proxies` followed by an item step.
std::optional<YamlMappingScope> YamlDocumentLines::mappingScope(int line, int column, int indent, bool isItem) const {
  const DocumentLines& lines = *lines_;
  YamlMappingScope scope;
  auto addSibling = [&scope](const YamlLine& l) {
    if (l.key && !scope.siblings.contains(*l.key)) scope.siblings.insert(*l.key, *l.value);
  };

  const int count = lines.lineCount();
  for (int n = line + 1; n < count; ++n) {
    const QString text = lines.line(n);
    const Shape shape = shapeOf(text);
    if (shape.indent > column || shape.none) continue;
    // A smaller content column ends the mapping, and a dash whose content starts in this column
    // begins the next list element.
    if (shape.contentColumn < column || (shape.contentColumn == column && shape.isItem)) break;
    if (shape.contentColumn == column) addSibling(*YamlLine::parse(text));
  }

  std::vector<YamlStep> steps;  // innermost first
  int n = line - 1;
  int target = column;
  bool collecting = true;
  auto toOwner = [&](int from, int dash) {
    steps.push_back(YamlItemStep{});
    const auto owner = listOwner(lines, from, dash, steps);
    if (!owner) return false;
    n = owner->line;
    target = owner->target;
    collecting = false;
    return true;
  };
  // On a dash line the mapping starts here, so the lines above hold no siblings and the walk goes
  // straight to the list's owner.
  if (isItem && !toOwner(line - 1, indent)) return std::nullopt;

  // At column 0 the walk continues only while siblings are still being collected; once that is
  // over, no enclosing key can remain.
  while (n >= 0 && (target != 0 || collecting)) {
    const QString text = lines.line(n);
    const Shape shape = shapeOf(text);
    // The content column test also skips dashes that stand in the target column, which belong to a
    // list under one of the keys there.
    if (shape.indent > target || shape.none || shape.contentColumn > target) {
      --n;
      continue;
    }
    if (shape.contentColumn == target) {
      if (collecting) addSibling(*YamlLine::parse(text));
      if (shape.isItem) {
        if (!toOwner(n - 1, shape.indent)) return std::nullopt;
        continue;
      }
      --n;
      continue;
    }
    // A less indented line must be the key that holds this mapping.
    const auto l = YamlLine::parse(text);
    // A key that already has a value, or a line without a key, cannot hold nested lines, so the
    // place is unknown.
    if (!l->key || !l->value->isEmpty()) return std::nullopt;
    steps.push_back(YamlKeyStep{*l->key});
    if (l->isItem) {
      if (!toOwner(n - 1, l->indent)) return std::nullopt;
      continue;
    }
    target = l->indent;
    collecting = false;
    --n;
  }
  scope.path.assign(steps.rbegin(), steps.rend());
  return scope;
}

}  // namespace veldra
