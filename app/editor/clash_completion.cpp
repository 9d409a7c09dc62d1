/*
 * Turns the text left of the caret into ranked suggestions. call splits off the indent and list
 * dash, resolve walks the schema along the enclosing keys, and the kind of node found there leads
 * to key, value or rule completion. Where the schema has no answer, words falls back to the word
 * list in the request. Names defined in the document come from one index that namesOf keeps
 * between requests, shifting it after an edit that leaves the names alone and rebuilding it from
 * all lines otherwise.
 */
#include "editor/clash_completion.h"

#include <QRegularExpression>
#include <QSet>

#include "editor/yaml_text.h"
#include "enum/rule_target.h"

namespace veldra {

using namespace yaml_text;

namespace {

// The sample travels only as the suggestion's hint; the snippet inserts the type and never the
// sample.
struct RuleType {
  const char* type;
  const char* sample;
};
// Rule types in the order they are offered, each with a sample payload.
constexpr RuleType kRuleTypes[] = {
    {"DOMAIN", "example.com"},
    {"DOMAIN-SUFFIX", "example.com"},
    {"DOMAIN-KEYWORD", "example"},
    {"DOMAIN-WILDCARD", "*.example.com"},
    {"DOMAIN-REGEX", "^(.+\\.)?example\\.com$"},
    {"GEOSITE", "cn"},
    {"IP-CIDR", "192.168.0.0/16"},
    {"IP-CIDR6", "fc00::/7"},
    {"IP-SUFFIX", "8.8.8.8/24"},
    {"IP-ASN", "13335"},
    {"GEOIP", "CN"},
    {"SRC-GEOIP", "CN"},
    {"SRC-IP-ASN", "13335"},
    {"SRC-IP-CIDR", "192.168.1.0/24"},
    {"SRC-IP-SUFFIX", "192.168.1.1/24"},
    {"DST-PORT", "443"},
    {"SRC-PORT", "7777"},
    {"IN-PORT", "7890"},
    {"IN-TYPE", "SOCKS/HTTP"},
    {"IN-USER", "user"},
    {"IN-NAME", "listener"},
    {"REMATCH-NAME", "rematch"},
    {"PROCESS-NAME", "curl"},
    {"PROCESS-NAME-REGEX", ".*telegram.*"},
    {"PROCESS-NAME-WILDCARD", "*telegram*"},
    {"PROCESS-PATH", "/usr/bin/curl"},
    {"PROCESS-PATH-REGEX", ".*bin/curl"},
    {"PROCESS-PATH-WILDCARD", "/usr/bin/*"},
    {"UID", "1001"},
    {"NETWORK", "udp"},
    {"DSCP", "4"},
    {"RULE-SET", "provider"},
    {"SUB-RULE", "(NETWORK,tcp)"},
    {"AND", "((DOMAIN,…),(NETWORK,udp))"},
    {"OR", "((DOMAIN,…),(NETWORK,udp))"},
    {"NOT", "((DOMAIN,…))"},
    {"MATCH", ""},
};

// The lookup is exact, so the type must come in upper case. A type without a list here gets the
// one shared empty list, which keeps the returned reference valid.
const QStringList& payloadValues(const QString& type) {
  static const QHash<QString, QStringList> table{
      {QStringLiteral("GEOSITE"),
       {"cn", "geolocation-!cn", "geolocation-cn", "private", "category-ads-all", "gfw", "google", "youtube", "github",
        "microsoft", "apple", "openai", "anthropic", "telegram", "twitter", "facebook", "netflix", "spotify", "steam",
        "tiktok", "bilibili"}},
      {QStringLiteral("GEOIP"), {"CN", "private", "LAN", "telegram", "google", "netflix", "facebook", "twitter", "cloudflare"}},
      {QStringLiteral("SRC-GEOIP"), {"CN", "private", "LAN"}},
      {QStringLiteral("NETWORK"), {"tcp", "udp"}},
      {QStringLiteral("IN-TYPE"),
       {"HTTP", "HTTPS", "SOCKS4", "SOCKS5", "REDIR", "TPROXY", "TUN", "INNER", "SOCKS", "SHADOWSOCKS", "SNELL", "VMESS",
        "VLESS", "TROJAN", "TUNNEL", "TUIC", "HYSTERIA2", "ANYTLS", "MIERU", "SUDOKU", "TRUSTTUNNEL", "SHADOWQUIC"}},
  };
  static const QStringList none;
  const auto it = table.constFind(type);
  return it == table.constEnd() ? none : *it;
}

// Types whose rule may end in no-resolve or src; ruleParts offers those two words for no other
// type.
const QSet<QString>& optionTypes() {
  static const QSet<QString> types{"IP-CIDR", "IP-CIDR6", "IP-SUFFIX", "IP-ASN", "GEOIP", "RULE-SET"};
  return types;
}

std::optional<QString> optionalText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Beyond word characters just '.' and '-' are let through. Empty text passes too, so keys checks
// for it on its own.
bool isKeyBeingTyped(const QString& typed) {
  for (QChar c : typed) {
    if (!isWordChar(c) && c != u'.' && c != u'-') return false;
  }
  return true;
}

bool isSpacesOnly(QStringView text) {
  for (QChar c : text) {
    if (c != u' ') return false;
  }
  return true;
}

// A list item line in the sense of the names pre-check: "-" followed by a space or the end.
bool isDashLine(QStringView rest) { return rest.startsWith(u'-') && (rest.size() == 1 || rest[1] == u' '); }

enum class Section { other, proxies, groups, proxyProviders, ruleProviders, subRules };

Section sectionOf(const QString& key) {
  if (key == u"proxies") return Section::proxies;
  if (key == u"proxy-groups") return Section::groups;
  if (key == u"proxy-providers") return Section::proxyProviders;
  if (key == u"rule-providers") return Section::ruleProviders;
  if (key == u"sub-rules") return Section::subRules;
  return Section::other;
}

}  // namespace

// Walks down from the root, one step per enclosing key or list item. Returns null once a step does
// not suit the node's kind, such as a list step on a map, or nothing lies below it; an empty path
// gives the root.
const YamlSchema* ClashCompletionSource::resolve(const std::vector<YamlStep>& path) const {
  const YamlSchema* node = root_;
  for (const YamlStep& step : path) {
    if (const auto* key = std::get_if<YamlKeyStep>(&step)) {
      if (node->kind() != YamlKind::map) return nullptr;
      const YamlSchema* child = node->fieldsFor().value(key->key);
      // A key without a field of its own takes the map's item schema, which covers maps with
      // freely chosen keys.
      node = child ? child : node->item();
    } else {
      if (node->kind() != YamlKind::list) return nullptr;
      node = node->item();
    }
    if (!node) return nullptr;
  }
  return node;
}

std::optional<Completion> ClashCompletionSource::call(const CompletionRequest& request) {
  const QString before = request.textBeforeCaret();
  // A '#' opens a comment at the start of the line or after a space, so "a#b" still gets
  // suggestions.
  if (before.contains(u" #") || trimmedLeft(before).startsWith(u'#')) return std::nullopt;
  const int indent = leadingSpaces(before);
  int dashLength = 0;
  // For "  - na" this gives indent 2, dashLength 2 and typed "na", so the scope is looked up for
  // column 4. A dash with other text right behind it, as in "-foo", is no list marker.
  if (indent < before.size() && before[indent] == u'-' && (indent + 1 == before.size() || before[indent + 1] == u' ')) {
    dashLength = 1 + leadingSpaces(QStringView(before).mid(indent + 1));
  }
  const QString typed = before.mid(indent + dashLength);

  const YamlDocumentLines lines(request.lines);
  const auto scope = lines.mappingScope(request.caretLine, indent + dashLength, indent, dashLength > 0);
  const YamlSchema* node = scope ? resolve(scope->path) : nullptr;
  if (!node) return words(before, request);
  switch (node->kind()) {
    case YamlKind::scalar: return scalarItem(*node, typed, request);
    case YamlKind::list: return std::nullopt;
    case YamlKind::map: return keys(*node, *scope, typed, dashLength, request);
  }
  return std::nullopt;
}

// Completes a key or, once typed holds a colon, the value behind it. The sibling "type" picks the
// field set, so the keys offered depend on the type written in the same mapping.
std::optional<Completion> ClashCompletionSource::keys(const YamlSchema& map, const YamlMappingScope& scope,
                                                      const QString& typed, int dashLength,
                                                      const CompletionRequest& request) {
  const auto type = scope.siblings.constFind(QStringLiteral("type"));
  const YamlFields& fields =
      map.fieldsFor(type == scope.siblings.constEnd() ? std::nullopt : std::optional<QString>(*type));

  if (const auto colon = keyColon(typed, false, true)) {
    const QString key = unquoteYaml(QStringView(typed).left(*colon));
    const YamlSchema* child = fields.value(key);
    if (!child) child = map.item();
    if (!child) return words(request.textBeforeCaret(), request);
    return value(*child, valueAfter(typed, *colon).toString(), request);
  }
  // An empty query has to stop here: completionScore would accept every field for it, and this
  // path does not go through completeFrom.
  if (typed.isEmpty() || !isKeyBeingTyped(typed)) return std::nullopt;
  if (fields.isEmpty()) return words(request.textBeforeCaret(), request);

  // Snippets add a colon and perhaps a new line, which would split off text behind the caret, so
  // with text there the suggestion stays a bare key.
  const bool atLineEnd = QStringView(request.caretLineText).mid(request.caretColumn).trimmed().isEmpty();
  // After a dash the key sits dashLength columns right of the line's indent. The next line gets
  // those columns as spaces, or the nested block could end up level with the key: behind "- " a
  // list field continues with two spaces, a tab and "- ".
  const QString extra(dashLength, u' ');
  std::vector<Suggestion> suggestions;
  for (const auto& [key, child] : fields) {
    // Keys in a YAML mapping must be unique, so those already present are left out.
    if (scope.siblings.contains(key)) continue;
    Suggestion s{key, optionalText(child->hint()), std::nullopt};
    if (atLineEnd) {
      switch (child->kind()) {
        case YamlKind::scalar: s.snippet = escapeSnippet(key + QStringLiteral(": ")); break;
        case YamlKind::map: s.snippet = escapeSnippet(key + QStringLiteral(":\n") + extra + u'\t'); break;
        case YamlKind::list: s.snippet = escapeSnippet(key + QStringLiteral(":\n") + extra + QStringLiteral("\t- ")); break;
      }
    }
    suggestions.push_back(std::move(s));
  }
  return Completion{typed, rankSuggestions(typed, suggestions)};
}

// Completes a value on the key's own line. In a flow list only the part after the last '[' or ','
// counts: "[DIRECT, Pro" queries "Pro" against the list's item schema.
std::optional<Completion> ClashCompletionSource::value(const YamlSchema& schema, const QString& text,
                                                       const CompletionRequest& request) {
  if (text.startsWith(u'[')) {
    if (schema.kind() != YamlKind::list || !schema.item()) return std::nullopt;
    const qsizetype cut = std::max(text.lastIndexOf(u'['), text.lastIndexOf(u','));
    return scalar(*schema.item(), trimmedLeft(QStringView(text).mid(cut + 1)).toString(), request);
  }
  if (schema.kind() != YamlKind::scalar) return std::nullopt;
  // An opening quote is cut off, since completionScore would compare it with the label's first
  // letter.
  const bool quoted = text.startsWith(u'\'') || text.startsWith(u'"');
  return scalar(schema, quoted ? text.mid(1) : text, request);
}

// policy and outbound differ in the built-in targets that policyNames adds. Rule kinds that arrive
// here through value are treated like plain ones: the schema's own values if it has them, else the
// request's words.
std::optional<Completion> ClashCompletionSource::scalar(const YamlSchema& schema, const QString& query,
                                                        const CompletionRequest& request) {
  if (query.isEmpty()) return std::nullopt;
  switch (schema.scalar()) {
    case YamlScalar::policy: return completeFrom(query, policyNames(false, request));
    case YamlScalar::outbound: return completeFrom(query, policyNames(true, request));
    case YamlScalar::proxyProvider: return completeFrom(query, plainSuggestions(namesOf(request).proxyProviders));
    case YamlScalar::ruleProvider: return completeFrom(query, plainSuggestions(namesOf(request).ruleProviders));
    case YamlScalar::subRule: return completeFrom(query, plainSuggestions(namesOf(request).subRules));
    case YamlScalar::plain:
    case YamlScalar::rule:
    case YamlScalar::rulePayload: break;
  }
  return completeFrom(query, plainSuggestions(schema.values().isEmpty() ? request.words : schema.values()));
}

std::optional<Completion> ClashCompletionSource::scalarItem(const YamlSchema& schema, const QString& text,
                                                            const CompletionRequest& request) {
  switch (schema.scalar()) {
    case YamlScalar::rule: return ruleLine(text, true, request);
    case YamlScalar::rulePayload: return ruleLine(text, false, request);
    default: return scalar(schema, text, request);
  }
}

// Logic rules nest in brackets, so the innermost open one decides.
// "AND,((DOMAIN,a.com),(NETWORK,u" has three '(' and one ')', so "NETWORK,u" is completed as a
// nested rule without a target.
std::optional<Completion> ClashCompletionSource::ruleLine(const QString& text, bool target,
                                                          const CompletionRequest& request) {
  const QString type = text.section(u',', 0, 0).trimmed().toUpper();
  if (!text.contains(u'(')) return ruleParts(text, target, false, request);
  if (text.count(u'(') > text.count(u')')) {
    return ruleParts(text.mid(text.lastIndexOf(u'(') + 1), false, true, request);
  }
  // With all brackets closed, the one part still offered is the target after the last ')': ",Pro"
  // queries "Pro", and a second comma ends the offers.
  const QString rest = text.mid(text.lastIndexOf(u')') + 1);
  if (!target || !rest.startsWith(u',') || rest.count(u',') != 1) return std::nullopt;
  const QString query = trimmedLeft(QStringView(rest).mid(1)).toString();
  if (type == u"SUB-RULE") return completeFrom(query, plainSuggestions(namesOf(request).subRules));
  return completeFrom(query, policyNames(true, request));
}

// Chooses by the number of comma parts, counting the one being typed. "GEOIP,CN,DIRECT,no" has
// four and gets options; without a target these already come third, as in "GEOIP,CN,no". The
// target branch must stay ahead of the options branch, as both accept a third part.
std::optional<Completion> ClashCompletionSource::ruleParts(const QString& text, bool target, bool nested,
                                                           const CompletionRequest& request) {
  const QStringList parts = text.split(u',');
  const qsizetype n = parts.size();
  const QString query = trimmedLeft(parts.last()).toString();
  const QString type = parts.first().trimmed().toUpper();
  std::vector<Suggestion> suggestions;
  if (n == 1) {
    for (const RuleType& t : kRuleTypes) {
      const QString name = QString::fromLatin1(t.type);
      // MATCH takes a target and no payload, so it has no place inside brackets or in lists
      // without targets.
      if (name == u"MATCH" && (nested || !target)) continue;
      if (name == u"SUB-RULE" && !target) continue;
      const bool logic = name == u"AND" || name == u"OR" || name == u"NOT";
      // The $0 must stay unescaped, as it marks where the caret lands between the brackets. Other
      // types end in a comma, ready for the next part.
      suggestions.push_back(Suggestion{name, optionalText(QString::fromUtf8(t.sample)),
                                       logic ? name + QStringLiteral(",(($0))") : name + u','});
    }
  } else if (n == 2 && type != u"MATCH") {
    if (type == u"RULE-SET") {
      suggestions = plainSuggestions(namesOf(request).ruleProviders);
    } else {
      suggestions = plainSuggestions(payloadValues(type));
    }
  } else if ((n == 2 && type == u"MATCH" && target) || (n == 3 && target && !nested)) {
    suggestions = policyNames(true, request);
  } else if ((n == 3 || n == 4) && optionTypes().contains(type)) {
    suggestions = plainSuggestions({QStringLiteral("no-resolve"), QStringLiteral("src")});
  } else {
    return std::nullopt;
  }
  return completeFrom(query, suggestions);
}

// Groups come first, then proxies, then built-in targets; rankSuggestions keeps this order between
// equal scores. A group named like a built-in target replaces it, which keeps the group's type as
// the hint.
std::vector<Suggestion> ClashCompletionSource::policyNames(bool global, const CompletionRequest& request) {
  const NamesIndex& names = namesOf(request);
  std::vector<Suggestion> out;
  QSet<QString> groupNames;
  for (const auto& [name, type] : names.groups) {
    out.push_back(Suggestion{name, optionalText(type), std::nullopt});
    groupNames.insert(name);
  }
  for (const auto& [name, type] : names.proxies) out.push_back(Suggestion{name, optionalText(type), std::nullopt});
  for (const QString& target : global ? ruleTargetNames() : baseTargetNames()) {
    if (!groupNames.contains(target)) out.push_back(Suggestion{target, std::nullopt, std::nullopt});
  }
  return out;
}

// The query is the run of word characters and '-' that ends at the caret: "a: foo-b" gives
// "foo-b".
std::optional<Completion> ClashCompletionSource::words(const QString& before, const CompletionRequest& request) {
  qsizetype start = before.size();
  while (start > 0 && (isWordChar(before[start - 1]) || before[start - 1] == u'-')) --start;
  return completeFrom(before.mid(start), plainSuggestions(request.words));
}

// ---- names defined in the document --------------------------------------------------------

ClashCompletionSource::NamesIndex ClashCompletionSource::buildNames(const DocumentLines& lines) {
  // One pass over all lines. Indents are learned from a section's first item or entry, so deeper
  // lists, such as a group's members, are not taken for entries.
  NamesIndex names;
  Section section = Section::other;
  std::optional<int> itemIndent;   // of the section's first list item
  std::optional<int> entryIndent;  // of the section's first entry key
  struct Pending {
    int column = 0;
    QString name;
    QString type;
  };
  std::optional<Pending> pending;
  QSet<QString> seenGroups, seenProxies;
  // Stores the pending item in the list of the current section, so it must run before section
  // changes. Items without a name are dropped, and of two with the same name in a list the first
  // stays.
  auto finish = [&] {
    if (pending && !pending->name.isEmpty()) {
      auto& list = section == Section::groups ? names.groups : names.proxies;
      auto& seen = section == Section::groups ? seenGroups : seenProxies;
      if (!seen.contains(pending->name)) {
        seen.insert(pending->name);
        list.emplace_back(pending->name, pending->type);
      }
    }
    pending.reset();
  };
  auto setField = [&](const QString& key, const QString& value) {
    if (key == u"name") pending->name = value;
    else if (key == u"type") pending->type = value;
  };
  // Finds name and type in a one-line map such as {name: A, type: ss}. Quoted values may hold
  // commas and braces; bare ones end there.
  static const QRegularExpression flowPair(
      QStringLiteral(R"((?:^|[{,])\s*(name|type)\s*:\s*('[^']*'|"[^"]*"|[^,}]*))"),
      QRegularExpression::UseUnicodePropertiesOption);

