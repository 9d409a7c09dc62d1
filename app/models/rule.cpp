/*
 * Converts rules between their comma-separated line and a struct of fields, writes them as JSON,
 * and checks their payloads. Rule::parse and Rule::rawValue must agree on three layouts: MATCH has
 * a target alone, actions with a comma payload take the last field as target, and the others have
 * payload, target and then options. payload() and target() hide that RULE_SET and SUB_RULE keep
 * these values in fields of their own, so the writing and checking code goes through them. The
 * checks return error codes or flags, which rulePayloadIssueText turns into text.
 */
#include "models/rule.h"

#include "base/ids.h"
#include "base/order_keys.h"
#include "base/text_form.h"
#include "l10n/app_localizations.h"

namespace veldra {

namespace {

// Makes an empty field a missing value, so "DOMAIN,,DIRECT" has no content rather than an empty
// one.
std::optional<QString> nonEmpty(const QString& s) {
  if (s.isEmpty()) return std::nullopt;
  return s;
}

// Payloads read as lists of numbers and ranges, where "," and "/" separate alike.
bool hasRangePayload(RuleAction a) {
  // rawValue uses this to turn commas into slashes and payloadCommaRefused to allow commas, so an
  // action added here changes both.
  switch (a) {
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
    case RuleAction::UID:
    case RuleAction::DSCP:
      return true;
    default:
      return false;
  }
}

}  // namespace

Rule Rule::init() {
  Rule r;
  r.id = -1;
  r.ruleTarget = QStringLiteral("DIRECT");
  return r;
}

// Does not report errors: an empty line or keyword gives a rule with target DIRECT, and an unknown
// keyword is read as DOMAIN. ruleLineReadsBack tells whether surplus fields would be lost.
Rule Rule::parse(const QString& text, std::optional<qint64> id) {
  QStringList fields = text.split(QLatin1Char(','));
  for (auto& f : fields) f = f.trimmed();
  Rule r;
  r.id = id ? *id : snowflake().id();
  const QString head = fields.isEmpty() ? QString() : fields.front().toUpper();
  if (head.isEmpty()) {
    r.ruleTarget = QStringLiteral("DIRECT");
    return r;
  }
  r.ruleAction = ruleActionFromKeyword(head).value_or(RuleAction::DOMAIN);
  const QStringList rest = fields.mid(1);

  std::optional<QString> payload;
  std::optional<QString> target;
  QStringList options;
  if (r.ruleAction == RuleAction::MATCH) {
    if (!rest.isEmpty()) target = nonEmpty(rest.front());
  } else if (hasCommaPayload(r.ruleAction)) {
    // The payload was split at its own commas, so all fields but the last are joined again: "(x",
    // "y)", "T" give payload "(x,y)" and target "T". Spaces around those commas are gone by then,
    // as each field was trimmed. A single field is the target.
    if (!rest.isEmpty()) target = nonEmpty(rest.back());
    if (rest.size() >= 2) payload = nonEmpty(rest.mid(0, rest.size() - 1).join(QLatin1Char(',')));
  } else {
    if (!rest.isEmpty()) payload = nonEmpty(rest[0]);
    if (rest.size() > 1) target = nonEmpty(rest[1]);
    // Filled in this branch alone, so rules of the other two layouts get both flags as false.
    // Options are matched by exact case, and unknown ones are dropped.
    options = rest.mid(2);
  }
  if (r.ruleAction == RuleAction::RULE_SET) {
    r.ruleProvider = payload;
  } else {
    r.content = payload;
  }
  if (r.ruleAction == RuleAction::SUB_RULE) {
    r.subRule = target;
  } else {
    r.ruleTarget = target;
  }
  r.src = options.contains(QStringLiteral("src"));
  r.noResolve = options.contains(QStringLiteral("no-resolve"));
  return r;
}

std::optional<QString> Rule::payload() const {
  if (ruleAction == RuleAction::MATCH) return std::nullopt;
  if (ruleAction == RuleAction::RULE_SET) return ruleProvider;
  return content;
}

std::optional<QString> Rule::target() const {
  return ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget;
}

// Fields keep their places: a missing payload before a target, or a missing target before
// the options, is written as an empty field, so parsing the line gives the same rule back.
QString Rule::rawValue() const {
  // A copy, so the change of separators below does not reach the rule itself: "80,443" is written
  // "80/443" while the stored content keeps its comma.
  auto p = payload();
  const auto t = target();
  // A comma would end the payload field; the range reader takes "/" for it.
  if (p && hasRangePayload(ruleAction)) p->replace(QLatin1Char(','), QLatin1Char('/'));
  const bool hasPayload = p && !p->isEmpty();
  const bool hasTarget = t && !t->isEmpty();
  // A flag set on an action that takes no parameters is left out of the line.
  const bool flagSrc = hasParams(ruleAction) && src;
  const bool flagNoResolve = hasParams(ruleAction) && noResolve;
  const bool hasFlags = flagSrc || flagNoResolve;
  // Written in place: a setup writes every rule of a profile (100,000 and more) this way.
  const std::string_view keyword = ruleActionKeyword(ruleAction);
  QString line;
  // The spare 20 cover up to four commas and both options: 4 + 3 for "src" + 10 for "no-resolve"
  // is 17.
  line.reserve(qsizetype(keyword.size()) + (hasPayload ? p->size() : 0) + (hasTarget ? t->size() : 0) + 20);
  line += QLatin1StringView(keyword.data(), qsizetype(keyword.size()));
  auto field = [&line](QStringView text) {
    line += QLatin1Char(',');
    line += text;
  };
  if (ruleAction == RuleAction::MATCH) {
    if (hasTarget) field(*t);
  } else if (hasCommaPayload(ruleAction)) {
    // The target is the last field: a payload without one ends with an empty field.
    if (hasPayload) field(*p);
    // Without the closing empty field, parse would take the end of the payload for the target:
    // "(x,y)" must be written as "(x,y)," to come back whole.
    if (hasTarget) {
      field(*t);
    } else if (hasPayload) {
      field({});
    }
  } else {
    // A later field forces the earlier ones: a target alone gives "DOMAIN,,T", and no-resolve
    // without a target gives two commas before the option.
    if (hasPayload || hasTarget || hasFlags) field(hasPayload ? QStringView(*p) : QStringView());
    if (hasTarget || hasFlags) field(hasTarget ? QStringView(*t) : QStringView());
    if (flagSrc) field(u"src");
    if (flagNoResolve) field(u"no-resolve");
  }
  return line;
}

// Returns the bounds as one flat list, so "80/443-445" gives 80, 443, 445. None stands for "*",
// more than 28 items, a malformed number or no number at all; payloadError reports each of these
// as numberRange.
std::optional<QList<qint64>> parseRuleRanges(const QString& text) {
  if (text == QStringLiteral("*")) return std::nullopt;
  QString normalized = text;
  normalized.replace(QLatin1Char(','), QLatin1Char('/'));
  const QStringList items = normalized.split(QLatin1Char('/'));
  // Counted before empty items are skipped, so repeated separators use up the limit too.
  if (items.size() > 28) return std::nullopt;
  QList<qint64> numbers;
  for (const auto& raw : items) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    const QStringList pieces = item.split(QLatin1Char('-'));
    // Refuses "1-2-3". A negative number fails further down: "-5" splits into an empty piece and
    // "5", and the empty piece is not a number.
    if (pieces.size() > 2) return std::nullopt;
    for (QString piece : pieces) {
      piece.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char(' '));
      // Drops one sign only; in "++5" the second remains and is refused below.
      if (piece.startsWith(QLatin1Char('+'))) piece = piece.mid(1);
      bool ok = false;
      qint64 value = 0;
      if (piece.startsWith(QStringLiteral("0x")) || piece.startsWith(QStringLiteral("0X"))) {
        const QString hex = piece.mid(2);
        // Digits only: toLongLong would take a second sign.
        if (!hex.isEmpty() && !hex.startsWith(QLatin1Char('+')) && !hex.startsWith(QLatin1Char('-')))
          value = hex.toLongLong(&ok, 16);
      } else if (!piece.isEmpty() && !piece.startsWith(QLatin1Char('+')) && !piece.startsWith(QLatin1Char('-'))) {
        value = piece.toLongLong(&ok, 10);
      }
      // `ok` is still false for an empty piece, and toLongLong clears it on overflow, so both
      // refuse the whole text.
      if (!ok || value < 0) return std::nullopt;
      numbers << value;
    }
  }
  if (numbers.isEmpty()) return std::nullopt;
  return numbers;
}

