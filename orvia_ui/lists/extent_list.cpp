/*
 * Keeps a list of item extents, their total and a prefix-sum tree in step, so a scroll offset can
 * be turned into an item and back. A changed extent is applied as a difference to both the total
 * and the tree. A changed length drops the tree, and the next offset query builds it again from
 * the array. The tree spans the array's whole capacity, so queries must stay within the length.
 */
#include "orvia_ui/lists/extent_list.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvia {
namespace {

// The lowest set bit, by unsigned negation: 12 (binary 1100) gives 4. Zero gives 0, so the tree
// walks must not start an upward step from slot 0.
std::size_t lowbit(std::size_t i) { return i & (~i + 1); }

// Repeated adding and subtracting leaves rounding residue; a total this close to zero counts as
// empty.
double snapTotal(double total) { return std::abs(total) < 1e-10 ? 0.0 : total; }

}  // namespace

void ResizableFloat64List::resize(std::size_t newLength, const std::function<double(std::size_t)>& generator) {
  if (newLength == length_) return;
  ensureCapacity(newLength);
  for (std::size_t i = length_; i < newLength; ++i) storage_[i] = generator(i);
  length_ = newLength;
  maybeTrim();
}

void ResizableFloat64List::resizeWithDefault(std::size_t newLength, double value) {
  if (newLength == length_) return;
  ensureCapacity(newLength);
  if (newLength > length_) std::fill(storage_.begin() + length_, storage_.begin() + newLength, value);
  length_ = newLength;
  maybeTrim();
}

void ResizableFloat64List::ensureCapacity(std::size_t n) {
  std::size_t c = capacity();
  while (c < n) c *= 2;
  reallocate(c);
}

// Capacity 64 with length 20 goes to 32 and stops, since 16 slots would not hold the items.
void ResizableFloat64List::maybeTrim() {
  std::size_t c = capacity();
  while (c > kMinCapacity && c / 2 >= length_) c /= 2;
  reallocate(c);
}

void ResizableFloat64List::reallocate(std::size_t c) {
  if (c == capacity()) return;
  std::vector<double> next(c, 0.0);
  std::copy_n(storage_.begin(), std::min(length_, c), next.begin());
  storage_.swap(next);
}

FenwickTree FenwickTree::fromList(const double* values, std::size_t n) {
  FenwickTree t;
  t.n_ = n;
  t.tree_.assign(n + 1, 0.0);
  for (std::size_t i = 1; i <= n; ++i) {
    t.tree_[i] += values[i - 1];
    const std::size_t j = i + lowbit(i);
    // Slot i is complete by now, so passing its sum on to the next slot that covers it builds the
    // tree in one linear pass.
    if (j <= n) t.tree_[j] += t.tree_[i];
  }
  return t;
}

double FenwickTree::prefixSum(std::size_t count) const {
  double sum = 0;
  for (std::size_t i = count; i > 0; i -= lowbit(i)) sum += tree_[i];
  return sum;
}

void FenwickTree::add(std::size_t index, double delta) {
  for (std::size_t i = index + 1; i <= n_; i += lowbit(i)) tree_[i] += delta;
}

std::size_t FenwickTree::search(double offset) const {
  if (n_ == 0) return 0;
  // Starts at the largest power of two within n and halves. With extents 10, 20, 30, 40 and offset
  // 35, slot 4 (100) is too much, slot 2 (30) is taken leaving 5, slot 3 (30) is too much: the
  // result is 2. Items of zero extent at the offset are passed over.
  std::size_t step = std::size_t{1} << (std::bit_width(n_) - 1);
  std::size_t position = 0;
  double remaining = offset;
  while (step > 0 && position < n_) {
    if (position + step <= n_ && tree_[position + step] <= remaining) {
      remaining -= tree_[position + step];
      position += step;
    }
    step /= 2;
  }
  return position;
}

void ExtentList::setTotal(double total) { totalExtent_ = snapTotal(total); }

FenwickTree& ExtentList::tree() {
  if (!tree_) tree_ = FenwickTree::fromList(extents_.data(), extents_.capacity());
  return *tree_;
}

void ExtentList::setExtent(std::size_t index, double extent) {
  const double old = extents_[index];
  extents_[index] = extent;
  setTotal(totalExtent_ + (extent - old));
  if (tree_) tree_->add(index, extent - old);
}

void ExtentList::resize(std::size_t newLength, const Estimator& estimator) {
  const std::size_t old = extents_.length();
  if (newLength < old) {
    // Takes the cheaper way to the new total: from 100 to 90 items subtracts 10, from 100 to 10
    // adds up the 10 that stay. It must run before the array shrinks, while the dropped extents
    // can still be read.
    if (old - newLength < newLength) {
      for (std::size_t i = newLength; i < old; ++i) setTotal(totalExtent_ - extents_[i]);
    } else {
      setTotal(0);
      for (std::size_t i = 0; i < newLength; ++i) setTotal(totalExtent_ + extents_[i]);
    }
  }
  double added = 0;
  const double uniform = estimator(std::nullopt);
  if (uniform > 0) {
    extents_.resizeWithDefault(newLength, uniform);
    if (newLength > old) added = double(newLength - old) * uniform;
  } else {
    extents_.resize(newLength, [&](std::size_t i) {
      const double e = estimator(i);
      added += e;
      return e;
    });
  }
  if (newLength > old) setTotal(totalExtent_ + added);
  // New slots were written past the tree, and the capacity may differ, so the old tree no longer
  // fits.
  tree_.reset();
}

double ExtentList::offsetForIndex(std::size_t index) { return tree().prefixSum(index); }

std::optional<std::size_t> ExtentList::indexForOffset(double offset) {
  // Stops offsets at or past the total here; the search would run on into the slots beyond the
  // length.
  if (offset >= totalExtent_) return std::nullopt;
  if (offset < 0) return 0;
  return tree().search(offset);
}

void ExtentManager::resize(std::size_t count) {
  // An unchanged count keeps the tree, which the list's own `resize` would drop.
  if (count == list_.length()) return;
  list_.resize(count, [this](std::optional<std::size_t> i) { return delegate_.estimateExtentForItem(i); });
}

}  // namespace orvia
