#pragma once
// The rules section of the custom profile editor: the profile's own rules over the forms kit's
// list page (search, selection, drag, copy, delete, presets, quick edit as text) and the rule
// editor in a nested form sheet. A rule whose target or rule set names nothing in the profile
// is shown in the error colour and still saves; only malformed rules are refused.
#include <QHBoxLayout>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "components/selection_sheet.h"
#include "models/clash_config.h"
#include "models/custom_proxy.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class WidgetThemeContext;
}

namespace veldra {

class AppLocalizations;
class FormPage;
class FormRow;
class InfoMessageButton;
struct RuleRowLook;
template <typename Item, typename Id>
class ListEditorPage;

// ---- Rules, open for tests ----

// The first problem that keeps a rule from being saved, or none. Targets and rule sets that
// the profile lacks are not problems here.
std::optional<QString> customRuleSaveError(const Rule& rule, const AppLocalizations& l10n);
// The issue text a row shows; none while the profile's data loads.
std::optional<QString> customRuleIssueText(const Rule& rule, const std::optional<CustomProfileData>& data,
                                           const AppLocalizations& l10n);
// The rules a quick-edit text stands for (SUB-RULE lines dropped); a bad line fails with a
// message naming it ("Line N: …").
QList<Rule> customRulesFromText(const QString& text, const QList<Rule>& current, const AppLocalizations& l10n);
// Copies of the rules with these ids (fresh ids), keyed by the id of their source.
QHash<qint64, Rule> customRuleCopies(const QList<Rule>& rules, const QSet<qint64>& ids);
// The target picker: built-in targets (less those a group shadows), the groups, the local
// proxies that the groups use.
std::vector<SelectionSection> customRuleTargetSections(const std::optional<CustomProfileData>& data,
                                                       const QList<CustomProxy>& proxies, const AppLocalizations& l10n);
// The types offered for a rule: every type but SUB-RULE, in declaration order.
std::vector<RuleAction> customRuleActions();

// ---- Widgets ----

class CustomRulesView : public QWidget {
 public:
  CustomRulesView(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~CustomRulesView() override;

  ListEditorPage<Rule, qint64>* page() const { return page_; }
  void handleAddOrUpdate(std::optional<Rule> rule = std::nullopt);
  void handleDelete(const QSet<qint64>& ids);
  void handleDuplicate(const QSet<qint64>& ids);
  QCoro::Task<void> handleConfirmDelete(Rule rule);
  void handleReorder(std::size_t from, std::size_t to);
  void handleQuickEdit();
  void handleQuickActions();
  // A tap on the row at `index` at `point` in row coordinates: the check box selects, the
  // issue mark explains, elsewhere the list page decides.
  void handleRowTap(std::size_t index, std::optional<QPointF> point);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QList<Rule>> rules() const;
  state::Container& container_;
  qint64 profileId_;
  ListEditorPage<Rule, qint64>* page_ = nullptr;
  std::unique_ptr<RuleRowLook> look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  std::optional<QPointF> pressAt_;
  Lifetime lifetime_;
};

// The rule editor: edits the rule held by the sheet's scoped `ruleProvider`.
class CustomRuleEditor : public QWidget {
 public:
  CustomRuleEditor(state::Container& scope, qint64 profileId, QWidget* parent = nullptr);
  ~CustomRuleEditor() override;

  // Stores the edited rule, or answers what blocks the save.
  std::optional<QString> saveRule();
  // The save of the bar and of the sheet's leave question: "Can't save" or close.
  QCoro::Task<void> handleSave();
  QCoro::Task<void> handleDelete();
  void pickType();
  void pickRuleProvider();
  void pickTarget();
  Rule rule() const;
  void setRule(const Rule& rule);
  FormPage* page() const { return page_; }
  FormRow* contentRow() const { return contentRow_; }
  FormRow* targetRow() const { return targetRow_; }
  FormRow* ruleSetRow() const { return ruleSetRow_; }
  QWidget* paramsSection() const { return params_; }
  QWidget* deleteRow() const { return deleteRow_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& scope_;
  qint64 profileId_;
  FormPage* page_ = nullptr;
  FormRow* contentRow_ = nullptr;
  FormRow* targetRow_ = nullptr;
  FormRow* ruleSetRow_ = nullptr;
  QWidget* params_ = nullptr;
  QWidget* deleteRow_ = nullptr;
  std::optional<Rule> shown_;
  std::optional<CustomProfileData> shownData_;
  QHBoxLayout* contentBox_ = nullptr;
  InfoMessageButton* contentMark_ = nullptr;
  Lifetime lifetime_;
};

// Opens the editor for `rule` (a new rule when none) in a nested form sheet.
void openCustomRuleEditor(QWidget* context, state::Container& container, qint64 profileId, std::optional<Rule> rule);

}  // namespace veldra
