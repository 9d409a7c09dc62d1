#pragma once
// How a file or url profile is extended when it becomes the core's configuration: standard
// mode (the profile's added rules on top, a MATCH target, switches for the global added rules)
// or script mode (an extension script rewrites it). "Apply now" sets the current profile up
// again while the page is open; closing the page lets the setup catch up by itself.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/subscription.h"
#include "components/selection_sheet.h"
#include "enum/extend_type.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class ScrollColumn;
}

namespace veldra {

class AppLocalizations;
class ListItem;
class Scaffold;

// What "Apply now" compares: the extend settings, the added rules and the switched-off global rules.
struct ExtendInputs {
  ExtendType extendType = ExtendType::standard;
  std::optional<qint64> scriptId;
  std::optional<QString> matchTarget;
  QList<Rule> rules;
  QList<qint64> disabledRuleIds;
  bool operator==(const ExtendInputs&) const = default;
};

// A target set but named nowhere in the loaded configuration (nor a built-in target).
bool matchTargetMissing(const std::optional<QString>& target, const std::optional<ClashConfig>& config);
// The choices: "Follow profile" (the empty text), basic strategies (minus names a group has),
// the profile's groups, its proxies.
std::vector<SelectionSection> matchTargetSections(const std::optional<ClashConfig>& config, const AppLocalizations& l10n);

class ExtendView : public QWidget {
 public:
  ExtendView(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~ExtendView() override;

  qint64 profileId() const { return profileId_; }
  std::optional<ExtendInputs> inputs() const;
  bool dirty() const;
  bool applying() const { return applying_; }
  Scaffold* scaffold() const { return scaffold_; }
  // The rows shown now, for tests: the mode rows, the rule rows, the MATCH row.
  ListItem* modeRow(ExtendType type) const;
  std::vector<ListItem*> ruleRows() const { return ruleRows_; }
  ListItem* matchRow() const { return matchRow_; }
  std::vector<ListItem*> scriptRows() const { return scriptRows_; }

  void setExtendType(ExtendType type);
  // A second tap on the chosen script clears the choice.
  void chooseScript(qint64 scriptId);
  void setMatchTarget(const QString& value);  // the empty text: follow the profile
  QCoro::Task<void> addOrEditRule(std::optional<Rule> rule);
  void deleteRule(qint64 ruleId);
  void pickMatchTarget();
  void openGlobalRules();
  void openScripts();
  QCoro::Task<void> applyNow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void onInputs();
  QWidget* modeSection();
  QWidget* standardSection();
  QWidget* scriptSection();
  std::optional<Profile> profile() const;

  state::Container& container_;
  qint64 profileId_;
  std::optional<ExtendInputs> baseline_;
  bool unappliedOnOpen_ = false;
  bool applying_ = false;
  Scaffold* scaffold_ = nullptr;
  orvia::ScrollColumn* column_ = nullptr;
  std::vector<ListItem*> ruleRows_;
  std::vector<ListItem*> scriptRows_;
  ListItem* modeStandard_ = nullptr;
  ListItem* modeScript_ = nullptr;
  ListItem* matchRow_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Lifetime lifetime_;
};

// The global added rules switched on and off for one profile, with search.
class EditGlobalAddedRulesView : public QWidget {
 public:
  EditGlobalAddedRulesView(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~EditGlobalAddedRulesView() override;
  void setQuery(const QString& text);
  // The rules shown and whether each is on.
  std::vector<std::pair<Rule, bool>> shown() const;
  void setEnabled(qint64 ruleId, bool on);
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  qint64 profileId_;
  QString query_;
  Scaffold* scaffold_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace veldra
