/*
 * Keeps a sparse map from index to built row widget and carries widgets over by key when the list
 * changes. setRows empties rows_ and builtFor_ and refills them with the survivors; obtain then
 * fills gaps on demand and keepOnly thins them out. The two maps must change together, since the
 * next setRows can only match a row whose key is in builtFor_. Key numbers are lazy: setRows marks
 * them stale, and number() redoes them when one is next needed.
 */
#include "orvia_ui/lists/built_rows.h"

#include <QSet>

#include <algorithm>

namespace orvia {

void BuiltRows::drop(QWidget* row) {
  if (!row) return;
  row->hide();
  row->deleteLater();
}

void BuiltRows::setRows(std::size_t count, Build build, KeyOf keyOf, bool rebuild, std::optional<Span> near) {
  count_ = count;
  build_ = std::move(build);
  keyOf_ = std::move(keyOf);
  std::map<std::size_t, QPointer<QWidget>> old = std::move(rows_);
  std::map<std::size_t, QString> oldFor = std::move(builtFor_);
  rows_.clear();
  builtFor_.clear();
  numbered_ = false;
  QHash<QString, QPointer<QWidget>> byKey;
  for (auto& [index, row] : old) {
    const auto key = oldFor.find(index);
    // A row whose widget is already gone, or whose key another built row has claimed, cannot be
    // matched and goes here.
    if (rebuild || !keyOf_ || !row || key == oldFor.end() || byKey.contains(key->second)) drop(row);
    else byKey.insert(key->second, row);
  }
  if (!keyOf_) {
    keyIds_.clear();
    return;
  }
  if (!near) number();
  // Without near the range is empty and the loop below does nothing; the numbering just made
  // serves the lookup instead. With near, a built row whose key lies outside the range is dropped
  // at the end.
  const std::size_t from = near ? std::min(near->first, count) : 0;
  const std::size_t to = near ? std::min(near->second, count) : 0;
  QSet<QString> seen;
  for (std::size_t i = from; i < to && !byKey.isEmpty(); ++i) {
    const QString key = keyOf_(i);
    if (seen.contains(key)) continue;
    seen.insert(key);
    if (const auto it = byKey.find(key); it != byKey.end()) {
      rows_[i] = it.value();
      builtFor_[i] = key;
      byKey.erase(it);
    }
  }
  // Without bounds, numbering found each key's row.
  if (!near)
    for (auto it = byKey.begin(); it != byKey.end();) {
      const auto id = keyIds_.constFind(it.key());
      if (id == keyIds_.cend()) {
        ++it;
        continue;
      }
      const std::size_t at = indexOfKey_.at(id.value());
      rows_[at] = it.value();
      builtFor_[at] = it.key();
      it = byKey.erase(it);
    }
  for (const QPointer<QWidget>& row : std::as_const(byKey)) drop(row);
}

void BuiltRows::number() const {
  if (numbered_) return;
  numbered_ = true;
  QHash<QString, ItemKey> ids;
  ids.reserve(qsizetype(count_));
  keys_.assign(count_, 0);
  indexOfKey_.clear();
  indexOfKey_.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) {
    const QString key = keyOf_(i);
    ItemKey id = 0;
    // Only a key's first row enters ids, so a repeat gets a fresh number at each numbering. Keys
    // a, b, a first give 1, 2, 3; a later b, a, a gives 2, 1, 4. Zero stands for no known number,
    // so nextKey_ starts at 1.
    if (ids.contains(key)) {
      id = nextKey_++;
    } else {
      const ItemKey known = keyIds_.value(key, 0);
      id = known ? known : nextKey_++;
      ids.insert(key, id);
    }
    keys_[i] = id;
    indexOfKey_.emplace(id, i);
  }
  keyIds_ = std::move(ids);
}

std::optional<std::size_t> BuiltRows::indexOfKey(ItemKey key) const {
  number();
  const auto it = indexOfKey_.find(key);
  return it == indexOfKey_.end() ? std::nullopt : std::optional(it->second);
}

QWidget* BuiltRows::at(std::size_t index) const {
  const auto it = rows_.find(index);
  return it == rows_.end() ? nullptr : it->second.data();
}

QWidget* BuiltRows::obtain(std::size_t index, bool* built) {
  if (built) *built = false;
  if (QWidget* row = at(index)) return row;
  if (index >= count_ || !build_) return nullptr;
  QWidget* row = build_(index);
  if (!row) return nullptr;
  if (row->parentWidget() != host_) row->setParent(host_);
  row->hide();
  rows_[index] = row;
  if (keyOf_) builtFor_[index] = keyOf_(index);
  if (built) *built = true;
  return row;
}

void BuiltRows::keepOnly(const std::function<bool(std::size_t, QWidget*)>& keep) {
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->second && keep(it->first, it->second)) {
      ++it;
      continue;
    }
    drop(it->second);
    builtFor_.erase(it->first);
    it = rows_.erase(it);
  }
}

std::optional<std::size_t> BuiltRows::indexOf(const QWidget* widget) const {
  if (!widget) return std::nullopt;
  for (const auto& [index, row] : rows_)
    if (row && (row == widget || row->isAncestorOf(widget))) return index;
  return std::nullopt;
}

int BuiltRows::measure(const QWidget* row, int width) {
  const int hint = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
  // std::clamp needs a lower bound no greater than the upper, hence the inner max: a minimum of 40
  // with a maximum of 30 gives 40.
  return std::max(0, std::clamp(hint, row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight())));
}

}  // namespace orvia
