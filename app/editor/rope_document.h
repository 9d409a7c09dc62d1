#pragma once
// The lines of a document kept in the native text buffer, as completion reads them: line
// texts are fetched in blocks and kept until an edit touches them, every edit counts as a
// revision, and the recent edits answer which lines changed since an older revision.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

#include "editor/completion_matcher.h"
#include "kelvo_api/kelvo_editor.h"

namespace veldra {

class RopeDocument final : public DocumentLines {
 public:
  explicit RopeDocument(kelvo::RopeBridge rope);

  int lineCount() const override { return lineCount_; }
  QString line(int index) const override;

  qint64 revision() const { return revision_; }
  // Edits by char index (code points, as the buffer counts them).
  void insert(qint64 index, const QString& text);
  void remove(qint64 start, qint64 end);
  // Keeps `text` as the line's text after an edit inside that line, which the caller applied to
  // the text it read: reading a long line again from the buffer took longer than a keystroke.
  void keepLine(int index, QString text);
  // The lines changed since `revision`, or nothing when it is no longer in the history.
  std::optional<LineEdit> editsSince(qint64 revision) const;

  // A completion request at a caret; the request reads this document.
  CompletionRequest request(int caretLine, int caretColumn, QStringList words = {}) const;

  const kelvo::RopeBridge& rope() const { return rope_; }

 private:
  void edited(const LineEdit& edit);
  void fetch(int index) const;

  kelvo::RopeBridge rope_;
  int lineCount_ = 1;
  qint64 revision_ = 0;
  std::deque<std::pair<qint64, LineEdit>> history_;  // revision made by each edit
  mutable std::vector<std::optional<QString>> lines_;
};

// The edit that `second` after `first` amount to together.
LineEdit combineLineEdits(const LineEdit& first, const LineEdit& second);

}  // namespace veldra