  const int count = lines.lineCount();
  for (int i = 0; i < count; ++i) {
    const QString text = lines.line(i);
    if (isSpacesOnly(text)) continue;
    const int spaces = leadingSpaces(text);
    const QStringView rest = QStringView(text).mid(spaces);
    const bool dash = isDashLine(rest);
    // Limits parsing to lines that can matter: top-level ones, and inside a names section those
    // where an entry or its fields can stand. A leading quote passes, since the key itself may be
    // quoted.
    bool read = spaces == 0 && !dash;
    if (!read && (section == Section::proxies || section == Section::groups)) {
      read = dash || (pending && spaces == pending->column &&
                      (rest.startsWith(u"name") || rest.startsWith(u"type") || rest.startsWith(u'\'') ||
                       rest.startsWith(u'"')));
    } else if (!read && section != Section::other) {
      read = !dash && (!entryIndent || spaces == *entryIndent);
    }
    if (!read) continue;
    const auto line = YamlLine::parse(text);
    if (!line) continue;
    if (line->indent == 0 && !line->isItem) {
      finish();
      section = sectionOf(line->key.value_or(QString()));
      itemIndent.reset();
      entryIndent.reset();
      // Top-level keys without names are recorded too, because canFollow has to see where a names
      // section ends.
      names.sections.emplace_back(i, section != Section::other);
      continue;
    }
    switch (section) {
      case Section::proxies:
      case Section::groups:
        if (line->isItem) {
          if (!itemIndent) itemIndent = line->indent;
          // After "  - name: A" the item indent is 2 and the content column 4, so "    type: ss"
          // adds to this item, while a dash at indent 6 opens no new one.
          if (line->indent == *itemIndent) {
            finish();
            pending = Pending{line->contentColumn, {}, {}};
            if (line->content.startsWith(u'{')) {
              auto it = flowPair.globalMatch(line->content);
              while (it.hasNext()) {
                const auto m = it.next();
                setField(m.captured(1), unquoteYaml(m.capturedView(2)));
              }
              // A flow item is complete on its line; closing it now keeps later lines from
              // changing it.
              finish();
              continue;
            }
          }
        }
        if (pending && line->contentColumn == pending->column && line->key) setField(*line->key, *line->value);
        break;
      case Section::proxyProviders:
      case Section::ruleProviders:
      case Section::subRules:
        if (!line->isItem && line->key) {
          // The first key fixes the entry indent; deeper keys are settings of an entry and are
          // passed over.
          if (!entryIndent) entryIndent = line->indent;
          if (line->indent != *entryIndent) break;
          auto& list = section == Section::proxyProviders ? names.proxyProviders
                       : section == Section::ruleProviders ? names.ruleProviders
                                                           : names.subRules;
          list.push_back(*line->key);
        }
        break;
      case Section::other: break;
    }
  }
  // No further item or section follows to close the last entry.
  finish();
  return names;
}

