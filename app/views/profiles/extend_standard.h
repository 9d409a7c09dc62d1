#pragma once
// The standard mode of a profile's extend page: the profile's added rules as painted rows that
// can be selected, dragged into another order, deleted together and filled from the quick
// presets; below them the MATCH target row and the way to the global added rules switched on
// and off for this profile.
#include <QPointF>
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
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class BackLayerScope;
class ListHeader;
class OrviaReorderableListView;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

class AppLocalizations;
class ListItem;
class Scaffold;
struct RuleRowLook;

// A target set but named nowhere in the loaded configuration (nor a built-in target).
bool matchTargetMissing(const std::optional<QString>& target, const std::optional<ClashConfig>& config);
// The choices: "Follow profile" (the empty text), basic strategies (minus names a group has),
// the profile's groups, its proxies.
std::vector<SelectionSection> matchTargetSections(const std::optional<ClashConfig>& config, const AppLocalizations& l10n);

class StandardContent : public QWidget {
 public:
  StandardContent(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~StandardContent() override;

  QList<Rule> rules() const { return rules_; }
  QSet<qint64> selection() const;
  orvia::ListHeader* header() const { return header_; }
  orvia::OrviaReorderableListView* list() const { return list_; }
  ListItem* matchRow() const { return matchRow_; }
  ListItem* globalRow() const { return globalRow_; }

  void handleSelected(qint64 id);
  // Every rule selected, or none when all were already.
  void handleSelectAll();
  // Asks first; deletes the selected rules on yes.
  void handleDelete();
  void deleteSelected();
  void handleQuickActions();
  void handleReorder(std::size_t from, std::size_t to);
  // The rule form for `rule` (a new rule when none); a saved rule is stored for this profile.
  QCoro::Task<void> handleAddOrUpdate(std::optional<Rule> rule);
  // A tap on row `index` at `point` (row coordinates; negative: no point): the check box
  // selects, the tip mark explains, elsewhere it selects while selecting and edits otherwise.
  void handleRowTap(std::size_t index, QPointF point);
  void setMatchTarget(const QString& value);  // the empty text: follow the profile
  void pickMatchTarget();
  void openGlobalRules();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setSelection(const QSet<qint64>& ids);
  void onRules();
  void applyHeader();
  void applyList();
  void applyMore();
  void makeList();

  state::Container& container_;
  qint64 profileId_;
  QString selectionKey_;
  QList<Rule> rules_;
  QWidget* headerHost_ = nullptr;
  QWidget* moreHost_ = nullptr;
  orvia::ListHeader* header_ = nullptr;
  std::optional<bool> headerSelecting_;
  orvia::OrviaReorderableListView* list_ = nullptr;
  std::optional<std::size_t> builtCount_;
  ListItem* matchRow_ = nullptr;
  ListItem* globalRow_ = nullptr;
  std::unique_ptr<RuleRowLook> look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  std::unique_ptr<orvia::BackLayerScope> backLayer_;
  std::optional<QPointF> pressAt_;
  Lifetime callbacks_;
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
