/*
 * Judges a rule, turns it into display text and paints it as one row of a list. ruleValidity()
 * yields the tone and the invalid flag that RuleRowItem::set() stores with the texts; set() asks
 * for a repaint only when one of its facts changed, and paint() draws from what is stored.
 * Colours, fonts and the row height come from a RuleRowLook held by pointer, so the look must
 * outlive its rows. checkBoxRect() and tipRect() are hit areas that share their geometry with
 * paint(), so the numbers in both have to change together.
 */
#include "components/rule_item.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "base/enum_table.h"
#include "components/page_bits.h"
#include "components/rule_form.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme_data.h"

namespace veldra {

// The validator's message outranks everything: DIRECT with a message is an error. Without one, the
// built-in targets are accepted by name in any case, even when there is no validator, so
// "reject-drop" gives warning and counts as valid. The rest (sub-rules, other policy names, MATCH
// where it is not allowed) depends on the validator: with none the rule is invalid and has no
// message, with one that returned nothing it is valid and tertiary.
RuleValidity ruleValidity(const Rule& rule, bool allowMatch, const RuleValidator& validator) {
  std::optional<QString> message;
  if (validator) message = validator(rule);
  // A sub-rule keeps its name in subRule, so its ruleTarget must not be compared with the built-in
  // policies.
  if (!message && rule.ruleAction != RuleAction::SUB_RULE) {
    const QString target = rule.ruleTarget.value_or(QString()).toUpper();
    if (target == QLatin1String("DIRECT") || target == QLatin1String("COMPATIBLE")) return {RuleTone::success, false, std::nullopt};
    if (target == QLatin1String("REJECT") || target == QLatin1String("REJECT-DROP")) return {RuleTone::warning, false, std::nullopt};
    if (target == QLatin1String("PASS") || target == QLatin1String("PASS-RULE") || target == QLatin1String("GLOBAL") ||
        (allowMatch && target == QLatin1String("MATCH"))) {
      return {RuleTone::tertiary, false, std::nullopt};
    }
  }
  const bool invalid = !validator || message.has_value();
  return {invalid ? RuleTone::error : RuleTone::tertiary, invalid, message};
}

QString ruleTipMessage(const Rule& rule, const RuleValidity& validity) {
  // An invalid rule has no message when there was no validator; the text is then built from the
  // name that could not be confirmed, or from an empty string if the rule has none.
  if (validity.message) return *validity.message;
  const AppLocalizations t;
  if (rule.ruleAction == RuleAction::SUB_RULE) return t.invalidSubRule(rule.subRule.value_or(QString()));
  return t.invalidPolicy(rule.ruleTarget.value_or(QString()));
}

std::optional<QString> ruleTargetText(const Rule& rule, bool allowMatch) {
  const auto target = rule.target();
  // An empty target counts as none: paint() then draws no text on the right and the label gets
  // that room.
  if (!target || target->isEmpty()) return std::nullopt;
  if (rule.ruleAction == RuleAction::SUB_RULE) return target;
  return ruleTargetLabel(*target, allowMatch);
}

// With line heights of 22 and 20 this is 22 + 20 + 14 = 56, the default height in RuleRowLook; the
// 14 leaves 7 above and 7 below the two lines.
double ruleItemHeight(const orvia::ThemeContext& context) {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(context);
  return orvia::laidOutTextStyle(context, orvia::themeTextStyle(*theme, orvia::AppTextStyle::body)).lineHeight() +
         orvia::laidOutTextStyle(context, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline)).lineHeight() + 14;
}

