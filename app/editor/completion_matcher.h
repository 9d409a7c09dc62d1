#pragma once
// Completion in the configuration editor: what the code editor asks a source, what the
// source answers, and the matcher that scores, orders and cuts candidate lists.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "editor/yaml_schema.h"
#include "enum/language.h"

namespace veldra {

// The lines of the edited document.
class DocumentLines {
 public:
  virtual ~DocumentLines() = default;
  virtual int lineCount() const = 0;
  virtual QString line(int index) const = 0;  // empty text outside the document
};

// Lines [firstLine, firstLine + oldLines) of the older text became
// [firstLine, firstLine + newLines) of the current one.
struct LineEdit {
  int firstLine = 0;
  int oldLines = 0;
  int newLines = 0;
  bool operator==(const LineEdit&) const = default;
};

struct CompletionRequest {
  const DocumentLines& lines;
  // Changes with every edit of the document.
  qint64 revision = 0;
  // The lines edited since an older revision, or nothing when it left the edit history.
  std::function<std::optional<LineEdit>(qint64 since)> editsSince;
  int caretLine = 0;
  QString caretLineText;
  int caretColumn = 0;  // UTF-16 code units
  // The words the editor collected (empty when word completion is off).
  QStringList words;

  QString textBeforeCaret() const { return caretLineText.left(caretColumn); }
};

struct Suggestion {
  QString label;  // shown, matched and, without a snippet, inserted
  std::optional<QString> detail;
  // Inserted instead of the label; "$0" marks the caret, "\" escapes "$", "}" and "\".
  std::optional<QString> snippet;
  bool operator==(const Suggestion&) const = default;
};

struct Completion {
  QString prefix;  // the text before the caret that a chosen suggestion replaces
  std::vector<Suggestion> suggestions;
  bool operator==(const Completion&) const = default;
};

using CompletionSource = std::function<std::optional<Completion>(const CompletionRequest&)>;

// The source for a document's language: YAML and JavaScript complete, others do not.
std::optional<CompletionSource> editorCompletionSource(Language language, EditorSchema schema);

constexpr int kMaxSuggestions = 60;

std::optional<int> completionScore(const QString& label, const QString& query);
std::vector<Suggestion> rankSuggestions(const QString& query, const std::vector<Suggestion>& suggestions);
std::optional<Completion> completeFrom(const QString& query, const std::vector<Suggestion>& suggestions);
// Whether position `i` (1 or more) of `label` begins a word segment.
bool startsSegment(QStringView label, qsizetype i);

// Plain suggestions (label only) for texts.
std::vector<Suggestion> plainSuggestions(const QStringList& labels);
// A snippet's literal text with "$", "}" and "\" escaped.
QString escapeSnippet(const QString& text);

}  // namespace veldra
