#pragma once
// The list steps the resource collections share: a query's rows as the list, and an element
// put in place by its id.

#include <QList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace veldra::state {

template <typename T>
QList<T> listOfRecords(std::vector<T> rows) {
  return QList<T>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

// Replaces the element with the same id in place, or appends it.
template <typename T>
QList<T> putById(QList<T> list, const T& item) {
  auto at = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.id == item.id; });
  if (at != list.end()) {
    *at = item;
  } else {
    list << item;
  }
  return list;
}

}  // namespace veldra::state
