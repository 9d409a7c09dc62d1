#pragma once
// Extent bookkeeping of the virtualised list: one main-axis extent per item (an estimate until
// the item is laid out, then its measured extent), the running total, and prefix sums with
// offset-to-index search over a Fenwick tree, all in logarithmic time. UI thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace orvia {

// A growable array of doubles: capacity doubles on growth and halves on shrink, never below 16.
class ResizableFloat64List {
 public:
  static constexpr std::size_t kMinCapacity = 16;
  ResizableFloat64List() : storage_(kMinCapacity, 0.0) {}

  std::size_t length() const { return length_; }
  std::size_t capacity() const { return storage_.size(); }
  double operator[](std::size_t i) const { return storage_[i]; }
  double& operator[](std::size_t i) { return storage_[i]; }
  // Slots at or beyond the length read as zero or stale values; the tree reads all of them.
  const double* data() const { return storage_.data(); }

  void resize(std::size_t newLength, const std::function<double(std::size_t)>& generator);
  void resizeWithDefault(std::size_t newLength, double value);

 private:
  void ensureCapacity(std::size_t n);
  void maybeTrim();
  void reallocate(std::size_t capacity);

  std::vector<double> storage_;
  std::size_t length_ = 0;
};

// Prefix sums over n values, 1-based; slot i covers (i - lowbit(i), i].
class FenwickTree {
 public:
  static FenwickTree fromList(const double* values, std::size_t n);
  std::size_t size() const { return n_; }
  double prefixSum(std::size_t count) const;
  void add(std::size_t index, double delta);
  // The largest count whose prefix sum is at most `offset`.
  std::size_t search(double offset) const;

 private:
  std::size_t n_ = 0;
  std::vector<double> tree_;
};

class ExtentList {
 public:
  using Estimator = std::function<double(std::optional<std::size_t>)>;

  std::size_t length() const { return extents_.length(); }
  std::size_t capacity() const { return extents_.capacity(); }
  double operator[](std::size_t i) const { return extents_[i]; }
  double totalExtent() const { return totalExtent_; }
  bool hasTree() const { return tree_.has_value(); }

  void setExtent(std::size_t index, double extent);
  void resize(std::size_t newLength, const Estimator& estimator);
  double offsetForIndex(std::size_t index);
  std::optional<std::size_t> indexForOffset(double offset);

 private:
  FenwickTree& tree();
  void setTotal(double total);

  ResizableFloat64List extents_;
  double totalExtent_ = 0;
  std::optional<FenwickTree> tree_;
};

// Supplies estimates and reveals items; the virtualised list implements it.
class ExtentManagerDelegate {
 public:
  virtual ~ExtentManagerDelegate() = default;
  // With no index: one estimate for every item, or 0 or less when items differ.
  virtual double estimateExtentForItem(std::optional<std::size_t> index) = 0;
  virtual double offsetToReveal(std::size_t index) = 0;
};

class ExtentManager {
 public:
  explicit ExtentManager(ExtentManagerDelegate& delegate) : delegate_(delegate) {}

  std::size_t length() const { return list_.length(); }
  double operator[](std::size_t i) const { return list_[i]; }
  double totalExtent() const { return list_.totalExtent(); }
  double offsetForIndex(std::size_t index) { return list_.offsetForIndex(index); }
  std::optional<std::size_t> indexForOffset(double offset) { return list_.indexForOffset(offset); }
  void setExtent(std::size_t index, double extent) { list_.setExtent(index, extent); }
  void resize(std::size_t count);
  double getOffsetToReveal(std::size_t index) { return delegate_.offsetToReveal(index); }
  const ExtentList& list() const { return list_; }

 private:
  ExtentManagerDelegate& delegate_;
  ExtentList list_;
};

}  // namespace orvia
