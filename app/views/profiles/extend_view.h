#pragma once
// How a file or url profile is extended when it becomes the core's configuration: standard
// mode (the profile's added rules on top, a MATCH target, switches for the global added rules)
// or script mode (an extension script rewrites it). "Apply now" sets the current profile up
// again while the page is open; closing the page lets the setup catch up by itself.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/extend_type.h"
#include "models/profile.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class ScrollColumn;
}

namespace veldra {

class ListItem;
class Scaffold;
class StandardContent;

// What "Apply now" compares: the extend settings, the added rules and the switched-off global rules.
struct ExtendInputs {
  ExtendType extendType = ExtendType::standard;
  std::optional<qint64> scriptId;
  std::optional<QString> matchTarget;
  QList<Rule> rules;
  QList<qint64> disabledRuleIds;
  bool operator==(const ExtendInputs&) const = default;
};

class ExtendView : public QWidget {
 public:
  ExtendView(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~ExtendView() override;

  qint64 profileId() const { return profileId_; }
  std::optional<ExtendInputs> inputs() const;
  bool dirty() const;
  bool applying() const { return applying_; }
  Scaffold* scaffold() const { return scaffold_; }
  // The rows shown now, for tests: the mode rows, the standard content (none in script mode),
  // the script rows.
  ListItem* modeRow(ExtendType type) const;
  StandardContent* standard() const { return standard_; }
  std::vector<ListItem*> scriptRows() const { return scriptRows_; }

  void setExtendType(ExtendType type);
  // A second tap on the chosen script clears the choice.
  void chooseScript(qint64 scriptId);
  void openScripts();
  QCoro::Task<void> applyNow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void onInputs();
  QWidget* modeSection();
  QWidget* scriptSection();
  void replaceIn(QWidget* host, QWidget* content);
  std::optional<Profile> profile() const;

  state::Container& container_;
  qint64 profileId_;
  std::optional<ExtendInputs> baseline_;
  bool unappliedOnOpen_ = false;
  bool applying_ = false;
  Scaffold* scaffold_ = nullptr;
  orvia::ScrollColumn* column_ = nullptr;
  QWidget* modeHost_ = nullptr;
  QWidget* contentHost_ = nullptr;
  std::optional<ExtendType> shownMode_;
  std::optional<int> shownBar_;
  StandardContent* standard_ = nullptr;
  std::vector<ListItem*> scriptRows_;
  ListItem* modeStandard_ = nullptr;
  ListItem* modeScript_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace veldra
