#pragma once
// The state of an asynchronous provider: loading, data, or error. Loading and error keep the
// last data (if any) so screens keep showing it while a refresh runs or after it failed.

#include <exception>
#include <optional>
#include <utility>

#include "contract/contract.h"

namespace veldra::state {

template <typename T>
class AsyncValue {
 public:
  enum class Kind { loading, data, error };

  static AsyncValue loading(std::optional<T> previous = std::nullopt) {
    return AsyncValue(Kind::loading, std::move(previous), nullptr);
  }
  static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
  static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
    return AsyncValue(Kind::error, std::move(previous), std::move(error));
  }

  Kind kind() const { return kind_; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool hasError() const { return kind_ == Kind::error; }
  bool hasValue() const { return value_.has_value(); }
  // The data, or the previous data while loading or failed; none without any.
  const std::optional<T>& valueOrNull() const { return value_; }
  std::exception_ptr errorPtr() const { return error_; }
  // The data; rethrows the error; fails while loading without earlier data.
  const T& requireValue() const {
    if (kind_ == Kind::error) std::rethrow_exception(error_);
    contract::expects(value_.has_value(), "AsyncValue: no value yet");
    return *value_;
  }

  bool operator==(const AsyncValue& o) const {
    return kind_ == o.kind_ && value_ == o.value_ && error_ == o.error_;
  }

 private:
  AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
      : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}

  Kind kind_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace veldra::state
