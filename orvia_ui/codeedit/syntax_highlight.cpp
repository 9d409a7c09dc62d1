/*
 * Cuts single lines of code into scoped spans and finds the style for a scope. highlightLine()
 * hands a line to its language's scanner, which appends spans and returns a state that the next
 * line starts in, so that comments, strings or tags can run over line ends. LineHighlighter caches
 * each line's incoming state and spans: edited() marks what an edit may have changed, and spans()
 * lets ensureStates() scan forward from there as far as the requested line. HighlightTheme then
 * resolves a scope, falling back from a dotted name to its parent.
 */
#include "orvia_ui/codeedit/syntax_highlight.h"

#include <cstring>

#include "orvia_ui/codeedit/text_store.h"

namespace orvia {

// Compares the text of the scopes, since equal literals need not share one address.
bool HighlightSpan::operator==(const HighlightSpan& o) const {
  return start == o.start && length == o.length && std::strcmp(scope, o.scope) == 0;
}

namespace {

// Cursor helpers over one line. It holds a view and a reference, so the line and the span list
// must outlive it.
struct Scanner {
  QStringView s;
  std::vector<HighlightSpan>& out;
  int n() const { return static_cast<int>(s.size()); }
  // Gives a null character outside the line, so callers can look ahead without a bounds check of
  // their own.
  QChar at(int i) const { return i >= 0 && i < n() ? s[i] : QChar(); }
  void span(int start, int end, const char* scope) {
    // Empty ranges are dropped here, which lets callers pass a key or name that turned out empty.
    if (end > start) out.push_back({start, end - start, scope});
  }
  int skipSpaces(int i) const {
    while (i < n() && s[i].isSpace()) ++i;
    return i;
  }
  // From an opening quote at i to after the closing one (or the line's end).
  int quoted(int i) const {
    const QChar q = s[i];
    for (++i; i < n(); ++i) {
      // Skips the escaped character, so \" does not close the string. A backslash at the line's
      // end takes i past n(), which is why the fall-through returns n() and not i.
      if (s[i] == u'\\') ++i;
      else if (s[i] == q) return i + 1;
    }
    return n();
  }
  // Takes the longest run that looks like a number without checking its form: 0xFF_00, 1_000.5e-3
  // and 10n are each one span, and so is 1.2.3. Returns i itself when nothing numeric stands
  // there.
  int number(int i) const {
    if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
      i += 2;
      while (i < n() && (s[i].isDigit() || QStringView(u"abcdefABCDEF_").contains(s[i]))) ++i;
      return i;
    }
    while (i < n() && (s[i].isDigit() || s[i] == u'.' || s[i] == u'_')) ++i;
    if (at(i) == u'e' || at(i) == u'E') {
      ++i;
      if (at(i) == u'+' || at(i) == u'-') ++i;
      while (i < n() && s[i].isDigit()) ++i;
    }
    if (at(i) == u'n') ++i;
    return i;
  }
};

bool identStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

bool oneOf(QStringView word, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (word == QStringView(w)) return true;
  return false;
}

// ---- JavaScript: state 1 inside a block comment, 2 inside a template string ----

int highlightJavaScript(QStringView line, int state, std::vector<HighlightSpan>& out) {
  Scanner sc{line, out};
  const int n = sc.n();
  int i = 0;
  // First finishes what the line before left open; if it does not close here either, the whole
  // line is one span and the same state goes on.
  if (state == 1) {
    const qsizetype end = line.indexOf(u"*/");
    if (end < 0) {
      sc.span(0, n, "comment");
      return 1;
    }
    sc.span(0, static_cast<int>(end) + 2, "comment");
    i = static_cast<int>(end) + 2;
  } else if (state == 2) {
    int j = 0;
    for (; j < n && line[j] != u'`'; ++j)
      if (line[j] == u'\\') ++j;
    // The test is >= because a backslash at the line's end moves j to n + 1.
    if (j >= n) {
      sc.span(0, n, "string");
      return 2;
    }
    sc.span(0, j + 1, "string");
    i = j + 1;
  }
  QStringView previousWord;
  // Tracks context that the '/' character alone does not give: in x / 2 it divides, in return /a/
  // it opens an expression.
  bool valueBefore = false;  // a '/' after a value divides, elsewhere it starts an expression
  while (i < n) {
    const QChar c = line[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == u'/' && sc.at(i + 1) == u'/') {
      sc.span(i, n, "comment");
      return 0;
    }
    if (c == u'/' && sc.at(i + 1) == u'*') {
      const qsizetype end = line.indexOf(u"*/", i + 2);
      if (end < 0) {
        sc.span(i, n, "comment");
        return 1;
      }
      sc.span(i, static_cast<int>(end) + 2, "comment");
      i = static_cast<int>(end) + 2;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      const int end = sc.quoted(i);
      sc.span(i, end, "string");
      i = end;
      valueBefore = true;
      continue;
    }
    // The whole template is one string span, with any ${...} parts included.
    if (c == u'`') {
      int j = i + 1;
      for (; j < n && line[j] != u'`'; ++j)
        if (line[j] == u'\\') ++j;
      if (j >= n) {
        sc.span(i, n, "string");
        return 2;
      }
      sc.span(i, j + 1, "string");
      i = j + 1;
      valueBefore = true;
      continue;
    }
    if (c.isDigit() || (c == u'.' && sc.at(i + 1).isDigit())) {
      const int end = sc.number(i);
      sc.span(i, end, "number");
      i = end;
      valueBefore = true;
      continue;
    }
    if (identStart(c)) {
      int end = i + 1;
      while (end < n && identPart(line[end])) ++end;
      const QStringView word = line.mid(i, end - i);
      // Checked ahead of the word lists, so x.delete is a property and not a keyword, and x.get(
      // is a title.function. The dot must directly precede the word.
      const bool member = i > 0 && line[i - 1] == u'.';
      const char* scope = nullptr;
      if (member) {
        scope = sc.at(sc.skipSpaces(end)) == u'(' ? "title.function" : "property";
      } else if (oneOf(word, {u"var", u"let", u"const", u"function", u"return", u"if", u"else", u"for", u"while",
                              u"do", u"break", u"continue", u"switch", u"case", u"default", u"new", u"delete",
                              u"typeof", u"instanceof", u"in", u"of", u"try", u"catch", u"finally", u"throw",
                              u"class", u"extends", u"import", u"export", u"from", u"as", u"async", u"await",
                              u"yield", u"void", u"with", u"debugger", u"static", u"get", u"set"})) {
        scope = "keyword";
      } else if (oneOf(word, {u"true", u"false", u"null", u"undefined", u"NaN", u"Infinity"})) {
        scope = "literal";
      } else if (oneOf(word, {u"this", u"super", u"arguments"})) {
        scope = "variable.language";
      } else if (previousWord == u"function") {
        scope = "title.function";
      } else if (previousWord == u"class" || previousWord == u"extends") {
        scope = "title.class";
      } else if (oneOf(word, {u"console", u"Object", u"Array", u"String", u"Number", u"Boolean", u"JSON", u"Math",
                              u"Date", u"RegExp", u"Promise", u"Map", u"Set", u"Symbol", u"Error", u"parseInt",
                              u"parseFloat", u"isNaN", u"isFinite", u"encodeURIComponent", u"decodeURIComponent",
                              u"require", u"module", u"exports", u"globalThis"})) {
        scope = "built_in";
      } else if (sc.at(sc.skipSpaces(end)) == u'(') {
        scope = "title.function";
      }
      if (scope) sc.span(i, end, scope);
      previousWord = word;
      // After these words an operand follows, so a '/' opens an expression; after other words it
      // is taken as division.
      valueBefore = !oneOf(word, {u"return", u"typeof", u"case", u"in", u"of", u"new", u"delete", u"void", u"throw"});
      i = end;
      continue;
    }
    if (c == u'/' && !valueBefore) {
      // A regular expression literal.
      int j = i + 1;
      // A '/' inside a character class does not end the literal: /[/]/g is one span, flags
      // included.
      bool inClass = false;
      for (; j < n; ++j) {
        if (line[j] == u'\\') ++j;
        else if (line[j] == u'[') inClass = true;
        else if (line[j] == u']') inClass = false;
        else if (line[j] == u'/' && !inClass) break;
      }
      // With no closing slash on this line the '/' is treated as plain punctuation below, and the
      // rest of the line is scanned as usual.
      if (j < n) {
        ++j;
        while (j < n && line[j].isLetter()) ++j;
        sc.span(i, j, "regexp");
        i = j;
        valueBefore = true;
        continue;
      }
    }
    valueBefore = c == u')' || c == u']' || c == u'}';
    // Punctuation cuts the link to function or class, while spaces do not: in function (a) the
    // name a gets no title scope.
    previousWord = {};
    ++i;
  }
  return 0;
}

// ---- JSON ----

int highlightJson(QStringView line, std::vector<HighlightSpan>& out) {
  Scanner sc{line, out};
  const int n = sc.n();
  int i = 0;
  while (i < n) {
    const QChar c = line[i];
    if (c == u'"') {
      const int end = sc.quoted(i);
      // A string is a key when the next non-space character on the same line is a colon, so "a" :
      // "b" gives an attr and then a string.
      sc.span(i, end, sc.at(sc.skipSpaces(end)) == u':' ? "attr" : "string");
      i = end;
    } else if (c.isDigit() || c == u'-') {
      const int end = sc.number(c == u'-' ? i + 1 : i);
      sc.span(i, end, "number");
      i = std::max(end, i + 1);
    } else if (c.isLetter()) {
      int end = i;
      while (end < n && line[end].isLetter()) ++end;
      const QStringView word = line.mid(i, end - i);
      if (oneOf(word, {u"true", u"false", u"null"})) sc.span(i, end, "literal");
      i = end;
    } else if (c == u'/' && sc.at(i + 1) == u'/') {
      sc.span(i, n, "comment");
      break;
    } else {
      ++i;
    }
  }
  return 0;
}

// ---- INI ----

const char* scalarScope(QStringView value) {
  const QString lower = value.toString().toLower();
  if (oneOf(lower, {u"true", u"false", u"yes", u"no", u"on", u"off", u"null", u"~"})) return "literal";
  bool numeric = !value.isEmpty();
  for (int k = 0; k < value.size() && numeric; ++k)
    numeric = value[k].isDigit() || QStringView(u".-+_eExXabcdefABCDEF").contains(value[k]);
  if (numeric && (value[0].isDigit() || ((value[0] == u'-' || value[0] == u'+' || value[0] == u'.') && value.size() > 1 && value[1].isDigit())))
    return "number";
  return nullptr;
}

int highlightIni(QStringView line, std::vector<HighlightSpan>& out) {
  Scanner sc{line, out};
  const int n = sc.n();
  const int i = sc.skipSpaces(0);
  if (i >= n) return 0;
  if (line[i] == u';' || line[i] == u'#') {
    sc.span(i, n, "comment");
    return 0;
  }
  if (line[i] == u'[') {
    const qsizetype end = line.indexOf(u']', i);
    // An unclosed section header is coloured to the line's end.
    sc.span(i, end < 0 ? n : static_cast<int>(end) + 1, "section");
    return 0;
  }
  // The first '=' splits the line, so in a=b=c the key is a and the value b=c.
  const qsizetype eq = line.indexOf(u'=', i);
  if (eq < 0) return 0;
  int keyEnd = static_cast<int>(eq);
  while (keyEnd > i && line[keyEnd - 1].isSpace()) --keyEnd;
  sc.span(i, keyEnd, "attr");
  const int v = sc.skipSpaces(static_cast<int>(eq) + 1);
  if (v >= n) return 0;
  if (line[v] == u'"' || line[v] == u'\'') {
    sc.span(v, sc.quoted(v), "string");
    return 0;
  }
  int vEnd = n;
  while (vEnd > v && line[vEnd - 1].isSpace()) --vEnd;
  // Other values get no span at all, unlike in YAML, where they become strings.
  if (const char* scope = scalarScope(line.mid(v, vEnd - v))) sc.span(v, vEnd, scope);
  return 0;
}

// ---- XML: 1 comment, 2 inside a tag, 3 CDATA, 4 declaration ----

int highlightXml(QStringView line, int state, std::vector<HighlightSpan>& out) {
  Scanner sc{line, out};
  const int n = sc.n();
  int i = 0;
  // Spans from i through the closer, moves i past it and returns 0. Without a closer on this line
  // it spans the rest and returns `stay`, the state in which the next line begins.
  const auto closeAt = [&](const char16_t* closer, int from, const char* scope, int stay) -> int {
    const qsizetype end = line.indexOf(QStringView(closer), from);
    if (end < 0) {
      sc.span(i, n, scope);
      i = n;
      return stay;
    }
    const int stop = static_cast<int>(end + QStringView(closer).size());
    sc.span(i, stop, scope);
    i = stop;
    return 0;
  };
  while (i < n) {
    if (state == 1) {
      state = closeAt(u"-->", i, "comment", 1);
      continue;
    }
    if (state == 3) {
      state = closeAt(u"]]>", i, "string", 3);
      continue;
    }
    if (state == 4) {
      state = closeAt(u">", i, "meta", 4);
      continue;
    }
    if (state == 2) {
      i = sc.skipSpaces(i);
      // Leaves with state 2, so a tag's attributes may go on over the following lines.
      if (i >= n) break;
      const QChar c = line[i];
      if (c == u'>' || (c == u'/' && sc.at(i + 1) == u'>')) {
        const int end = c == u'>' ? i + 1 : i + 2;
        sc.span(i, end, "tag");
        i = end;
        state = 0;
      } else if (c == u'"' || c == u'\'') {
        const int end = sc.quoted(i);
        sc.span(i, end, "string");
        i = end;
      } else if (c == u'=') {
        ++i;
      } else {
        int end = i;
        while (end < n && !line[end].isSpace() && line[end] != u'=' && line[end] != u'>' && line[end] != u'/') ++end;
        // A '/' not followed by '>' stops the loop above at once; taking it as one character keeps
        // the scan from standing still.
        if (end == i) end = i + 1;
        sc.span(i, end, "attr");
        i = end;
      }
      continue;
    }
    const QChar c = line[i];
    if (c == u'<') {
      if (line.mid(i).startsWith(u"<!--")) {
        // i stays on the '<', so the branch for state 1 covers the opener in the same span as the
        // comment. This test and the CDATA one must come before the general "<!" test, which would
        // match both.
        state = 1;
        continue;
      }
      if (line.mid(i).startsWith(u"<![CDATA[")) {
        state = 3;
        continue;
      }
      if (sc.at(i + 1) == u'?' || sc.at(i + 1) == u'!') {
        state = 4;
        continue;
      }
      // Closing tags take the same path: </a> gives the tag "</", the name a, and then state 2 up
      // to the '>'.
      const int open = sc.at(i + 1) == u'/' ? i + 2 : i + 1;
      sc.span(i, open, "tag");
      int end = open;
      while (end < n && !line[end].isSpace() && line[end] != u'>' && line[end] != u'/') ++end;
      sc.span(open, end, "name");
      i = end;
      state = 2;
    } else if (c == u'&') {
      const qsizetype end = line.indexOf(u';', i);
      // The ';' must be near, with at most ten characters in between, so a bare '&' does not
      // colour the text up to some distant semicolon. In &amp; the distance is 4.
      if (end > i && end - i < 12) {
        sc.span(i, static_cast<int>(end) + 1, "symbol");
        i = static_cast<int>(end) + 1;
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
  return state;
}

// ---- YAML: a state above 0 is a block scalar whose owner sits at column state - 1 ----

// The end of a plain or quoted key followed by ':', or -1.
int yamlKeyEnd(QStringView line, int i) {
  const int n = static_cast<int>(line.size());
  if (i < n && (line[i] == u'"' || line[i] == u'\'')) {
    const QChar q = line[i];
    int j = i + 1;
    for (; j < n && line[j] != q; ++j)
      if (line[j] == u'\\' && q == u'"') ++j;
    // Comes down to this: the quote is closed, a colon follows directly, and after it comes a
    // space or the line's end.
    if (j + 1 < n + 1 && j < n && j + 1 <= n && (j + 1 == n ? false : line[j + 1] == u':') &&
        (j + 2 >= n || line[j + 2].isSpace()))
      return j + 1;
    return -1;
  }
  if (i < n && (line[i] == u'[' || line[i] == u'{' || line[i] == u'#')) return -1;
  for (int j = i; j < n; ++j) {
    if (line[j] == u':' && (j + 1 >= n || line[j + 1].isSpace())) return j;
    if (line[j] == u'#' && j > i && line[j - 1].isSpace()) return -1;
  }
  return -1;
}

// Scans the inside of [ ] and { } without tracking nesting. The caller returns state 0 after it,
// so a collection that continues on the next line is scanned there as ordinary YAML.
void yamlFlow(Scanner& sc, int i, int end) {
  while (i < end) {
    const QChar c = sc.s[i];
    if (c == u'"' || c == u'\'') {
      const int stop = std::min(sc.quoted(i), end);
      sc.span(i, stop, "string");
      i = stop;
    } else if (c == u'#' && i > 0 && sc.s[i - 1].isSpace()) {
      sc.span(i, sc.n(), "comment");
      return;
    } else if (QStringView(u"[]{},:").contains(c) || c.isSpace()) {
      ++i;
    } else {
      int stop = i;
      while (stop < end && !QStringView(u"[]{},").contains(sc.s[stop]) && !(sc.s[stop] == u':' && (stop + 1 >= end || sc.s[stop + 1].isSpace()))) ++stop;
      int trimmed = stop;
      while (trimmed > i && sc.s[trimmed - 1].isSpace()) --trimmed;
      const bool key = stop < end && sc.s[stop] == u':';
      const char* scope = key ? "attr" : scalarScope(sc.s.mid(i, trimmed - i));
      sc.span(i, trimmed, scope ? scope : "string");
      i = std::max(stop, i + 1);
    }
  }
}

int highlightYaml(QStringView line, int state, std::vector<HighlightSpan>& out) {
  Scanner sc{line, out};
  const int n = sc.n();
  int indent = 0;
  while (indent < n && line[indent] == u' ') ++indent;
  if (state > 0) {
    // Blank lines belong to the block whatever their indent. For an owner at column 2 the state is
    // 3, so an indent of 3 continues the block and an indent of 2 ends it; that line is then
    // scanned normally.
    if (indent >= n || indent > state - 1) {
      sc.span(0, n, "string");
      return state;
    }
    state = 0;
  }
  if (indent >= n) return 0;
  if (line[indent] == u'#') {
    sc.span(indent, n, "comment");
    return 0;
  }
  if (indent == 0 && (line.startsWith(u"---") || line.startsWith(u"..."))) {
    sc.span(0, 3, "meta");
    const int rest = sc.skipSpaces(3);
    if (rest < n && line[rest] == u'#') sc.span(rest, n, "comment");
    return 0;
  }
  int i = indent;
  // Handles nested items such as "- - a". The dash needs a space or the line's end after it, which
  // leaves -1 to be read as a value.
  while (i < n && line[i] == u'-' && (i + 1 >= n || line[i + 1] == u' ')) {
    sc.span(i, i + 1, "bullet");
    i = sc.skipSpaces(i + 1);
  }
  // A block scalar is measured against this column: the key's, if there is one, so "- a: |" has
  // its owner at 2, else the line's indent.
  int owner = indent;
  if (const int keyEnd = yamlKeyEnd(line, i); keyEnd >= 0) {
    sc.span(i, keyEnd, "attr");
    owner = i;
    i = sc.skipSpaces(keyEnd + 1);
  }
  // Anchors, aliases and tags may stand before the value, so they are consumed first and the value
  // is judged after them.
  while (i < n && (line[i] == u'&' || line[i] == u'*' || line[i] == u'!')) {
    int end = i + 1;
    while (end < n && !line[end].isSpace()) ++end;
    sc.span(i, end, "type");
    i = sc.skipSpaces(end);
  }
  if (i >= n) return 0;
  const QChar c = line[i];
  if (c == u'#') {
    sc.span(i, n, "comment");
    return 0;
  }
  if (c == u'|' || c == u'>') {
    int end = i + 1;
    while (end < n && !line[end].isSpace()) ++end;
    sc.span(i, end, "meta");
    const int rest = sc.skipSpaces(end);
    if (rest < n && line[rest] == u'#') sc.span(rest, n, "comment");
    // The 1 added tells an owner at column 0 from the ordinary state 0.
    return owner + 1;
  }
  if (c == u'[' || c == u'{') {
    yamlFlow(sc, i, n);
    return 0;
  }
  if (c == u'"' || c == u'\'') {
    const int end = sc.quoted(i);
    sc.span(i, end, "string");
    const int rest = sc.skipSpaces(end);
    if (rest < n && line[rest] == u'#') sc.span(rest, n, "comment");
    return 0;
  }
  int end = n;
  for (int j = i; j < n; ++j) {
    // The value's first character is not '#', as that case returned above, so line[j - 1] is not
    // read before the line's start. In "a#b # note" the value is a#b, because its '#' has no space
    // before it.
    if (line[j] == u'#' && line[j - 1].isSpace()) {
      end = j;
      break;
    }
  }
  int trimmed = end;
  while (trimmed > i && line[trimmed - 1].isSpace()) --trimmed;
  const char* scope = scalarScope(line.mid(i, trimmed - i));
  sc.span(i, trimmed, scope ? scope : "string");
  if (end < n) sc.span(end, n, "comment");
  return 0;
}

}  // namespace

int highlightLine(CodeLanguage language, QStringView line, int state, std::vector<HighlightSpan>& out) {
  // An overlong line gets no spans and passes its incoming state on unchanged, as if it were not
  // there. Spans are appended to `out`, so callers clear it first.
  if (line.size() > kHighlightMaxLine) return state;
  switch (language) {
    case CodeLanguage::plain: return 0;
    case CodeLanguage::yaml: return highlightYaml(line, state, out);
    case CodeLanguage::javaScript: return highlightJavaScript(line, state, out);
    case CodeLanguage::json: return highlightJson(line, out);
    case CodeLanguage::ini: return highlightIni(line, out);
    case CodeLanguage::xml: return highlightXml(line, state, out);
  }
  return 0;
}

void LineHighlighter::setLanguage(CodeLanguage language) {
  if (language == language_) return;
  language_ = language;
  reset(static_cast<int>(lines_.size()));
}

// Forgets everything, but keeps at least one entry so that the first line exists even for a count
// of 0. validUpTo_ is the number of leading lines whose incoming state is known.
void LineHighlighter::reset(int lineCount) {
  lines_.assign(static_cast<size_t>(std::max(lineCount, 1)), Entry{});
  validUpTo_ = 1;  // the first line starts in state 0
  resumeAfter_ = -1;
}

void LineHighlighter::edited(int first, int oldLines, int newLines) {
  // A range that does not fit the cache cannot be shifted, so the cache starts over with the new
  // count.
  if (first < 0 || first + oldLines > static_cast<int>(lines_.size())) {
    reset(static_cast<int>(lines_.size()) - oldLines + newLines);
    return;
  }
  // The edited lines lose their spans; the first keeps its incoming state.
  const auto at = lines_.begin() + first;
  const int keep = std::min(oldLines, newLines);
  for (int k = 0; k < keep; ++k) (at + k)->spansValid = false;
  if (newLines > oldLines) {
    lines_.insert(at + keep, static_cast<size_t>(newLines - oldLines), Entry{});
  } else if (oldLines > newLines) {
    lines_.erase(at + keep, at + oldLines);
  }
  const int shift = newLines - oldLines;
  // Past the edit, states stay valid unless the edit changes what flows out of it.
  const int oldValid = validUpTo_ > first + oldLines ? validUpTo_ + shift : first + newLines;
  // The first edited line's own incoming state depends on the lines above it alone, hence first +
  // 1.
  const int firstValid = std::min(validUpTo_, first + 1);
  if (resumeAfter_ >= 0 && resumeAfter_ >= first) {
    // An earlier edit was not settled yet: take the safe way.
    oldValidUpTo_ = std::min(oldValidUpTo_ + shift, oldValid);
  } else {
    oldValidUpTo_ = oldValid;
  }
  validUpTo_ = firstValid;
  // The last new line: its outgoing state is the first that can be compared with an old one.
  resumeAfter_ = first + newLines - 1;
}

// Makes the incoming state of `line` known by scanning the lines before it, not `line` itself.
// `line` must be within lines_, and validUpTo_ at least 1, which reset() and edited() both keep.
void LineHighlighter::ensureStates(const TextStore& store, int line) {
  std::vector<HighlightSpan> scratch;
  while (validUpTo_ <= line) {
    const int prev = validUpTo_ - 1;
    Entry& p = lines_[static_cast<size_t>(prev)];
    scratch.clear();
    const int outState = highlightLine(language_, store.line(prev), p.stateIn, scratch);
    ++highlighted_;
    // The scan yields the spans anyway, so they are kept and spans() need not scan this line
    // again.
    if (!p.spansValid) {
      p.spans = scratch;
      p.spansValid = true;
    }
    Entry& next = lines_[static_cast<size_t>(validUpTo_)];
    const bool same = next.stateIn == outState;
    // Spans depend on the incoming state, so a new state makes them stale even though the line's
    // text is the same.
    if (!same) {
      next.stateIn = outState;
      next.spansValid = false;
    }
    ++validUpTo_;
    if (same && resumeAfter_ >= 0 && prev >= resumeAfter_ && oldValidUpTo_ > validUpTo_) {
      // The state flowing past the edit is unchanged: the old states below hold.
      validUpTo_ = std::min(oldValidUpTo_, static_cast<int>(lines_.size()));
      resumeAfter_ = -1;
    } else if (!same && prev >= resumeAfter_) {
      // Still flowing a changed state: keep the later lines' spans out of date as we go.
    }
  }
}

// Returns a reference into the cache, so use it before the next edited() or reset(). A line count
// that differs from the store's means the cache no longer fits the text, and it is rebuilt from
// state 0.
const std::vector<HighlightSpan>& LineHighlighter::spans(const TextStore& store, int line) {
  if (static_cast<int>(lines_.size()) != store.lineCount()) reset(store.lineCount());
  line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  ensureStates(store, line);
  Entry& e = lines_[static_cast<size_t>(line)];
  // ensureStates() stops short of this line, so its spans may still have to be made, now that its
  // incoming state is known.
  if (!e.spansValid) {
    e.spans.clear();
    highlightLine(language_, store.line(line), e.stateIn, e.spans);
    ++highlighted_;
    e.spansValid = true;
  }
  return e.spans;
}

// Drops the last dotted part until a style is found: title.function has none of its own in the
// themes below and takes that of title. Returns null when no part matches; the pointer refers into
// `styles` and ends with a change of that map.
const CodeTokenStyle* HighlightTheme::find(const char* scope) const {
  QString key = QString::fromLatin1(scope);
  while (true) {
    const auto it = styles.constFind(key);
    if (it != styles.constEnd()) return &*it;
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot < 0) return nullptr;
    key.truncate(dot);
  }
}

namespace {
// The list does not own its scopes, so a row is good only within the call that it is written in,
// as in the two theme functions.
struct ThemeRow {
  const char* colour;
  bool italic;
  std::initializer_list<const char*> scopes;
};

// insert() replaces an earlier entry, so if a scope is listed twice the later row wins, and the
// styles for emphasis and strong, added last, win over any row.
HighlightTheme buildTheme(const char* text, const char* background, std::initializer_list<ThemeRow> rows) {
  HighlightTheme theme;
  theme.background = QColor(QLatin1String(background));
  theme.styles.insert(QStringLiteral("root"), {QColor(QLatin1String(text))});
  for (const ThemeRow& row : rows)
    for (const char* scope : row.scopes) theme.styles.insert(QString::fromLatin1(scope), {QColor(QLatin1String(row.colour)), false, row.italic});
  theme.styles.insert(QStringLiteral("emphasis"), {QColor(QLatin1String(text)), false, true});
  theme.styles.insert(QStringLiteral("strong"), {QColor(QLatin1String(text)), true, false});
  return theme;
}
}  // namespace

// Scopes without a row or a listed parent, such as property and tag, get no style: find() returns
// null for them.
HighlightTheme atomOneDarkTheme() {
  return buildTheme("#abb2bf", "#282c34",
                    {{"#5c6370", true, {"comment", "quote"}},
                     {"#c678dd", false, {"doctag", "keyword", "formula"}},
                     {"#e06c75", false, {"section", "name", "selector-tag", "deletion", "subst"}},
                     {"#56b6c2", false, {"literal"}},
                     {"#98c379", false, {"string", "regexp", "addition", "attribute", "meta.string"}},
                     {"#d19a66", false, {"attr", "variable", "template-variable", "type", "selector-class", "selector-attr", "selector-pseudo", "number"}},
                     {"#61aeee", false, {"symbol", "bullet", "link", "meta", "selector-id", "title"}},
                     {"#e6c07b", false, {"built_in", "title.class_"}}});
}

// Has the same scope groups as the dark theme; a scope added to just one of them is styled in that
// one alone.
HighlightTheme atomOneLightTheme() {
  return buildTheme("#383a42", "#fafafa",
                    {{"#a0a1a7", true, {"comment", "quote"}},
                     {"#a626a4", false, {"doctag", "keyword", "formula"}},
                     {"#e45649", false, {"section", "name", "selector-tag", "deletion", "subst"}},
                     {"#0184bb", false, {"literal"}},
                     {"#50a14f", false, {"string", "regexp", "addition", "attribute", "meta.string"}},
                     {"#986801", false, {"attr", "variable", "template-variable", "type", "selector-class", "selector-attr", "selector-pseudo", "number"}},
                     {"#4078f2", false, {"symbol", "bullet", "link", "meta", "selector-id", "title"}},
                     {"#c18401", false, {"built_in", "title.class_"}}});
}

}  // namespace orvia
