#pragma once
// Panel failures: seven kinds the screens can explain, an optional server message, and the
// format errors of the panel's own validation (fixed English texts, never localised).

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/enum_table.h"
#include "base/exceptions.h"

namespace veldra {

class AppLocalizations;

enum class ZAvedoFailure { credentials, unauthorized, network, response, storage, profile, uncertain };
template <>
struct EnumNames<ZAvedoFailure> {
  static constexpr std::array<std::pair<ZAvedoFailure, std::string_view>, 7> table{{
      {ZAvedoFailure::credentials, "credentials"},
      {ZAvedoFailure::unauthorized, "unauthorized"},
      {ZAvedoFailure::network, "network"},
      {ZAvedoFailure::response, "response"},
      {ZAvedoFailure::storage, "storage"},
      {ZAvedoFailure::profile, "profile"},
      {ZAvedoFailure::uncertain, "uncertain"},
  }};
};

class ZAvedoException : public AppException {
 public:
  explicit ZAvedoException(ZAvedoFailure failure, std::optional<QString> message = std::nullopt)
      : AppException(message ? *message : QString::fromLatin1(wireName(failure).data())),
        failure_(failure),
        message_(std::move(message)) {}
  ZAvedoFailure failure() const { return failure_; }
  const std::optional<QString>& serverMessage() const { return message_; }

 private:
  ZAvedoFailure failure_;
  std::optional<QString> message_;
};

// A panel value that breaks a rule; its message is one of the fixed texts.
class ZAvedoFormatError : public AppException {
 public:
  using AppException::AppException;
};

// The localised label of a failure kind.
QString zavedoFailureLabel(const AppLocalizations& l10n, ZAvedoFailure failure);

}  // namespace veldra