// The device pixel ratio is not read from the context here: it stays at its default of 2 unless
// the caller sets it.
RuleRowLook RuleRowLook::of(const orvia::ThemeContext& context) {
  const orvia::ThemeData& theme = *orvia::Theme::of(context);
  const auto& s = theme.colorScheme();
  RuleRowLook look;
  look.card = orvia::colorOf(orvia::SurfaceLevel::card, s).toQColor();
  look.cardPressed = orvia::colorOf(orvia::SurfaceLevel::block, s).toQColor();
  look.cardError = s.errorContainer.toQColor();
  look.cardError.setAlphaF(0.55);
  look.onSurface = s.onSurface.toQColor();
  look.divider = s.outlineVariant.toQColor();
  look.checkInk = s.onSurfaceVariant.toQColor();
  look.accent = s.primary.toQColor();
  look.onAccent = s.onPrimary.toQColor();
  // Success and warning are fixed colours and stay the same in every colour scheme; the other
  // tones follow the theme.
  look.success = QColor(0x34, 0xC7, 0x59);
  look.warning = QColor(0xFF, 0x95, 0x00);
  look.tertiary = s.tertiary.toQColor();
  look.error = s.error.toQColor();
  look.focusRing = orvia::focusRingSide(s).color.toQColor();
  const auto body = toJetBrainsMono(orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::body)));
  const auto subtitle = toJetBrainsMono(orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::subheadline)));
  look.typeFont = body.toFont();
  look.payloadFont = subtitle.toFont();
  look.targetFont = subtitle.toFont();
  look.typeLine = body.lineHeight();
  look.payloadLine = subtitle.lineHeight();
  look.targetLine = subtitle.lineHeight();
  look.height = ruleItemHeight(context);
  return look;
}

void RuleRowItem::set(const Rule& rule, RuleValidity validity, bool selected, bool selecting, bool allowMatch,
                      std::optional<orvia::ItemPosition> position) {
  // allowMatch is not stored. It matters only through this text, so comparing the text below also
  // covers a change of allowMatch.
  std::optional<QString> target = ruleTargetText(rule, allowMatch);
  // A list that changes gives its rows their facts again; the rows whose facts stay keep their
  // picture, so a change of one rule redraws only the rows it touched.
  if (drawnLook_ && *drawnLook_ == *look_ && rule_ == rule && validity_ == validity && targetText_ == target &&
      selected_ == selected && selecting_ == selecting && position_ == position)
    return;
  rule_ = rule;
  validity_ = std::move(validity);
  typeText_ = wireNameQ(rule.ruleAction);
  payloadText_ = rule.payload().value_or(QString());
  targetText_ = std::move(target);
  selected_ = selected;
  selecting_ = selecting;
  position_ = position;
  // Kept as a copy because the look behind the pointer can be refilled in place; only a comparison
  // by value then shows that the picture is out of date.
  drawnLook_ = *look_;
  markNeedsPaint();
}

double RuleRowItem::layout(double) { return look_->height; }

// A 48 square, 8 from the right edge and centred vertically: in a row of 400 by 56 it starts at x
// 344, y 4.
QRectF RuleRowItem::checkBoxRect(QSizeF size) const { return QRectF(size.width() - 8 - 48, (size.height() - 48) / 2, 48, 48); }

// A 28 square around the info mark, or none for a valid rule. In a 400 wide row with a target 60
// wide it spans x 252 to 280, and paint() puts the 16 wide mark at 258 to 274, the same centre.
std::optional<QRectF> RuleRowItem::tipRect(QSizeF size) const {
  if (!validity_.invalid) return std::nullopt;
  const double right = checkBoxRect(size).left();
  const QFontMetricsF metrics(look_->targetFont);
  const double targetWidth = targetText_ ? std::min(metrics.horizontalAdvance(*targetText_), size.width() * 0.5) : 0;
  return QRectF(right - targetWidth - 4 - 28, (size.height() - 28) / 2, 28, 28);
}

