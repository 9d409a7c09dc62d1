#pragma once
// "Quick actions": seven ready-made groups of rules the user ticks and adds in one step. The
// confirmed rules come in preset order (not ticking order), each parsed with a fresh id.
#include <set>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "models/rule.h"
#include "orvia_ui/icons/glyph.h"

namespace veldra {

class Scaffold;

enum class RulePreset { blockQuic, blockStun, blockDot, blockLoopback, lanDirect, systemServicesDirect, bittorrentDirect };

const std::vector<RulePreset>& allRulePresets();
QString rulePresetLabel(RulePreset preset);
const QStringList& rulePresetLines(RulePreset preset);
orvia::GlyphPtr rulePresetGlyph(RulePreset preset);
// The rules of the ticked presets, in preset order, each line parsed with a new id.
QList<Rule> rulePresetRules(const std::set<RulePreset>& ticked);
// Whether every rule line of the preset is already in `rules` (compared as rule lines).
bool rulePresetPresent(RulePreset preset, const QList<Rule>& rules);

class RulePresetSheet : public QWidget {
 public:
  // `existing` marks presets already present; `onConfirm` gets the rules to add.
  RulePresetSheet(QList<Rule> existing, std::function<void(const QList<Rule>&)> onConfirm, QWidget* parent = nullptr);
  void toggle(RulePreset preset);
  void confirm();
  const std::set<RulePreset>& ticked() const { return ticked_; }
  Scaffold* scaffold() const { return scaffold_; }
  QSize sizeHint() const override { return QSize(440, 640); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildBody();
  void rebuild();
  QList<Rule> existing_;
  std::function<void(const QList<Rule>&)> onConfirm_;
  std::set<RulePreset> ticked_;
  Scaffold* scaffold_ = nullptr;
};

}  // namespace veldra
