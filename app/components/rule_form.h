#pragma once
// The form that adds or edits one routing rule (type, content, target, and the options
// no-resolve and source IP), validated on save: nothing shows before the first save attempt,
// afterwards every edit validates again, the first issue is in the banner and marks its row.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/rule.h"
#include "state/container/provider.h"

namespace veldra {

class AppLocalizations;
class FormPage;
class FormRow;

enum class RuleField { content, target };
struct RuleFormIssue {
  RuleField field;
  QString message;
  bool operator==(const RuleFormIssue&) const = default;
};

// The first issue of the typed values (the content as typed, untrimmed), or none.
std::optional<RuleFormIssue> ruleFormIssue(RuleAction action, const QString& content, const QString& target,
                                           const AppLocalizations& l10n);

// The targets the form offers: the built-in names, then "MATCH"; a target outside them first.
QStringList ruleFormTargets(const QString& current);

// The saved rule: the edited one (or a fresh one) with the chosen values.
Rule ruleFormResult(const std::optional<Rule>& edited, RuleAction action, const QString& content, const QString& target,
                    bool noResolve, bool src);

// "MATCH" in any case shows as "MATCH-TARGET" where the row allows it.
QString ruleTargetLabel(const QString& target, bool allowMatch);

class RuleForm : public QWidget {
 public:
  // `onSaved` gets the valid rule; the form then closes its route. `extraTargets` are offered
  // after the built-in targets (the running profile's proxy groups).
  RuleForm(state::Container& container, std::optional<Rule> rule, std::function<void(const Rule&)> onSaved,
           QWidget* parent = nullptr);

  void submit();
  bool submitted() const { return submitted_; }
  std::optional<RuleFormIssue> issue() const;
  FormPage* page() const { return page_; }
  FormRow* contentRow() const { return contentRow_; }
  QWidget* targetRow() const { return targetRow_; }
  QWidget* paramsSection() const { return params_; }
  RuleAction ruleAction() const { return action_; }
  const QString& target() const { return target_; }
  void setRuleAction(RuleAction action);
  void setTarget(const QString& target);
  void setContent(const QString& text);
  // Opens the target selection page.
  void pickTarget();
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildTypeRow();
  QWidget* buildTargetRow();
  QWidget* buildParams();
  void refresh();
  state::Container& container_;
  std::optional<Rule> rule_;
  std::function<void(const Rule&)> onSaved_;
  RuleAction action_;
  QString target_;
  QString content_;
  bool noResolve_ = false;
  bool src_ = false;
  bool submitted_ = false;
  FormPage* page_ = nullptr;
  QWidget* typeSlot_ = nullptr;
  QWidget* targetSlot_ = nullptr;
  QWidget* typeRow_ = nullptr;
  QWidget* targetRow_ = nullptr;
  FormRow* contentRow_ = nullptr;
  QWidget* params_ = nullptr;
  QWidget* paramsSlot_ = nullptr;
};

// Opens the rule form in a form sheet; completes with the saved rule, or none when left.
QCoro::Task<std::optional<Rule>> showRuleForm(state::Container& container, QWidget* context, std::optional<Rule> rule);

}  // namespace veldra