void RuleRowItem::paint(QPainter& p, const QRectF& rect) const {
  const RuleRowLook& look = *look_;
  p.save();
  p.translate(rect.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, rect.width(), rect.height());
  // Invalid wins over pressed and selected, so a selected invalid row keeps its error card and
  // shows the selection only in the check box.
  const QColor card = validity_.invalid ? look.cardError : (pressed_ || selected_) ? look.cardPressed : look.card;
  // A dragged row has left its neighbours, so it takes the corners of an item that is both first
  // and last.
  const orvia::ListItemRadius corners =
      orvia::listItemRadiusOf(dragged() ? std::optional(orvia::ItemPosition::startAndEnd) : position_);
  p.fillPath(orvia::roundedItemPath(box, corners), card);
  if (keyboardFocused()) orvia::paintRowFocusRing(p, box, corners, look.focusRing);

  // The check box at the end.
  const QRectF check = checkBoxRect(box.size()).adjusted(14, 14, -14, -14);
  if (selected_) {
    p.fillPath(orvia::AppShape::all(6).toPath(check), look.accent);
    QPen pen(look.onAccent, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({check.topLeft() + QPointF(5, 10), check.topLeft() + QPointF(8.5, 13.5), check.topLeft() + QPointF(15, 6.5)}));
  } else {
    // The outline is inset by 1 so that the pen of width 2 stays inside the 20 square that the
    // filled box covers.
    p.setPen(QPen(look.checkInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(orvia::AppShape::all(6).toPath(check.adjusted(1, 1, -1, -1)));
  }

  const double left = 16;
  const double end = checkBoxRect(box.size()).left();
  const double width = end - left;
  const QFontMetricsF typeMetrics(look.typeFont);
  const double typeWidth = typeMetrics.horizontalAdvance(typeText_);
  // The most the right side may take: what the type leaves over, but between 30% and 50% of the
  // width. In a 400 wide row the width is 344 - 16 = 328; a type 120 wide would leave 192, cut to
  // 164, and one 250 wide leaves 62, raised to 98.4.
  const double rightMax = std::clamp(width - 16 - typeWidth, 0.3 * width, 0.5 * width);
  const QColor tone = validity_.tone == RuleTone::success   ? look.success
                      : validity_.tone == RuleTone::warning ? look.warning
                      : validity_.tone == RuleTone::error   ? look.error
                                                            : look.tertiary;
  // The target (and the tip mark before it) on the right.
  double rightUsed = 0;
  if (targetText_) {
    const QFontMetricsF metrics(look.targetFont);
    const double room = std::max(0.0, rightMax - (validity_.invalid ? 28 : 0));
    const QString shown = metrics.elidedText(*targetText_, Qt::ElideRight, room);
    const double w = metrics.horizontalAdvance(shown);
    p.setFont(look.targetFont);
    p.setPen(tone);
    // The extra unit of width keeps rounding from clipping the last character.
    p.drawText(QRectF(end - w, 0, w + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    rightUsed = w;
  }
  if (validity_.invalid) {
    p.save();
    p.translate(end - rightUsed - 4 - 22, (box.height() - 16) / 2);
    orvia::paintGlyph(p, QSizeF(16, 16), *orvia::Glyphs::info(), 0, look.error);
    p.restore();
    rightUsed += 28;
  }
  // The type and the payload on the left.
  const double labelWidth = std::max(0.0, width - rightUsed - 16);
  // The lines are centred as a block: in a height of 56, 22 + 20 starts at y 7, while a type
  // without payload starts at 17.
  const double total = look.typeLine + (payloadText_.isEmpty() ? 0 : look.payloadLine);
  double y = (box.height() - total) / 2;
  p.setFont(look.typeFont);
  p.setPen(look.onSurface);
  p.drawText(QRectF(left, y, labelWidth, look.typeLine), Qt::AlignVCenter | Qt::AlignLeft,
             typeMetrics.elidedText(typeText_, Qt::ElideRight, labelWidth));
  y += look.typeLine;
  if (!payloadText_.isEmpty()) {
    QColor faint = look.onSurface;
    faint.setAlphaF(0.6);
    p.setFont(look.payloadFont);
    p.setPen(faint);
    p.drawText(QRectF(left, y, labelWidth, look.payloadLine), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(look.payloadFont).elidedText(payloadText_, Qt::ElideRight, labelWidth));
  }
  if (orvia::separatorShown(orvia::itemDrawsSeparator(position_, dragged()), pressed_ || keyboardFocused() || validity_.invalid, false)) {
    // Without antialiasing the thin line keeps hard edges instead of blurring over two pixel rows.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(orvia::separatorRect(box.size(), left, look.devicePixelRatio, 0, false), look.divider);
  }
  p.restore();
}

RuleStatusItem::RuleStatusItem(bool enabled, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent)
    : orvia::DecorationListItem(new orvia::TooltipLabel(rule.rawValue(), std::nullopt, 2),
                                orvia::DecorationListItemConfig{.onTap = [enabled, onChanged] {
                                  // The value is captured at construction: a row built as enabled
                                  // reports false on each tap until it is replaced.
                                  if (onChanged) onChanged(!enabled);
                                }},
                                parent) {
  switch_ = new orvia::Switch(orvia::SwitchConfig{.value = enabled, .onChanged = onChanged});
  row()->setTrailing(switch_);
}

}  // namespace veldra
