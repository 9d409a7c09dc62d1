#pragma once
// Quick edit: a whole list, map or YAML value edited as text in the editor page. Leaving with
// changes parses the text back through the caller's save action; a failure reports its lines
// and asks whether to discard, so the user can stay and fix them.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "editor/yaml_schema.h"
#include "enum/language.h"
#include "orvia_ui/navigation/route_future.h"
#include "state/container/provider.h"

class QWidget;

namespace veldra {

enum class QuickEditIssueKind { tooLong, keyTooLong, invalid, missingValue };

struct QuickEditIssue {
  int line = 0;  // from 1
  QuickEditIssueKind kind = QuickEditIssueKind::invalid;
  QString raw;
  bool operator==(const QuickEditIssue&) const = default;
};

struct ListReadResult {
  QStringList values;
  std::vector<QuickEditIssue> issues;
};
struct MapReadResult {
  std::vector<std::pair<QString, QString>> entries;
  std::vector<QuickEditIssue> issues;
};

// The tolerant readers of list and map text (one item or entry per line).
ListReadResult readListText(const QString& text, std::optional<int> maxLength = std::nullopt,
                            std::function<bool(const QString&)> valid = {});
MapReadResult readMapText(const QString& text, bool ignoreKeyCase, int maxKeyLength, int maxValueLength);

// The issues as the message error shows them: the first three, "Line N: text" each.
QString issueLines(const std::vector<QuickEditIssue>& issues, const std::function<QString(const QuickEditIssue&)>& text);

using QuickEditSave = std::function<QCoro::Task<void>(QString text)>;

struct QuickEditOptions {
  std::optional<QString> invalidMessage;
  Language language = Language::yaml;
  EditorSchema schema = EditorSchema::config;
};

// The discard question: true (confirm), false (cancel) or none (dismissed).
using QuickEditAsk = std::function<QCoro::Task<std::optional<bool>>(QString message, QWidget* context)>;

// The leave question of a quick edit: true lets the editor close. A failing save asks whether
// to discard (the application's dialogs without `ask`); anything but a yes stays.
QCoro::Task<bool> quickEditLeave(QString original, QString edited, QuickEditSave save, std::optional<QString> invalidMessage,
                                 QWidget* context, QuickEditAsk ask = {});

// The save actions of the list and map forms: they parse the text, fail with the first issue
// lines, and call `onChanged` only with a text that parsed whole.
QuickEditSave listQuickEditSave(std::function<void(QStringList)> onChanged, std::optional<int> itemMaxLength = std::nullopt,
                                std::function<std::optional<QString>(const QString&)> itemValidator = {});
QuickEditSave mapQuickEditSave(std::function<void(std::vector<std::pair<QString, QString>>)> onChanged, int maxKeyLength,
                               int maxValueLength, bool ignoreKeyCase = false, QStringList reservedKeys = {});

orvia::RouteFuture<QVariant> showQuickEdit(state::Container& container, QWidget* context, QuickEditSave save, QString text,
                                           QString title, QuickEditOptions options = {});
orvia::RouteFuture<QVariant> showListQuickEdit(state::Container& container, QWidget* context, QStringList items,
                                               std::function<void(QStringList)> onChanged, QString title,
                                               std::optional<int> itemMaxLength = std::nullopt,
                                               std::function<std::optional<QString>(const QString&)> itemValidator = {});
orvia::RouteFuture<QVariant> showMapQuickEdit(state::Container& container, QWidget* context,
                                              std::vector<std::pair<QString, QString>> entries, int maxKeyLength,
                                              std::function<void(std::vector<std::pair<QString, QString>>)> onChanged,
                                              QString title, int maxValueLength, bool ignoreKeyCase = false,
                                              QStringList reservedKeys = {});

}  // namespace veldra
