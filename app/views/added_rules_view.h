#pragma once
// "Added rules": the routing rules stored without a profile, which standard-mode profiles put
// ahead of their own. The page watches the global rule collection (no copy of its own): it
// lists, searches, adds and edits in the rule form, reorders by dragging, selects and deletes,
// appends the quick-action presets and opens the guide.
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/search.h"
#include "lifetime/lifetime.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class OrviaReorderableListView;
class NullStatusSwitcher;
class BackLayerScope;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

class Scaffold;
struct RuleRowLook;

// The rules whose search text (type name and rule line) holds every term, in list order.
// With a cache, each rule's search text is made once (the owner clears it when the list changes).
QList<Rule> visibleAddedRules(const QList<Rule>& rules, const SearchQuery& query, QHash<qint64, QString>* cache = nullptr);
// "Select all" over the visible ids: none when all are selected already, else exactly them.
QSet<qint64> selectAllOf(const QSet<qint64>& selection, const QList<qint64>& visible);

class AddedRulesView : public QWidget {
 public:
  explicit AddedRulesView(state::Container& container, QWidget* parent = nullptr);
  ~AddedRulesView() override;

  QList<Rule> visibleRules() const { return visible_; }
  QSet<qint64> selection() const;
  bool searching() const { return query_.isNotEmpty(); }
  Scaffold* scaffold() const { return scaffold_; }
  orvia::OrviaReorderableListView* list() const { return list_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }

  void handleSearch(const QString& text);
  void handleSelected(qint64 id);
  void handleSelectAll();
  void handleDelete();
  // After the confirmation: deletes the selected rules the search shows; hidden ones stay selected.
  void deleteSelectedVisible();
  void handleAddOrUpdate(std::optional<Rule> rule = std::nullopt);
  void handleQuickActions();
  void handleHelp();
  // The whole list as text in the editor.
  void handleQuickEdit();
  // A tap on the row at `index` at `point` (row coordinates): the check box selects, the tip
  // mark explains, elsewhere it selects while selecting and edits otherwise.
  void handleRowTap(std::size_t index, QPointF point);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setSelection(QSet<qint64> ids);
  void rebuild();
  void applyBar();
  void applyList();
  QList<Rule> rules() const;

  state::Container& container_;
  QString selectionKey_;
  SearchQuery query_;
  QList<Rule> visible_;
  QHash<qint64, std::size_t> indexOfId_;
  QHash<qint64, QString> searchTexts_;
  std::optional<std::pair<bool, bool>> barShown_;
  Scaffold* scaffold_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::OrviaReorderableListView* list_ = nullptr;
  std::unique_ptr<RuleRowLook> look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  std::unique_ptr<orvia::BackLayerScope> backLayer_;
  std::optional<QPointF> pressAt_;
  Subscription rulesSub_;
  Subscription selectionSub_;
  Lifetime lifetime_;
};

// The guide to added rules (rule types, targets and one worked example), as a snapping sheet.
void showAddedRulesHelp(QWidget* context);
QWidget* buildAddedRulesHelp(QWidget* parent);

// The whole list as text: one rule line per line, in list order.
QString addedRulesText(const QList<Rule>& rules);
struct AddedRulesTextIssue {
  int line = 0;  // from 1
  QString message;
  bool operator==(const AddedRulesTextIssue&) const = default;
};
struct AddedRulesTextRead {
  QList<Rule> rules;
  std::vector<AddedRulesTextIssue> issues;
};
// Reads the text back, a rule per non-empty line, checked as the rule form checks it. A line
// equal to an existing rule's line keeps that rule (and its id); other lines get fresh ids.
AddedRulesTextRead readAddedRulesText(const QString& text, const QList<Rule>& existing);

// Opens the whole list in the text editor; leaving with a valid text replaces the list, a
// text with bad lines names them and lets the user stay. False without a navigator.
bool openAddedRulesTextEditor(state::Container& container, QWidget* context);

}  // namespace veldra
