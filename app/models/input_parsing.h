#pragma once
// Turns pasted text into entries plus problems tied to their lines: lists of values, maps
// of key and value, and batches of addresses. Pure; never throws; any thread.

#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "base/enum_table.h"

namespace veldra {

enum class InputIssueKind { invalidValue, valueTooLong, keyTooLong, missingValue, invalidUrl };
template <>
struct EnumNames<InputIssueKind> {
  static constexpr std::array<std::pair<InputIssueKind, std::string_view>, 5> table{{
      {InputIssueKind::invalidValue, "invalidValue"},
      {InputIssueKind::valueTooLong, "valueTooLong"},
      {InputIssueKind::keyTooLong, "keyTooLong"},
      {InputIssueKind::missingValue, "missingValue"},
      {InputIssueKind::invalidUrl, "invalidUrl"},
  }};
};

struct InputIssue {
  int line = 0;  // 1-based
  QString raw;
  InputIssueKind kind = InputIssueKind::invalidValue;
  bool operator==(const InputIssue&) const = default;
  QString toString() const {
    return QStringLiteral("InputIssue(line: %1, raw: %2, kind: InputIssueKind.%3)").arg(line).arg(raw, wireNameQ(kind));
  }
};

template <typename T>
struct ParsedInput {
  std::vector<T> values;
  int skipped = 0;
  std::vector<InputIssue> issues;
  bool isValid() const { return issues.empty(); }
  bool operator==(const ParsedInput&) const = default;
};

using MapEntry = QPair<QString, QString>;

ParsedInput<QString> parseListInput(const QString& text, const std::function<bool(const QString&)>& isValid = {},
                                    std::optional<int> maxLength = std::nullopt);
ParsedInput<MapEntry> parseMapInput(const QString& text, bool ignoreKeyCase, int maxKeyLength, int maxValueLength);
ParsedInput<QString> parseUrlInput(const QString& text, const QSet<QString>& present,
                                   const std::function<bool(const QString&)>& isValid);

}  // namespace veldra
