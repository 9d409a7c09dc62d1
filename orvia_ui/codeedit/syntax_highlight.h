#pragma once
// Syntax highlighting, one line at a time with a state carried from line to line (a block
// comment, a template string, a YAML block scalar, an XML tag spanning lines), so an edit
// highlights again only its lines and those whose incoming state it changed. Scopes are the
// usual highlight scope names ("keyword", "string", "title.function"...); a theme maps them
// to colours, the published Atom One Dark and Light tables among them.

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace orvia {

class TextStore;

enum class CodeLanguage { plain, yaml, javaScript, json, ini, xml };

struct HighlightSpan {
  int start = 0;
  int length = 0;
  const char* scope = nullptr;  // a static scope name
  bool operator==(const HighlightSpan& o) const;
};

// Highlights one line; `state` is what the previous line left (0 at the start) and the return
// value what this line leaves.
int highlightLine(CodeLanguage language, QStringView line, int state, std::vector<HighlightSpan>& out);
// Lines longer than this (a pasted blob) get no spans, and the state flows past them as it
// came: highlighting one took longer than a keystroke may.
inline constexpr int kHighlightMaxLine = 4000;

// The spans of a document's lines, computed on demand and kept until an edit touches them.
class LineHighlighter {
 public:
  explicit LineHighlighter(CodeLanguage language = CodeLanguage::plain) : language_(language) {}
  CodeLanguage language() const { return language_; }
  void setLanguage(CodeLanguage language);
  void reset(int lineCount);
  // Lines [first, first + oldLines) became [first, first + newLines).
  void edited(int first, int oldLines, int newLines);
  const std::vector<HighlightSpan>& spans(const TextStore& store, int line);
  // Lines highlighted since the counter was last read (for tests of incremental work).
  int takeHighlightedCount() { return std::exchange(highlighted_, 0); }

 private:
  struct Entry {
    int stateIn = 0;
    bool spansValid = false;
    std::vector<HighlightSpan> spans;
  };
  void ensureStates(const TextStore& store, int line);

  CodeLanguage language_;
  std::vector<Entry> lines_;
  int validUpTo_ = 0;     // lines below have a correct stateIn
  int resumeAfter_ = -1;  // past this line, a state equal to the old one makes the rest valid
  int oldValidUpTo_ = 0;
  int highlighted_ = 0;
};

struct CodeTokenStyle {
  QColor colour;
  bool bold = false;
  bool italic = false;
};

// Scope name to style; a scope without its own entry takes its parent's ("title.function" →
// "title"). "root" holds the text colour and, as its background, the editor's.
struct HighlightTheme {
  QHash<QString, CodeTokenStyle> styles;
  QColor background;
  const CodeTokenStyle* find(const char* scope) const;
};

HighlightTheme atomOneDarkTheme();
HighlightTheme atomOneLightTheme();

}  // namespace orvia