// Tells whether the index survives an edit with nothing but moved section lines. It does not if
// the edit touches a recorded top-level line, lies in a section with names, or leaves a top-level
// line in the edited range.
bool ClashCompletionSource::canFollow(const NamesIndex& names, const LineEdit& edit, const DocumentLines& lines) {
  const int f = edit.firstLine;
  if (f + edit.newLines >= lines.lineCount()) return false;
  bool inNames = false;
  // Sections are in ascending order, so the last one starting before the edit is the one around
  // it.
  for (const auto& [start, holdsNames] : names.sections) {
    if (start >= f && start <= f + edit.oldLines) return false;
    if (start < f) inNames = holdsNames;
  }
  if (inNames) return false;
  for (int i = f; i <= f + edit.newLines; ++i) {
    const QString text = lines.line(i);
    if (text.isEmpty() || text[0] == u' ' || text.startsWith(u"- ")) continue;
    if (YamlLine::parse(text)) return false;
  }
  return true;
}

// Tries the cheapest way first: same revision, shifted index, full rebuild. The reference points
// into the cache, whose content a later rebuild replaces, so use it within the current request.
const ClashCompletionSource::NamesIndex& ClashCompletionSource::namesOf(const CompletionRequest& request) {
  if (names_ && namesRevision_ == request.revision) return *names_;
  if (names_ && request.editsSince) {
    const auto edit = request.editsSince(namesRevision_);
    if (edit && canFollow(*names_, *edit, request.lines)) {
      const int shift = edit->newLines - edit->oldLines;
      for (auto& section : names_->sections) {
        if (section.first > edit->firstLine + edit->oldLines) section.first += shift;
      }
      // Has to advance with the shift, or the next call would ask for the same edit again and
      // shift twice.
      namesRevision_ = request.revision;
      return *names_;
    }
  }
  names_ = buildNames(request.lines);
  namesRevision_ = request.revision;
  ++namesBuilds_;
  return *names_;
}

}  // namespace veldra
