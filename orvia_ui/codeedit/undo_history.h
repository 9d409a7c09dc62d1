#pragma once
// The undo history of a code editor: groups of edits, undone and redone as one. Typing and
// deleting character by character join the previous group while they continue where it ended
// and arrive within the grouping interval; anything else starts a new group.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "orvia_ui/codeedit/text_store.h"

namespace orvia {

struct TextSelection {
  TextPos anchor;
  TextPos caret;
  bool collapsed() const { return anchor == caret; }
  TextPos start() const { return std::min(anchor, caret); }
  TextPos end() const { return std::max(anchor, caret); }
  bool operator==(const TextSelection&) const = default;
};

enum class EditKind { other, typing, deleting };

struct TextEdit {
  TextPos from;
  QString removed;
  QString inserted;
};

struct EditGroup {
  std::vector<TextEdit> edits;
  TextSelection before;
  TextSelection after;
  EditKind kind = EditKind::other;
  qint64 lastMs = 0;
};

class UndoHistory : public QObject {
  Q_OBJECT
 public:
  using Apply = std::function<void(const EditGroup& group, bool undo)>;
  explicit UndoHistory(QObject* parent = nullptr);

  bool canUndo() const { return position_ > 0; }
  bool canRedo() const { return position_ < groups_.size(); }
  void undo();
  void redo();
  void clear();

  // Edits arriving within this many milliseconds may join the previous group.
  static constexpr qint64 kGroupMs = 1000;

  // The editor's side: where undo and redo are applied, and how edits are recorded.
  void setApply(Apply apply) { apply_ = std::move(apply); }
  // A group of one typing or deleting edit may join the previous group.
  void record(EditGroup group);
  // Ends the current group: the next edit starts a new one.
  void seal() { sealed_ = true; }
  // Counts undo and redo steps; a document is as saved when it is back at a remembered mark.
  qint64 mark() const { return marks_.empty() ? 0 : (position_ ? marks_[position_ - 1] : 0); }

 signals:
  void changed();

 private:
  std::vector<EditGroup> groups_;
  std::vector<qint64> marks_;  // a unique number per group
  size_t position_ = 0;
  qint64 nextMark_ = 1;
  bool sealed_ = true;
  Apply apply_;
};

}  // namespace orvia
