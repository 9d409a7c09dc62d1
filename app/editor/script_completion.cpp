/*
 * Turns the text left of the caret in a script into at most one completion. `call` tries its
 * patterns in a fixed order, from bracket keys and string values through member access to plain
 * words, and the first that applies decides what is offered. Keys and values come from `Tables`,
 * distilled from the key schema on the first request outside a comment and then kept in the
 * object. `members` handles what follows a dot, while `opensObjectLiteral` walks the lines above
 * the caret to tell an object literal from a block.
 */
#include "editor/script_completion.h"

#include <QRegularExpression>
#include <QSet>

#include "editor/yaml_text.h"

namespace veldra {

using namespace yaml_text;

namespace {

const QStringList kKeywords{"const", "let",      "return", "function", "if",         "else",  "for",   "of",
                            "in",    "while",    "break",  "continue", "switch",     "case",  "default",
                            "new",   "typeof",   "instanceof", "true", "false",      "null",  "undefined",
                            "try",   "catch",    "finally", "throw",   "delete",     "async", "await"};
const QStringList kGlobals{"config", "console", "JSON",   "Object",   "Array",    "RegExp",
                           "Math",   "String",  "Number", "Boolean",  "Date",     "Set",
                           "Map",    "parseInt", "parseFloat", "encodeURIComponent", "decodeURIComponent"};

// `members` compares an iterator from one call with `constEnd()` from another, which is valid only
// because both calls return this same static table.
const QHash<QString, QStringList>& staticMembers() {
  static const QHash<QString, QStringList> table{
      {"console", {"log", "info", "warn", "error"}},
      {"JSON", {"stringify", "parse"}},
      {"Object", {"keys", "values", "entries", "assign", "fromEntries"}},
      {"Array", {"isArray", "from", "of"}},
      {"Math", {"max", "min", "floor", "ceil", "round", "random", "abs"}},
      {"Number", {"isInteger", "isNaN", "parseInt", "parseFloat"}},
      {"String", {"fromCharCode"}},
  };
  return table;
}

const QStringList kArrayMethods{"filter", "map",     "forEach", "find",  "findIndex", "some",    "every",
                                "includes", "indexOf", "push",   "unshift", "splice",  "slice",   "concat",
                                "join",   "sort",    "reverse", "reduce", "flatMap"};
const QStringList kStringMethods{"replace", "replaceAll", "startsWith", "endsWith", "includes", "split",
                                 "trim",    "toLowerCase", "toUpperCase", "match",   "test"};

// Decides whether a key can be written bare, as in `.proxies`, or has to be quoted. `\w` covers
// ASCII only here, so `proxy-groups` and any key with other letters are quoted.
bool isIdentifier(const QString& key) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z_$][\w$]*$)"));
  return pattern.match(key).hasMatch();
}

// Whether a string literal is open at the end of `text`.
bool insideString(QStringView text) {
  QChar quote;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!quote.isNull()) {
      // Skipping the character after a backslash keeps an escaped quote from closing the literal.
      // A quote of another kind is plain text inside it: after `"it's` the open quote is still
      // `"`.
      if (c == u'\\') ++i;
      else if (c == quote) quote = QChar();
    } else if (c == u'\'' || c == u'"' || c == u'`') {
      quote = c;
    }
  }
  return !quote.isNull();
}

bool insideComment(QStringView text) {
  const qsizetype slashes = text.indexOf(u"//");
  return slashes >= 0 && !insideString(text.left(slashes));
}

// The character before the word must not be a word character, so `undo` does not end with the word
// `do`. The size comparison comes first because a text equal to the word has no character before
// it to read.
bool endsWithWord(QStringView text, QStringView word) {
  return text.endsWith(word) && (text.size() == word.size() || !isWordChar(text[text.size() - word.size() - 1]));
}

// Lines above the caret line that are searched for the enclosing brace; it bounds the work of one
// request in a long script.
constexpr int kObjectLiteralLookBack = 200;

}  // namespace

