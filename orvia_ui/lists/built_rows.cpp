#include "orvia_ui/lists/built_rows.h"

#include <algorithm>

namespace orvia {

void BuiltRows::drop(QWidget* row) {
  if (!row) return;
  row->hide();
  row->deleteLater();
}

void BuiltRows::setRows(std::size_t count, Build build, KeyOf keyOf, bool rebuild) {
  count_ = count;
  build_ = std::move(build);
  std::map<std::size_t, QPointer<QWidget>> old = std::move(rows_);
  std::map<std::size_t, ItemKey> oldFor = std::move(builtFor_);
  rows_.clear();
  builtFor_.clear();
  indexOfKey_.clear();
  if (!keyOf) {
    keys_.clear();
    keyIds_.clear();
    for (auto& [index, row] : old) drop(row);
    return;
  }
  // Each text key gets a number; a key that stays keeps its number.
  QHash<QString, ItemKey> ids;
  ids.reserve(qsizetype(count));
  keys_.assign(count, 0);
  indexOfKey_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const QString key = keyOf(i);
    ItemKey id = 0;
    if (ids.contains(key)) {
      id = nextKey_++;
    } else {
      const auto known = keyIds_.constFind(key);
      id = known != keyIds_.cend() ? known.value() : nextKey_++;
      ids.insert(key, id);
    }
    keys_[i] = id;
    indexOfKey_.emplace(id, i);
  }
  keyIds_ = std::move(ids);
  for (auto& [index, row] : old) {
    const auto id = oldFor.find(index);
    const std::optional<std::size_t> now = rebuild || id == oldFor.end() ? std::nullopt : indexOfKey(id->second);
    if (!row || !now) {
      drop(row);
      continue;
    }
    rows_[*now] = row;
    builtFor_[*now] = id->second;
  }
}

std::optional<std::size_t> BuiltRows::indexOfKey(ItemKey key) const {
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
  if (keyed()) builtFor_[index] = keys_[index];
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
  return std::max(0, std::clamp(hint, row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight())));
}

}  // namespace orvia
