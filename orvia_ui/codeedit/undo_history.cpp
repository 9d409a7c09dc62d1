/*
 * Keeps edit groups in one list that position_ divides: groups below it can be undone, the rest
 * redone. Recording drops the redoable part, then extends the last group or appends a new one.
 * Undo and redo pass a group to the apply_ callback and move the position by one, and marks_ stays
 * parallel to groups_ throughout.
 */
#include "orvia_ui/codeedit/undo_history.h"

namespace orvia {

UndoHistory::UndoHistory(QObject* parent) : QObject(parent) {}

void UndoHistory::undo() {
  if (!canUndo()) return;
  --position_;
  // Sealed so that the next keystroke cannot join a group that was recorded before the undo.
  sealed_ = true;
  if (apply_) apply_(groups_[position_], true);
  emit changed();
}

void UndoHistory::redo() {
  if (!canRedo()) return;
  sealed_ = true;
  if (apply_) apply_(groups_[position_], false);
  ++position_;
  emit changed();
}

void UndoHistory::clear() {
  groups_.clear();
  marks_.clear();
  position_ = 0;
  sealed_ = true;
  emit changed();
}

void UndoHistory::record(EditGroup group) {
  if (group.edits.empty()) return;
  groups_.resize(position_);
  marks_.resize(position_);
  const EditKind kind = group.kind;
  if (!sealed_ && !groups_.empty() && kind != EditKind::other && group.edits.size() == 1) {
    EditGroup& last = groups_.back();
    const TextEdit& edit = group.edits.front();
    const TextEdit& prev = last.edits.back();
    // The time runs from the group's latest edit, so edits at 0, 900 and 1800 ms can all join.
    // Deletions join when they end where the previous one began (backspace) or start at the same
    // place (forward delete).
    const bool inTime = group.lastMs - last.lastMs <= kGroupMs;
    // Typing continues where the previous insert ended; a space after a word ends the group.
    const bool continues =
        kind == EditKind::typing
            ? edit.removed.isEmpty() && prev.removed.isEmpty() && !edit.inserted.isEmpty() &&
                  edit.from == endOfInsert(prev.from, prev.inserted) &&
                  !(edit.inserted.at(0).isSpace() && !prev.inserted.back().isSpace()) && !edit.inserted.contains(u'\n')
            : edit.inserted.isEmpty() && prev.inserted.isEmpty() &&
                  (endOfInsert(edit.from, edit.removed) == prev.from || edit.from == prev.from);
    if (last.kind == kind && inTime && continues) {
      last.edits.push_back(edit);
      last.after = group.after;
      last.lastMs = group.lastMs;
      // A grown group needs a new mark, or a document saved before this edit would still look
      // saved.
      marks_.back() = nextMark_++;
      emit changed();
      return;
    }
  }
  groups_.push_back(std::move(group));
  marks_.push_back(nextMark_++);
  position_ = groups_.size();
  sealed_ = kind == EditKind::other;
  emit changed();
}

}  // namespace orvia
