#pragma once
// A value behind one shared reference: a copy is one count, and a change first copies a value
// that others hold. For the bulky, rarely changed part of records that lists copy on every poll.
#include <memory>
#include <utility>

namespace veldra {

template <typename T>
class SharedValue {
 public:
  SharedValue() = default;
  SharedValue(T value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT: stands for a T

  const T& operator*() const { return value_ ? *value_ : empty(); }
  const T* operator->() const { return &**this; }
  // The value to change, this holder's own.
  T& edit() {
    if (!value_) {
      value_ = std::make_shared<T>();
    } else if (value_.use_count() > 1) {
      value_ = std::make_shared<T>(*value_);
    }
    return *value_;
  }
  // One value, not only equal ones: nothing to compare.
  bool sameAs(const SharedValue& other) const { return value_ == other.value_; }
  bool operator==(const SharedValue& other) const { return sameAs(other) || **this == *other; }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }
  std::shared_ptr<T> value_;  // none: a default T, without an allocation per default record
};

}  // namespace veldra
