#pragma once
// The row of a rule list: the rule's type and payload on the left, its target on the right
// coloured by kind, an info mark when the rule is invalid, and the selection check box. Rows
// are painted items of the virtualised list (rule lists run to thousands of rows), all of one
// fixed height (`ruleItemHeight`). `RuleStatusItem` is the rule line with an enable switch.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/rule.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/theme/color_scheme.h"

namespace orvia {
class ThemeContext;
class Switch;
}  // namespace orvia

namespace veldra {

enum class RuleTone { success, warning, tertiary, error };

struct RuleValidity {
  RuleTone tone = RuleTone::tertiary;
  bool invalid = false;
  std::optional<QString> message;
  bool operator==(const RuleValidity&) const = default;
};

using RuleValidator = std::function<std::optional<QString>(const Rule&)>;

// Without a validator a rule is valid only with a built-in target; with one the validator decides.
RuleValidity ruleValidity(const Rule& rule, bool allowMatch, const RuleValidator& validator);
// The alert text of the row's tip: the validator's message, else the invalid policy or sub-rule text.
QString ruleTipMessage(const Rule& rule, const RuleValidity& validity);
// The target text the row shows (the sub-rule for SUB-RULE; "MATCH-TARGET" where allowed).
std::optional<QString> ruleTargetText(const Rule& rule, bool allowMatch);

// Body line + subheadline line + 14, at the theme's text scale.
double ruleItemHeight(const orvia::ThemeContext& context);

// What every row of one list shares: colours and fonts taken from the theme once, at the
// context's text scale (a list takes it again when the scale changes).
struct RuleRowLook {
  QColor card, cardPressed, cardError, onSurface, divider, checkInk, accent, onAccent;
  QColor success, warning, tertiary, error;
  QColor focusRing;
  QFont typeFont, payloadFont, targetFont;
  double typeLine = 22, payloadLine = 20, targetLine = 20;
  double height = 56;
  double devicePixelRatio = 2;
  static RuleRowLook of(const orvia::ThemeContext& context);
  bool operator==(const RuleRowLook&) const = default;
};

class RuleRowItem : public orvia::ListItem {
 public:
  explicit RuleRowItem(const RuleRowLook* look) : look_(look) {}
  void set(const Rule& rule, RuleValidity validity, bool selected, bool selecting, bool allowMatch,
           std::optional<orvia::ItemPosition> position);
  double layout(double crossAxisExtent) override;
  void paint(QPainter& painter, const QRectF& rect) const override;

  // Hit areas in row coordinates, for the row of `size`.
  QRectF checkBoxRect(QSizeF size) const;
  std::optional<QRectF> tipRect(QSizeF size) const;
  const Rule& rule() const { return rule_; }
  const RuleValidity& validity() const { return validity_; }
  bool selected() const { return selected_; }

 private:
  const RuleRowLook* look_;
  Rule rule_;
  RuleValidity validity_;
  QString typeText_, payloadText_;
  std::optional<QString> targetText_;
  bool selected_ = false, selecting_ = false, pressed_ = false;
  std::optional<orvia::ItemPosition> position_;
  // The look the row was last drawn with: a row given the same facts keeps its picture.
  std::optional<RuleRowLook> drawnLook_;
};

// A rule line with an enable switch; a tap on the row flips it too.
class RuleStatusItem : public orvia::DecorationListItem {
 public:
  RuleStatusItem(bool enabled, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  orvia::Switch* switchControl() const { return switch_; }

 private:
  orvia::Switch* switch_;
};

}  // namespace veldra
