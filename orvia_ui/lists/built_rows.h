#pragma once
// The built rows of a virtualised list of widget rows, whatever places them: which rows exist
// now, by index, and the key each was built for. A list builds the rows near what it shows
// (`obtain`), drops the ones that leave (`keepOnly`) and measures them (`measure`); given new
// rows with keys, it keeps the built rows whose key is still listed and moves them to that
// key's index, so a row goes on with its state and focus. The keys are also numbered for the
// list's layout: a key that stays keeps its number. UI thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvia_ui/lists/sliver_list.h"

namespace orvia {

class BuiltRows {
 public:
  using Build = std::function<QWidget*(std::size_t index)>;
  using KeyOf = std::function<QString(std::size_t index)>;

  // Rows are parented to `host` as they are built.
  explicit BuiltRows(QWidget* host) : host_(host) {}
  BuiltRows(const BuiltRows&) = delete;
  BuiltRows& operator=(const BuiltRows&) = delete;

  // The rows now: `count` of them, row i made by `build(i)` when needed. With `keyOf`, built
  // rows whose key is still listed are kept at their key's new index unless `rebuild` asks for
  // every row anew; without, every built row goes. A key listed twice names its first row; the
  // later ones are rows of their own. `near` bounds where kept rows are looked for (the rows the
  // list builds next): a long list then reads only those keys.
  using Span = std::pair<std::size_t, std::size_t>;
  void setRows(std::size_t count, Build build, KeyOf keyOf = {}, bool rebuild = false, std::optional<Span> near = {});
  bool keyed() const { return bool(keyOf_); }
  // The number of row `index`'s key (keyed rows only), and the row of a number.
  ItemKey keyAt(std::size_t index) const {
    number();
    return keys_[index];
  }
  std::optional<std::size_t> indexOfKey(ItemKey key) const;

  // The row at `index` when it is built, else none.
  QWidget* at(std::size_t index) const;
  // The row at `index`, built now (hidden) when it is not; `built` tells which.
  QWidget* obtain(std::size_t index, bool* built = nullptr);
  // Drops every built row that `keep` refuses (its index, its widget).
  void keepOnly(const std::function<bool(std::size_t index, QWidget* row)>& keep);
  // The built rows in row order.
  const std::map<std::size_t, QPointer<QWidget>>& rows() const { return rows_; }
  std::size_t builtCount() const { return rows_.size(); }
  // The built row that holds `widget` (a row or anything inside one).
  std::optional<std::size_t> indexOf(const QWidget* widget) const;

  // A row's height at `width`, within its limits as a layout keeps them.
  static int measure(const QWidget* row, int width);

 private:
  // Lets a row go after the event that led here: its own button may have started the change.
  static void drop(QWidget* row);
  // Numbers every key, a key that stays keeping its number.
  void number() const;

  QWidget* host_;
  std::size_t count_ = 0;
  Build build_;
  KeyOf keyOf_;
  std::map<std::size_t, QPointer<QWidget>> rows_;
  std::map<std::size_t, QString> builtFor_;  // the key each built row was built for
  // The keys' numbers, made when the layout asks: each row's, the row of each, each key's.
  mutable bool numbered_ = false;
  mutable std::vector<ItemKey> keys_;
  mutable std::unordered_map<ItemKey, std::size_t> indexOfKey_;
  mutable QHash<QString, ItemKey> keyIds_;
  mutable ItemKey nextKey_ = 1;
};

}  // namespace orvia
