/*
 * Finds the names that rules, DNS and sniffer overrides and profile picks use for rule providers,
 * proxies and groups, and rewrites those names from a map of old to new. Readers and rewriters go
 * through the same regular expressions, range finders and field tables, so a change to one of
 * these moves both sides together. The readers of overrides skip fields whose override key is not
 * set. The rewriters leave their input alone and return a changed copy. Names inside DNS addresses
 * are percent-decoded before they are compared and encoded again when written back.
 */
#include "models/references.h"

#include <QRegularExpression>

#include "base/text_utils.h"

namespace veldra {

namespace {

// Group 2 is the name, groups 1 and 3 the text around it. The lazy match leaves trailing spaces to
// group 3, so "(RULE-SET, ads )" yields "ads" and a lookup by name succeeds.
const QRegularExpression& nestedRuleSet() {
  static const QRegularExpression re(QStringLiteral("(\\(\\s*RULE-SET\\s*,\\s*)([^,()]+?)(\\s*[,)])"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Anchored at the start of the line, where the name may also end with the text: both
// "RULE-SET,ads" and "RULE-SET, ads ,DIRECT" yield "ads".
const QRegularExpression& leadingRuleSet() {
  static const QRegularExpression re(QStringLiteral("^(\\s*RULE-SET\\s*,\\s*)([^,]+?)(\\s*(?:,|$))"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// One lookup without chaining: with a→b and b→c, "a" becomes "b" and not "c", so two names can
// also be swapped in one pass. A name missing from the map comes back as it is.
QString rename(const Renames& renames, const QString& name) { return renames.value(name, name); }

// Replaces group 2 of every match (or only the first) with its rename.
QString replaceGroup2(const QString& text, const QRegularExpression& re, const Renames& renames, bool all) {
  QString out;
  // End of the part already copied. Text between names is taken over verbatim: for
  // "RULE-SET,ads,DIRECT" with ads→block, "RULE-SET," is copied, "block" written and ",DIRECT"
  // appended after the loop. Without a match the whole text is that last part.
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart(2) - last);
    out += rename(renames, m.captured(2));
    last = m.capturedEnd(2);
    if (!all) break;
  }
  out += text.mid(last);
  return out;
}

// Half-open range of positions in the text it was found in; it is stale once that text changes.
struct Span {
  qsizetype start;
  qsizetype end;
};

// The names part after "rule-set:"; policy keys without a comma run to the end.
std::optional<Span> ruleSetRange(const QString& text, bool policyKey) {
  // Lowercased just for the prefix test; the positions returned count in the original text.
  if (!text.toLower().startsWith(QStringLiteral("rule-set:"))) return std::nullopt;
  // Length of "rule-set:".
  constexpr qsizetype start = 9;
  // Without a comma a policy key may have colons in its name: "rule-set:a:b" names "a:b". With
  // one, the list stops at the first colon, so "rule-set:a,b:c" names "a" and "b".
  if (policyKey && !text.mid(start).contains(QLatin1Char(','))) return Span{start, text.size()};
  const auto colon = text.indexOf(QLatin1Char(':'), start);
  return Span{start, colon < 0 ? text.size() : colon};
}

QStringList ruleSetsIn(const QString& text, bool policyKey) {
  const auto span = ruleSetRange(text, policyKey);
  if (!span) return {};
  // Names are not trimmed: "rule-set:a, b" gives "a" and " b", and the rewrite below looks up the
  // same untrimmed text.
  return text.mid(span->start, span->end - span->start).split(QLatin1Char(','));
}

QString renamedRuleSetsIn(const QString& text, bool policyKey, const Renames& renames) {
  const auto span = ruleSetRange(text, policyKey);
  if (!span) return text;
  QStringList names = text.mid(span->start, span->end - span->start).split(QLatin1Char(','));
  for (auto& n : names) n = rename(renames, n);
  // The prefix keeps its letter case and everything from the closing colon on is kept: with a→c,
  // "rule-set:a,b:x" becomes "rule-set:c,b:x".
  return text.left(span->start) + names.join(QLatin1Char(',')) + text.mid(span->end);
}

QString renamedRuleText(const QString& text, const Renames& renames) {
  // The leading form can occur once, at the start of the line; the nested form may occur many
  // times within a payload, hence the different flags.
  return replaceGroup2(replaceGroup2(text, leadingRuleSet(), renames, false), nestedRuleSet(), renames, true);
}

// The host of an address whose scheme names proxies by host.
std::optional<Span> proxyHostRange(const QString& base) {
  const auto sep = base.indexOf(QStringLiteral("://"));
  // Covers both a missing "://" (-1) and an empty scheme (0).
  if (sep <= 0) return std::nullopt;
  static const QStringList schemes{"ts", "tailscale", "et", "easytier"};
  if (!schemes.contains(base.left(sep).toLower())) return std::nullopt;
  const qsizetype start = sep + 3;
  qsizetype end = base.size();
  for (qsizetype i = start; i < base.size(); ++i) {
    if (base[i] == QLatin1Char('/') || base[i] == QLatin1Char('?')) {
      end = i;
      break;
    }
  }
  return Span{start, end};
}

// A name written into an address: every character the address syntax or its reader gives
// meaning to is percent-encoded, "%" first.
QString encodedName(const QString& name, bool host) {
  // One pass over the name, so the "%" of an escape just written is not escaped again. A name that
  // itself reads "a%20b" is written "a%2520b" and decodes back to "a%20b".
  QString out;
  for (const QChar c : name) {
    switch (c.unicode()) {
      case '%': out += QStringLiteral("%25"); break;
      case ' ': out += QStringLiteral("%20"); break;
      case ',': out += QStringLiteral("%2C"); break;
      case ';': out += QStringLiteral("%3B"); break;
      case '&': out += QStringLiteral("%26"); break;
      case '=': out += QStringLiteral("%3D"); break;
      case '#': out += QStringLiteral("%23"); break;
      // "/" and "?" would end the host in proxyHostRange, but have no such role in the fragment.
      case '/': out += host ? QStringLiteral("%2F") : QStringLiteral("/"); break;
      case '?': out += host ? QStringLiteral("%3F") : QStringLiteral("?"); break;
      default: out += c;
    }
  }
  return out;
}

QStringList policyServers(const QString& value) {
  static const QRegularExpression sep(QStringLiteral("[, ;]+"));
  const QStringList parts = value.split(sep, Qt::SkipEmptyParts);
  // With fewer than two parts the value is returned untouched, surrounding separators included,
  // and an empty value gives one empty entry. "a, b;c" gives three servers.
  if (parts.size() < 2) return {value};
  return parts;
}

QString renamedPolicyServers(const QString& value, const Renames& renames) {
  const QStringList servers = policyServers(value);
  QStringList renamed;
  bool changed = false;
  for (const auto& s : servers) {
    renamed << renamedDnsServer(s, renames);
    changed = changed || renamed.back() != s;
  }
  // Joined anew only when a name changed; otherwise the separators stay as they were typed. With a
  // change, "a;b" comes back with ", " between its servers.
  return changed ? renamed.join(QStringLiteral(", ")) : value;
}

// Keeps the order of first appearance, which a QSet would lose.
void addUnique(QStringList& set, const QString& name) {
  if (!set.contains(name)) set << name;
}

struct ServerList {
  DnsOverrideKey key;
  QStringList Dns::*field;
};
// Pairs each override key with the field it governs. overridesDnsProxies and renamedProxies both
// loop over this table, so a list added here is read and rewritten alike.
constexpr ServerList kServerLists[] = {
    {DnsOverrideKey::defaultNameserver, &Dns::defaultNameserver},
    {DnsOverrideKey::nameserver, &Dns::nameserver},
    {DnsOverrideKey::fallback, &Dns::fallback},
    {DnsOverrideKey::proxyServerNameserver, &Dns::proxyServerNameserver},
    {DnsOverrideKey::directNameserver, &Dns::directNameserver},
};
struct PolicyMap {
  DnsOverrideKey key;
  StringMap Dns::*field;
};
// Policies carry two kinds of names: the map keys may name rule providers, the values name DNS
// servers and through them proxies. Both the rule set and the proxy functions therefore walk this
// table.
constexpr PolicyMap kPolicies[] = {
    {DnsOverrideKey::nameserverPolicy, &Dns::nameserverPolicy},
    {DnsOverrideKey::proxyServerNameserverPolicy, &Dns::proxyServerNameserverPolicy},
};
struct SnifferList {
  SnifferOverrideKey key;
  QStringList Sniffer::*field;
};
constexpr SnifferList kSnifferMatchers[] = {
    {SnifferOverrideKey::forceDomain, &Sniffer::forceDomain},
    {SnifferOverrideKey::skipDomain, &Sniffer::skipDomain},
    {SnifferOverrideKey::skipSrcAddress, &Sniffer::skipSrcAddress},
    {SnifferOverrideKey::skipDstAddress, &Sniffer::skipDstAddress},
};

}  // namespace

// All or nothing: one malformed escape, as in "50%" or "a%2Gb%20", returns the whole text
// undecoded. Works on bytes because one character may span several escapes: "%C3%A9" is a single
// "é".
QString decodedOrSelf(const QString& text) {
  if (!text.contains(QLatin1Char('%'))) return text;
  const QByteArray utf8 = text.toUtf8();
  QByteArray bytes;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '%') {
      bytes += utf8[i];
      continue;
    }
    // The length test comes first, so the two digits are not read past the end.
    if (i + 2 >= utf8.size() || !isxdigit(static_cast<unsigned char>(utf8[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(utf8[i + 2])))
      return text;
    bytes += static_cast<char>(QByteArray(utf8.constData() + i + 1, 2).toInt(nullptr, 16));
    i += 2;
  }
  const QString decoded = QString::fromUtf8(bytes);
  // fromUtf8 puts a replacement character where bytes are invalid, so encoding again gives
  // different bytes. "%FF" is thus returned as typed.
  if (decoded.toUtf8() != bytes) return text;  // not valid UTF-8
  return decoded;
}

QStringList ruleSetsOf(const Rule& rule) {
  // A RULE_SET rule keeps its name in its own field; rules that nest others carry theirs inside
  // the content text. Repeated names are not merged here.
  if (rule.ruleAction == RuleAction::RULE_SET) return rule.ruleProvider ? QStringList{*rule.ruleProvider} : QStringList{};
  if (!nestsRules(rule.ruleAction)) return {};
  QStringList out;
  auto it = nestedRuleSet().globalMatch(rule.content.value_or(QString()));
  while (it.hasNext()) out << it.next().captured(2);
  return out;
}

Rule renamedRuleSets(const Rule& rule, const Renames& renames) {
  Rule r = rule;
  if (r.ruleAction == RuleAction::RULE_SET) {
    if (r.ruleProvider) r.ruleProvider = rename(renames, *r.ruleProvider);
  } else if (nestsRules(r.ruleAction) && r.content) {
    // Touches the names of RULE-SET items alone; the same word in another item, such as
    // "(DOMAIN,ads)", stays.
    r.content = replaceGroup2(*r.content, nestedRuleSet(), renames, true);
  }
  return r;
}

QStringList overridesRuleSets(const ProfileOverrides& o) {
  QStringList out;
  for (const auto& p : kPolicies) {
    if (!o.dnsOverrideKeys.contains(p.key)) continue;
    for (const auto& [key, value] : o.dns.*p.field) {
      for (const auto& n : ruleSetsIn(key, true)) addUnique(out, n);
    }
  }
  if (o.dnsOverrideKeys.contains(DnsOverrideKey::fakeIpFilter)) {
    // Entries are read as rule lines only when the mode is itself overridden to rule; otherwise
    // they are read as "rule-set:" patterns.
    const bool ruleMode = o.dnsOverrideKeys.contains(DnsOverrideKey::fakeIpFilterMode) &&
                          o.dns.fakeIpFilterMode == FakeIpFilterMode::rule;
    for (const auto& entry : o.dns.fakeIpFilter) {
      // The fixed id 0 keeps parse from drawing a new id for a rule that is thrown away at once.
      const QStringList names = ruleMode ? ruleSetsOf(Rule::parse(entry, 0)) : ruleSetsIn(entry, false);
      for (const auto& n : names) addUnique(out, n);
    }
  }
  for (const auto& s : kSnifferMatchers) {
    if (!o.snifferOverrideKeys.contains(s.key)) continue;
    for (const auto& entry : o.sniffer.*s.field) {
      for (const auto& n : ruleSetsIn(entry, false)) addUnique(out, n);
    }
  }
  return out;
}

QStringList dnsServerProxies(const QString& address) {
  const auto hash = address.indexOf(QLatin1Char('#'));
  const QString base = hash < 0 ? address : address.left(hash);
  QStringList out;
  if (const auto host = proxyHostRange(base)) {
    const QString name = decodedOrSelf(base.mid(host->start, host->end - host->start));
    if (!name.isEmpty()) out << name;
  }
  if (const auto policy = dnsServerPolicy(address); policy && !policy->isEmpty()) out << *policy;
  return out;
}

std::optional<QString> dnsServerPolicy(const QString& address) {
  const auto hash = address.indexOf(QLatin1Char('#'));
  if (hash < 0) return std::nullopt;
  // Split before decoding, as the rename does, so an encoded "&" or "=" stays in its name.
  const QStringList parts = address.mid(hash + 1).split(QLatin1Char('&'));
  // Searched from the back so the last part without "=" wins: "#a&b&x=1" gives "b". A bare
  // trailing "#" gives an empty name, not none, so callers must test for both.
  for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
    if (!it->contains(QLatin1Char('='))) return decodedOrSelf(*it);
  }
  return std::nullopt;
}

QString renamedDnsServer(const QString& address, const Renames& renames) {
  const auto hash = address.indexOf(QLatin1Char('#'));
  QString base = hash < 0 ? address : address.left(hash);
  if (const auto host = proxyHostRange(base)) {
    const QString name = decodedOrSelf(base.mid(host->start, host->end - host->start));
    if (renames.contains(name)) {
      base = base.left(host->start) + encodedName(renames.value(name), true) + base.mid(host->end);
    }
  }
  // Returning here keeps a "#" from being added to an address that had none.
  if (hash < 0) return base;
  QStringList parts = address.mid(hash + 1).split(QLatin1Char('&'));
  for (auto& part : parts) {
    // Parts with "=" are parameters, whose values are not proxy names for this purpose.
    if (part.contains(QLatin1Char('='))) continue;
    const QString name = decodedOrSelf(part);
    if (renames.contains(name)) part = encodedName(renames.value(name), false);
  }
  return base + QLatin1Char('#') + parts.join(QLatin1Char('&'));
}

QStringList overridesDnsProxies(const ProfileOverrides& o) {
  QStringList out;
  for (const auto& l : kServerLists) {
    if (!o.dnsOverrideKeys.contains(l.key)) continue;
    for (const auto& entry : o.dns.*l.field) {
      for (const auto& n : dnsServerProxies(entry)) addUnique(out, n);
    }
  }
  for (const auto& p : kPolicies) {
    if (!o.dnsOverrideKeys.contains(p.key)) continue;
    for (const auto& [key, value] : o.dns.*p.field) {
      // One policy value may list several servers, so it is split before each address is read.
      for (const auto& server : policyServers(value)) {
        for (const auto& n : dnsServerProxies(server)) addUnique(out, n);
      }
    }
  }
  return out;
}

std::optional<QString> overridesNtpProxy(const ProfileOverrides& o) {
  if (!o.ntpOverrideKeys.contains(NtpOverrideKey::dialerProxy) || o.ntp.dialerProxy.isEmpty()) return std::nullopt;
  return o.ntp.dialerProxy;
}

ProfileOverrides renamedRuleSets(const ProfileOverrides& overrides, const Renames& renames) {
  ProfileOverrides o = overrides;
  for (const auto& p : kPolicies) {
    StringMap renamed;
    // The keys change, so the map is built anew from the unchanged input instead of being edited
    // while it is walked.
    for (const auto& [key, value] : overrides.dns.*p.field) renamed.insert(renamedRuleSetsIn(key, true, renames), value);
    o.dns.*p.field = renamed;
  }
  // The filter mode is not consulted, so both spellings are tried: "rule-set:ads" is handled by
  // the inner call, "RULE-SET,ads,x" by the outer one.
  for (auto& entry : o.dns.fakeIpFilter) entry = renamedRuleText(renamedRuleSetsIn(entry, false, renames), renames);
  for (const auto& s : kSnifferMatchers) {
    for (auto& entry : o.sniffer.*s.field) entry = renamedRuleSetsIn(entry, false, renames);
  }
  return o;
}

ProfileOverrides renamedProxies(const ProfileOverrides& overrides, const Renames& renames) {
  ProfileOverrides o = overrides;
  for (const auto& l : kServerLists) {
    for (auto& entry : o.dns.*l.field) entry = renamedDnsServer(entry, renames);
  }
  for (const auto& p : kPolicies) {
    StringMap renamed;
    // Only the servers in the value can name proxies; the domain key is carried over.
    for (const auto& [key, value] : overrides.dns.*p.field) renamed.insert(key, renamedPolicyServers(value, renames));
    o.dns.*p.field = renamed;
  }
  o.ntp.dialerProxy = rename(renames, o.ntp.dialerProxy);
  return o;
}

ProfileOverrides renamedProxyProviders(const ProfileOverrides& overrides, const Renames& renames) {
  ProfileOverrides o = overrides;
  decltype(o.proxyProviders) renamed;
  for (const auto& [key, value] : overrides.proxyProviders) renamed.insert(rename(renames, key), value);
  o.proxyProviders = renamed;
  return o;
}

Profile renamedPicks(const Profile& profile, const Renames& renames, bool groupFlag,
                     const QHash<QString, QStringList>& membersByGroup) {
  Profile p = profile;
  QMap<QString, QString> selected;
  for (auto it = profile.selectedMap.cbegin(); it != profile.selectedMap.cend(); ++it) {
    const QString group = groupFlag ? rename(renames, it.key()) : it.key();
    // Looked up under the old group name, since membersByGroup predates the rename. A pick that is
    // not among its group's members keeps its name, even when the map has an entry for it.
    const bool member = membersByGroup.value(it.key()).contains(it.value());
    // QMap::insert replaces, so if two groups end up with one name, the pick of the one later in
    // old key order stays.
    selected.insert(group, member ? rename(renames, it.value()) : it.value());
  }
  p.selectedMap = selected;
  if (groupFlag) {
    if (p.currentGroupName) p.currentGroupName = rename(renames, *p.currentGroupName);
    QStringList unfold;
    for (const auto& n : profile.unfoldSet) addUnique(unfold, rename(renames, n));
    p.unfoldSet = unfold;
  }
  return p;
}

QStringList proxyNamesInUse(const QStringList& names, const QStringList& dialerTargets,
                            const QList<ProxyGroup>& remainingGroups, const ProfileOverrides& overrides,
                            const QStringList& ruleTargets) {
  // Gathers every name in use first, then filters `names` against the set, so the result follows
  // the order of `names` and holds each once.
  QSet<QString> used(dialerTargets.begin(), dialerTargets.end());
  used.unite(QSet<QString>(ruleTargets.begin(), ruleTargets.end()));
  for (const auto& g : remainingGroups) {
    if (g.proxies) used.unite(QSet<QString>(g.proxies->begin(), g.proxies->end()));
    if (g.defaultSelected) used.insert(*g.defaultSelected);
  }
  // Counts overridden fields alone: a proxy named in a DNS list whose override key is off does not
  // appear as in use.
  for (const auto& n : overridesDnsProxies(overrides)) used.insert(n);
  if (const auto ntp = overridesNtpProxy(overrides)) used.insert(*ntp);
  QStringList out;
  for (const auto& n : names) {
    if (used.contains(n)) addUnique(out, n);
  }
  return out;
}

}  // namespace veldra