std::optional<RulePayloadError> Rule::payloadError() const {
  const auto p = payload();
  if (!p) return std::nullopt;
  const QString text = p->trimmed();
  // A missing or blank payload is not an error here; only text that is present is checked.
  if (text.isEmpty()) return std::nullopt;
  switch (ruleAction) {
    case RuleAction::DST_PORT:
    case RuleAction::SRC_PORT:
    case RuleAction::IN_PORT:
    case RuleAction::UID:
      if (!parseRuleRanges(text)) return RulePayloadError::numberRange;
      return std::nullopt;
    case RuleAction::NETWORK: {
      const QString lower = text.toLower();
      if (lower != QStringLiteral("tcp") && lower != QStringLiteral("udp")) return RulePayloadError::network;
      return std::nullopt;
    }
    case RuleAction::DSCP: {
      const auto numbers = parseRuleRanges(text);
      if (!numbers) return RulePayloadError::numberRange;
      for (const auto n : *numbers) {
        // Each bound is tested by itself, so "0-64" fails on its upper bound.
        if (n > 63) return RulePayloadError::dscpRange;
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Such a comma would shift the fields when the line is read again: payload "a,b" with target "T"
// would come back as payload "a" and target "b".
bool Rule::payloadCommaRefused() const {
  if (hasCommaPayload(ruleAction) || hasRangePayload(ruleAction)) return false;
  const auto p = payload();
  return p && p->contains(QLatin1Char(','));
}

QStringList Rule::searchFields() const { return {wireNameQ(ruleAction), rawValue()}; }

Rule Rule::autoOrder(const std::optional<QString>& firstKey) const {
  if (order && !order->isEmpty()) return *this;
  Rule r = *this;
  // Asks for a key with no lower bound and `firstKey` as the upper one, to place the rule ahead of
  // the current first. A rule that already has a key is returned unchanged above.
  r.order = indexing().generateKeyBetween(std::nullopt, firstKey);
  return r;
}

Json Rule::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["ruleAction"] = toJsonValue(ruleAction);
  j["content"] = toJsonValue(content);
  j["ruleTarget"] = toJsonValue(ruleTarget);
  j["ruleProvider"] = toJsonValue(ruleProvider);
  j["subRule"] = toJsonValue(subRule);
  j["noResolve"] = noResolve;
  j["src"] = src;
  j["order"] = toJsonValue(order);
  return j;
}

QString Rule::toString() const {
  return TextForm("Rule")
      .field("id", id)
      .field("profileId", profileId)
      .field("ruleAction", ruleAction)
      .field("content", content)
      .field("ruleTarget", ruleTarget)
      .field("ruleProvider", ruleProvider)
      .field("subRule", subRule)
      .field("noResolve", noResolve)
      .field("src", src)
      .field("order", order)
      .str();
}

QString rulePayloadErrorText(RulePayloadError error, const AppLocalizations& l10n) {
  switch (error) {
    case RulePayloadError::network: return l10n.invalidNetworkContent();
    case RulePayloadError::numberRange: return l10n.invalidRangeContent();
    case RulePayloadError::dscpRange: return l10n.invalidDscpContent();
  }
  return {};
}

QString ruleCommaText() {
  return AppLocalizations().contentCannotContainComma();
}

std::optional<QString> rulePayloadIssueText(const Rule& rule, const AppLocalizations& l10n) {
  // The comma check comes first, so its text wins when a payload fails both checks.
  if (rule.payloadCommaRefused()) return ruleCommaText();
  if (const auto error = rule.payloadError()) return rulePayloadErrorText(*error, l10n);
  return std::nullopt;
}

// True when parse would lose no surplus field. "MATCH,a,b" fails because b would be dropped, and
// "DOMAIN,a,T,foo" because foo is no known option; empty options pass. Lines with an unknown
// keyword or a comma payload are accepted without a look at their fields.
bool ruleLineReadsBack(const QString& line) {
  QStringList fields = line.split(QLatin1Char(','));
  for (auto& f : fields) f = f.trimmed();
  const auto action = ruleActionFromKeyword(fields.front().toUpper());
  if (!action || hasCommaPayload(*action)) return true;
  const QStringList rest = fields.mid(1);
  if (*action == RuleAction::MATCH) return rest.size() <= 1;
  for (const QString& option : rest.mid(2)) {
    if (!option.isEmpty() && option != QStringLiteral("src") && option != QStringLiteral("no-resolve")) return false;
  }
  return true;
}

// Walks from the end and passes over MATCH lines without a target, so an earlier one that has a
// target can still be found. The fixed id spares drawing a new one for each line.
std::optional<QString> lastMatchTarget(const QStringList& ruleLines) {
  for (auto it = ruleLines.crbegin(); it != ruleLines.crend(); ++it) {
    const Rule r = Rule::parse(*it, 0);
    if (r.ruleAction == RuleAction::MATCH && r.ruleTarget && !r.ruleTarget->isEmpty()) return r.ruleTarget;
  }
  return std::nullopt;
}

Rule::Rule() = default;
Rule::Rule(const Rule&) = default;
Rule::Rule(Rule&&) noexcept = default;
Rule& Rule::operator=(const Rule&) = default;
Rule& Rule::operator=(Rule&&) noexcept = default;
Rule::~Rule() = default;
// Compares every member, the id and order key included, so two rules with the same line but
// different ids are not equal.
bool Rule::operator==(const Rule&) const = default;

}  // namespace veldra
