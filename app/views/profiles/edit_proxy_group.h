#pragma once
// The proxy group editor: name, type and icon, the members, the optional settings ("Options")
// with their pickers, the live issue checks (the group check, in a worker for large profiles,
// and the core's filter check 400 ms after the last change), saving with its blocking rules,
// deleting and editing the group as YAML. It edits the group held by the sheet's scoped
// `proxyGroupProvider`; nothing is stored until Save succeeds.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "components/selection_sheet.h"
#include "orvia_ui/textinput/text_field.h"
#include "models/clash_config.h"
#include "models/proxy_group.h"
#include "state/container/provider.h"

namespace veldra {

class AppLocalizations;
class FilterCheck;
class FormRow;
struct FormFieldConfig;
class SliverCustomIssuesBanner;
class Scaffold;

// ---- Rules, open for tests ----

// The optional settings in display order.
enum class GroupOption {
  emptyFallback,
  url,
  interval,
  timeout,
  maxFailedTimes,
  lazy,
  expectedStatus,
  tolerance,
  defaultSelected,
  strategy,
  hashKey,
  hidden,
  disableUDP
};
const std::vector<GroupOption>& groupOptions();
QString groupOptionLabel(GroupOption option, const AppLocalizations& l10n);
QString groupOptionSection(GroupOption option, const AppLocalizations& l10n);
bool groupOptionApplies(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy);
// The field set to the value it starts from when added, or absent.
ProxyGroup resetGroupOption(GroupOption option, ProxyGroup group);
ProxyGroup clearGroupOption(GroupOption option, ProxyGroup group);
// The options whose field the group sets (an empty text counts).
std::set<GroupOption> shownGroupOptions(const ProxyGroup& group);
// The addable options grouped by section, sections in the order of their first option.
std::vector<std::pair<QString, std::vector<GroupOption>>> groupOptionSections(const std::vector<GroupOption>& addable,
                                                                              const AppLocalizations& l10n);
// The empty fallback shown: the field when set and not empty, else "COMPATIBLE".
QString emptyFallbackOf(const ProxyGroup& group);
// A typed whole number: digits only; empty or unreadable is none.
std::optional<qint64> wholeNumberOf(const QString& text);
// Why a typed test interval cannot be saved (a whole number of seconds, at least 1), or empty.
QString intervalMessage(std::optional<qint64> interval, const AppLocalizations& l10n);
// The filter check's answer as issues: index 0 the filter, 1 the exclude filter.
QList<CustomIssue> filterIssuesOf(const QMap<int, QString>& issues, const AppLocalizations& l10n);
// Issue kinds that block a save, that mark the name row, and that wait for the first save of a
// new group.
bool groupIssueBlocksSave(const CustomIssue& issue);
bool isGroupNameIssue(const CustomIssue& issue);
bool isHeldBackOnNewGroup(const CustomIssue& issue);

// A single-pick page on the sheet's navigator (the pick closes it unless picks remove entries).
void pushFormPicker(QWidget* context, SelectionSheetConfig config);
// A form row's text field whose typed text passes `formatters` (digits only, no comma, a length).
orvia::TextField* formTextField(FormFieldConfig config, std::vector<orvia::TextInputFormatter> formatters);
// The end of a picker row: issue button, value, chevron.
QWidget* formPickerTrailing(const QString& value, const QList<CustomIssue>& issues);

// ---- Widgets ----

class EditProxyGroupView : public QWidget {
 public:
  EditProxyGroupView(state::Container& scope, qint64 profileId, QWidget* parent = nullptr);
  ~EditProxyGroupView() override;

  ProxyGroup group() const;
  void update(const std::function<ProxyGroup(ProxyGroup)>& change);
  bool isNew() const { return isNew_; }
  const std::set<GroupOption>& shown() const { return shown_; }
  // Issues on view now (held-back ones left out until the first save of a new group).
  QList<CustomIssue> shownIssues() const;
  const QMap<int, QString>& filterIssues() const { return filterIssues_; }
  Scaffold* scaffold() const { return scaffold_; }
  FormRow* nameRow() const { return nameRow_; }

  QCoro::Task<void> handleSave();
  // Stores the group when nothing blocks it; shows "Can't save" otherwise.
  QCoro::Task<bool> saveProxyGroup();
  QCoro::Task<void> handleDelete();
  void handleQuickEdit();
  // Applies an edited YAML text; throws what the reader throws.
  void applyQuickEdit(const QString& text);
  void showTypeOptions();
  void handleAddOption(std::vector<GroupOption> addable);
  void handleAddedOption(GroupOption option);
  void handleRemoveOption(GroupOption option);
  void showStrategyOptions();
  void showDefaultSelectedOptions();
  void showEmptyFallbackOptions();
  void showIconPicker();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startChecks();
  void checkGroup();
  void handleGroupIssues(QList<CustomIssue> issues);
  void scheduleFilterCheck();
  void rebuild(bool force = false);
  QWidget* buildGeneral(const ProxyGroup& g, bool nameInvalid);
  QWidget* buildOptions(const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues);
  QWidget* buildOption(GroupOption option, const ProxyGroup& g, const QList<CustomIssue>& fallbackIssues);

  struct Check;
  state::Container& scope_;
  qint64 profileId_;
  bool isNew_ = false;
  std::set<GroupOption> shown_;
  bool submitted_ = false;
  bool saving_ = false;
  QMap<int, QString> filterIssues_;
  QList<CustomIssue> groupIssues_;
  std::unique_ptr<Check> check_;
  std::unique_ptr<FilterCheck> filterCheck_;
  std::optional<std::pair<QString, QString>> checkedFilters_;
  Scaffold* scaffold_ = nullptr;
  SliverCustomIssuesBanner* body_ = nullptr;
  FormRow* nameRow_ = nullptr;
  std::optional<ProxyGroup> shapeGroup_;
  std::set<GroupOption> shapeShown_;
  QList<CustomIssue> shapeIssues_;
  Lifetime lifetime_;
};

// Opens the editor in a nested form sheet for `group`, or for a new group (id -1, no name,
// Selector) when none.
void openProxyGroupEditor(QWidget* context, state::Container& container, qint64 profileId, std::optional<ProxyGroup> group);

}  // namespace veldra