const ScriptCompletionSource::Tables& ScriptCompletionSource::tables() {
  if (tables_) return *tables_;
  Tables t;
  const YamlSchema& config = editorSchemaRoot(EditorSchema::config);
  t.configKeys = config.fieldsFor().keys();
  auto addEntries = [&t](const YamlSchema* node) {
    if (!node) return;
    // A key shared by several kinds of entry keeps its first position but takes the node of the
    // last kind added, so the order of the calls below decides whose hint is shown.
    for (const auto& [key, child] : node->fieldsFor()) t.entryFields.insert(key, child);
  };
  // Gives null when the key is not in the schema or its node has no item; `addEntries` skips null.
  auto itemOf = [&config](const char* key) {
    const YamlSchema* node = config.fieldsFor().value(QString::fromLatin1(key));
    return node ? node->item() : nullptr;
  };
  addEntries(itemOf("proxies"));
  addEntries(itemOf("proxy-groups"));
  addEntries(itemOf("proxy-providers"));
  addEntries(itemOf("rule-providers"));

  // Equal scalars and lists are one shared node in the schema, so a node can be reached by many
  // paths. Visiting each once saves repeated work and also ends the recursion should a node lead
  // back to itself.
  QSet<const YamlSchema*> visited;
  QHash<QString, QSet<QString>> seen;
  std::function<void(const YamlSchema*)> visit = [&](const YamlSchema* node) {
    if (!node || visited.contains(node)) return;
    visited.insert(node);
    if (node->kind() == YamlKind::list) {
      visit(node->item());
      return;
    }
    if (node->kind() != YamlKind::map) return;
    for (const auto& [key, child] : node->fieldsFor()) {
      // Values of this map's own keys are gathered before going deeper, so for a key name used at
      // several levels the values met higher on a path come first.
      for (const QString& v : child->values()) {
        if (seen[key].contains(v)) continue;
        seen[key].insert(v);
        t.valuesByKey[key].push_back(v);
      }
    }
    for (const auto& [key, child] : node->fieldsFor()) visit(child);
    // Maps that accept any key have no fields to walk; what they hold is reached through the item,
    // which may be null.
    visit(node->item());
  };
  visit(&config);
  tables_ = std::move(t);
  return *tables_;
}

std::optional<Completion> ScriptCompletionSource::call(const CompletionRequest& request) {
  static const QRegularExpression bracketKey(QStringLiteral(R"(([\w$]+)\s*\[\s*['"]([\w-]*)$)"));
  static const QRegularExpression stringValue(
      QStringLiteral(R"re((?:([\w$]+)|'([\w-]*)'|"([\w-]*)")\s*(?:===|!==|==|!=|:)\s*['"]([\w.-]*)$)re"));
  static const QRegularExpression member(QStringLiteral(R"(([\w$]+|[\])])\s*(\.\s*([\w$]*))$)"));
  static const QRegularExpression word(QStringLiteral(R"([\w$]+$)"));
  static const QRegularExpression objectKey(QStringLiteral(R"((?:^|[{,])\s*[\w$]+$)"));

  const QString text = request.textBeforeCaret();
  if (insideComment(text)) return std::nullopt;
  const Tables& t = tables();

  // This pattern and the next match inside a string that is still open, so both must run before
  // the `insideString` test below. `config['pro` gives the receiver `config` and the typed text
  // `pro`.
  if (const auto m = bracketKey.match(text); m.hasMatch()) {
    const QStringList candidates = m.captured(1) == u"config" ? t.configKeys : t.entryFields.keys();
    return completeFrom(m.captured(2), plainSuggestions(candidates));
  }
  if (const auto m = stringValue.match(text); m.hasMatch()) {
    QString key = m.captured(1);
    // The key before the operator can be bare, single-quoted or double-quoted, and only one of the
    // three groups takes part: `type === 's` fills group 1, `'type': "s` fills group 2.
    if (!m.hasCaptured(1)) key = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
    const auto values = t.valuesByKey.constFind(key);
    if (values == t.valuesByKey.constEnd()) return std::nullopt;
    return completeFrom(m.captured(4), plainSuggestions(*values));
  }
  if (insideString(text)) return std::nullopt;
  if (const auto m = member.match(text); m.hasMatch()) return members(m.captured(1), m.captured(2), m.captured(3));

  const auto w = word.match(text);
  // A run that begins with a digit, such as `12ab`, is a number being typed and not a name. The
  // pattern needs at least one character, so index 0 exists.
  if (!w.hasMatch() || w.captured(0)[0].isDigit()) return std::nullopt;
  const QString typed = w.captured(0);
  // The pattern only shows that the word stands where a key could: first on the line or after `{`
  // or `,`. `f(a, b` passes it too, so the enclosing brace has to confirm.
  if (objectKey.match(text).hasMatch() && opensObjectLiteral(request, w.capturedStart(0))) {
    std::vector<Suggestion> suggestions;
    for (const auto& [key, node] : t.entryFields) {
      const QString written = isIdentifier(key) ? key : QStringLiteral("'") + key + u'\'';
      suggestions.push_back(Suggestion{key, node->hint().isEmpty() ? std::nullopt : std::optional(node->hint()),
                                       escapeSnippet(written + QStringLiteral(": "))});
    }
    return completeFrom(typed, suggestions);
  }
  std::vector<Suggestion> suggestions = plainSuggestions(kKeywords);
  for (auto& s : plainSuggestions(kGlobals)) suggestions.push_back(std::move(s));
  for (auto& s : plainSuggestions(request.words)) suggestions.push_back(std::move(s));
  return completeFrom(typed, suggestions);
}

