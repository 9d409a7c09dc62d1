/*
 * Gives the list tests rows they can edit as plain data, and a way to send mouse events. A list
 * asks KeyedRows for the count, keys, estimates and rows; build() copies one entry's extent and
 * key into a new or recycled FixedRow. KeyedRows gives no key out twice, so a row can be followed
 * through inserts and removals. The key index mirrors the row order and has to be rebuilt whenever
 * that changes.
 */
#pragma once
// Shared fixtures of the list tests: a keyed delegate whose rows have chosen extents and count
// the row objects they create.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvia_ui/lists/sliver_list.h"

namespace orvia::listtest {

class FixedRow : public ListItem {
 public:
  // The counter must outlive the row, whose destructor writes to it. KeyedRows passes its own, so
  // a list holding its rows has to go first.
  explicit FixedRow(int* alive) : alive_(alive) { ++*alive_; }
  ~FixedRow() override { --*alive_; }
  double layout(double) override { return extent; }
  void paint(QPainter& p, const QRectF& r) const override { p.fillRect(r, Qt::gray); }
  double extent = 0;
  ItemKey key = 0;

 private:
  int* alive_;
};

class KeyedRows : public ListChildDelegate {
 public:
  KeyedRows(std::size_t count, double extent, double estimate) : estimate_(estimate) {
    for (std::size_t i = 0; i < count; ++i) rows_.push_back({nextKey_++, extent});
    reindex();
  }
  struct Row {
    ItemKey key;
    double extent;
  };
  // A row already built keeps its old extent until build() runs for it again. After changing keys
  // or order through this reference, call reindex().
  std::vector<Row>& rows() { return rows_; }
  void insert(std::size_t at, std::size_t n, double extent) {
    // Each row goes in at the same place, so new keys run downwards: three rows at 0 with next key
    // 5 give 7, 6, 5.
    for (std::size_t i = 0; i < n; ++i) rows_.insert(rows_.begin() + at, Row{nextKey_++, extent});
    reindex();
  }
  void remove(std::size_t at, std::size_t n) {
    rows_.erase(rows_.begin() + at, rows_.begin() + at + n);
    reindex();
  }
  void replaceAll(std::size_t count, double extent) {
    rows_.clear();
    for (std::size_t i = 0; i < count; ++i) rows_.push_back({nextKey_++, extent});
    reindex();
  }
  void reindex() {
    index_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) index_[rows_[i].key] = i;
  }

  std::size_t itemCount() const override { return rows_.size(); }
  ItemKey keyOf(std::size_t i) const override { return rows_[i].key; }
  std::optional<std::size_t> indexOfKey(ItemKey key) const override {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<ListItem> build(std::size_t i, std::unique_ptr<ListItem> recycled) override {
    // The cast is unchecked: a recycled item must be a FixedRow. Reuse raises builds but not
    // alive.
    std::unique_ptr<FixedRow> row(static_cast<FixedRow*>(recycled.release()));
    if (!row) row = std::make_unique<FixedRow>(&alive);
    row->extent = rows_[i].extent;
    row->key = rows_[i].key;
    ++builds;
    return row;
  }
  double estimateExtent(std::optional<std::size_t>, double) override { return estimate_; }

  int alive = 0;
  int builds = 0;

 private:
  double estimate_;
  std::vector<Row> rows_;
  std::unordered_map<ItemKey, std::size_t> index_;
  ItemKey nextKey_ = 1;
};

}  // namespace orvia::listtest

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace orvia::listtest {

// Synthesised mouse input (the kit's tests send events directly rather than through QtTest).
inline void sendListMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons held = Qt::LeftButton) {
  // Qt reports no button for a move, and a release no longer lists the released button as held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : held;
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace orvia::listtest
