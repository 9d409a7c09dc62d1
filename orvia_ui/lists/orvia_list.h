#pragma once
// The kit's list front end over the virtualised list: items built on demand with an optional
// fixed extent, an extent estimate and optional spacing between items (the gaps are children
// of their own, estimated at the spacing).

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/lists/sliver_list.h"

namespace orvia {

class SliverOrviaList : public ListChildDelegate {
 public:
  using Builder = std::function<std::unique_ptr<ListItem>(std::size_t index, std::unique_ptr<ListItem> recycled)>;
  using KeyOf = std::function<ItemKey(std::size_t index)>;
  using IndexOfKey = std::function<std::optional<std::size_t>(ItemKey key)>;

  struct Options {
    std::size_t itemCount = 0;
    Builder itemBuilder;
    double spacing = 0;
    std::optional<double> itemExtent;
    double estimatedExtent = 64;
    // Identity of items across data changes; by default an item's key is its index.
    KeyOf keyOf;
    IndexOfKey indexOfKey;
  };

  explicit SliverOrviaList(Options options) : o_(std::move(options)) {}
  void setOptions(Options options) { o_ = std::move(options); }
  const Options& options() const { return o_; }
  // With a fixed extent and no spacing every item is laid out at exactly that extent.
  bool isFixedExtent() const { return o_.itemExtent && o_.spacing == 0; }

  // The child's item index, or none for a gap.
  std::optional<std::size_t> itemIndexOf(std::size_t child) const;

  std::size_t itemCount() const override;
  ItemKey keyOf(std::size_t child) const override;
  std::optional<std::size_t> indexOfKey(ItemKey key) const override;
  std::unique_ptr<ListItem> build(std::size_t child, std::unique_ptr<ListItem> recycled) override;
  double estimateExtent(std::optional<std::size_t> child, double crossAxisExtent) override;
  std::optional<double> fixedExtent() const override {
    return isFixedExtent() ? o_.itemExtent : std::nullopt;
  }

 private:
  Options o_;
};

}  // namespace orvia