std::optional<Completion> ScriptCompletionSource::members(const QString& receiver, const QString& dotText,
                                                          const QString& partial) {
  // Nothing is offered right after the dot; the list appears with the first character of the name.
  if (partial.isEmpty()) return std::nullopt;
  const Tables& t = tables();
  std::vector<Suggestion> suggestions;
  if (receiver == u"config") {
    for (const QString& key : t.configKeys) {
      // For `config.prox` the suggestion `proxy-groups` inserts `['proxy-groups']`. Matching uses
      // `prox`, but the replaced prefix becomes `.prox`, which yields `config['proxy-groups']`
      // without a stray dot.
      const QString access = isIdentifier(key) ? u'.' + key : QStringLiteral("['") + key + QStringLiteral("']");
      suggestions.push_back(Suggestion{key, std::nullopt, escapeSnippet(access)});
    }
    auto completion = completeFrom(partial, suggestions);
    if (completion) completion->prefix = dotText;  // accepting replaces the dot as well
    return completion;
  }
  const auto statics = staticMembers().constFind(receiver);
  if (statics != staticMembers().constEnd()) {
    for (const QString& m : *statics) suggestions.push_back(Suggestion{m, receiver, m + QStringLiteral("($0)")});
  } else {
    // The receiver is only the last word, `)` or `]` before the dot, so its type is unknown and
    // array methods, string methods and entry keys are all offered.
    for (const QString& m : kArrayMethods) suggestions.push_back(Suggestion{m, QStringLiteral("Array"), m + QStringLiteral("($0)")});
    for (const QString& m : kStringMethods) suggestions.push_back(Suggestion{m, QStringLiteral("String"), m + QStringLiteral("($0)")});
    suggestions.push_back(Suggestion{QStringLiteral("length"), std::nullopt, std::nullopt});
    for (const auto& [key, node] : t.entryFields) {
      // Only the name after the dot is replaced here, and a name with a hyphen would read as a
      // subtraction, so such keys are left out.
      if (isIdentifier(key)) suggestions.push_back(Suggestion{key, std::nullopt, std::nullopt});
    }
  }
  return completeFrom(partial, suggestions);
}

// Whether the "{" that encloses the word starting at `wordStart` opens an object literal
// rather than a block.
bool ScriptCompletionSource::opensObjectLiteral(const CompletionRequest& request, qsizetype wordStart) const {
  const int first = std::max(0, request.caretLine - kObjectLiteralLookBack);
  int depth = 0;
  int braceLine = -1;
  qsizetype braceColumn = -1;
  for (int n = request.caretLine; n >= first && braceLine < 0; --n) {
    const QString text = n == request.caretLine ? request.caretLineText.left(wordStart) : request.lines.line(n);
    // Reading backwards, each `}` hides one matching `{`. In `f({a: {b: 1}, na` the inner pair
    // cancels out and the brace after `f(` is found at depth 0.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
      if (text[i] == u'}') {
        ++depth;
      } else if (text[i] == u'{') {
        if (depth == 0) {
          braceLine = n;
          braceColumn = i;
          break;
        }
        --depth;
      }
    }
  }
  if (braceLine < 0) return false;
  const QString braceText = braceLine == request.caretLine ? request.caretLineText : request.lines.line(braceLine);
  QString head = trimmedRight(QStringView(braceText).left(braceColumn)).toString();
  // A brace alone on its line is judged by the nearest non-blank line above. If there is none, the
  // brace opens the script and counts as a block.
  for (int n = braceLine - 1; head.isEmpty(); --n) {
    if (n < 0) return false;
    head = trimmedRight(request.lines.line(n)).toString();
  }
  // `if (x) {`, `function f() {` and `=> {` open blocks, whereas `x = {`, `return {` and `f({`
  // reach the end and count as literals.
  if (head.endsWith(u')') || head.endsWith(u"=>")) return false;
  for (const char16_t* w : {u"else", u"try", u"finally", u"do"}) {
    if (endsWithWord(head, QStringView(w))) return false;
  }
  return true;
}

}  // namespace veldra
