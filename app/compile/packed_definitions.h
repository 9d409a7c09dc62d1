#pragma once
// Definitions as the YAML reader types them, each packed (CBOR) in a block of its own: about a
// third of a tree's size, so a subscription's proxies are not held as trees while the import
// decides their names, nor while its result waits to be stored. Every read unpacks one again
// (`unpack`, and each step of a loop over them): read one once and keep the tree.

#include <QList>

#include <cstdint>
#include <iterator>
#include <vector>

#include "base/json.h"

namespace veldra {

class PackedDefinitions {
 public:
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Json;
    using difference_type = qsizetype;
    const_iterator(const PackedDefinitions* list, qsizetype i) : list_(list), i_(i) {}
    Json operator*() const { return list_->unpack(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const PackedDefinitions* list_;
    qsizetype i_;
  };

  qsizetype size() const { return items_.size(); }
  bool isEmpty() const { return items_.isEmpty(); }
  void reserve(qsizetype n) { items_.reserve(n); }
  void append(const Json& definition);
  Json unpack(qsizetype i) const;
  // Unpacks one and lets go of its packed form.
  Json take(qsizetype i);
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  QList<std::vector<std::uint8_t>> items_;
};

}  // namespace veldra
