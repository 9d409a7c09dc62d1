/*
 * Defines the log levels and their text names; the table size is fixed, so a new level needs its
 * row and count.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

enum class LogLevel { debug, info, warning, error, silent };

template <>
struct EnumNames<LogLevel> {
  static constexpr std::array<std::pair<LogLevel, std::string_view>, 5> table{{
      {LogLevel::debug, "debug"},
      {LogLevel::info, "info"},
      {LogLevel::warning, "warning"},
      {LogLevel::error, "error"},
      {LogLevel::silent, "silent"},
  }};
};

}  // namespace veldra
