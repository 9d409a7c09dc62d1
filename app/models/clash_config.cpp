/*
 * Reads a profile's outline from JSON and writes one out, compares and queries the name lists of a
 * custom profile, and turns validation issues into text. Reading goes through small helpers that
 * take an absent or null section as empty and throw JsonError for a wrong type, so a failed read
 * never returns a half-filled outline. CustomProfileData builds its list of named proxies on the
 * first query and keeps it, so its groups and proxies must be settled before that query.
 */
#include "models/clash_config.h"

#include "base/text_form.h"
#include "enum/rule_target.h"

namespace veldra {

namespace {

// The pointer leads into j, so j must outlive it and stay unchanged while it is used.
const Json* section(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

// Takes only the names; the values under them are not examined, so an entry with a malformed body
// still counts.
QStringList keysOf(const Json& j, const char* key) {
  const Json* s = section(j, key);
  if (s == nullptr) return {};
  if (!s->is_object()) throw JsonError(QString::fromUtf8(key), "expected a mapping, found " + jsonTypeName(*s));
  QStringList out;
  for (const auto& [k, v] : s->items()) out << fromStd(k);
  return out;
}

template <typename T>
QList<T> mappingsOf(const Json& j, const char* key) {
  const Json* s = section(j, key);
  if (s == nullptr) return {};
  if (!s->is_array()) throw JsonError(QString::fromUtf8(key), "expected a list, found " + jsonTypeName(*s));
  QList<T> out;
  for (std::size_t i = 0; i < s->size(); ++i) {
    try {
      out << T::fromJson((*s)[i]);
    } catch (const JsonError& e) {
      // Adds the position to the element's own error: a fault in the third proxy is reported
      // within proxies[2]. One bad element fails the whole list.
      throw e.within(QStringLiteral("%1[%2]").arg(QString::fromUtf8(key)).arg(i));
    }
  }
  return out;
}

// The tests are resolved at compile time for each alternative, so a branch may use fields that
// only its own type has. No branch catches the rest: a type added to CustomIssue needs one here,
// or the lambda would end without returning a string.
QString issueBody(const CustomIssue& issue) {
  return std::visit(
      [](const auto& i) -> QString {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, DuplicateNameIssue>) return TextForm("duplicateName").field("name", i.name).str();
        if constexpr (std::is_same_v<T, MissingProxiesIssue>) return TextForm("missingProxies").field("names", i.names).str();
        if constexpr (std::is_same_v<T, GroupLoopIssue>) return TextForm("groupLoop").field("names", i.names).str();
        if constexpr (std::is_same_v<T, InvalidFilterIssue>)
          return TextForm("invalidFilter").field("name", i.name).field("message", i.message).str();
        if constexpr (std::is_same_v<T, EmptyNameIssue>) return QStringLiteral("emptyName()");
        if constexpr (std::is_same_v<T, ReservedNameIssue>) return TextForm("reservedName").field("name", i.name).str();
        if constexpr (std::is_same_v<T, MissingProvidersIssue>)
          return TextForm("missingProviders").field("names", i.names).str();
        if constexpr (std::is_same_v<T, NoProxySourceIssue>) return QStringLiteral("noProxySource()");
        if constexpr (std::is_same_v<T, InvalidEmptyFallbackIssue>)
          return TextForm("invalidEmptyFallback").field("name", i.name).str();
        if constexpr (std::is_same_v<T, InvalidPayloadIssue>) return TextForm("invalidPayload").field("error", i.error).str();
        if constexpr (std::is_same_v<T, MissingRuleSetIssue>) return TextForm("missingRuleSet").field("name", i.name).str();
        if constexpr (std::is_same_v<T, MissingSubRuleIssue>) return TextForm("missingSubRule").field("name", i.name).str();
        if constexpr (std::is_same_v<T, MissingTargetIssue>) return TextForm("missingTarget").field("name", i.name).str();
        if constexpr (std::is_same_v<T, MissingDialerIssue>) return TextForm("missingDialer").field("name", i.name).str();
        if constexpr (std::is_same_v<T, DialerLoopIssue>)
          return TextForm("dialerLoop").field("proxy", i.proxy).field("target", i.target).str();
      },
      issue);
}

}  // namespace

ClashConfig ClashConfig::fromJson(const Json& j) {
  if (!j.is_object()) throw JsonError({}, "expected a mapping, found " + jsonTypeName(j));
  ClashConfig c;
  c.proxyGroups = mappingsOf<ProxyGroup>(j, "proxy-groups");
  if (const Json* rules = section(j, "rules")) {
    if (!rules->is_array()) throw JsonError("rules", "expected a list, found " + jsonTypeName(*rules));
    for (std::size_t i = 0; i < rules->size(); ++i) {
      const Json& r = (*rules)[i];
      // Tested before get, so that a wrong entry is reported with its own path, such as rules[4],
      // and as a JsonError like the other failures.
      if (!r.is_string()) throw JsonError(QStringLiteral("rules[%1]").arg(i), "expected a string, found " + jsonTypeName(r));
      c.rules << Rule::parse(fromStd(r.get<std::string>()));
    }
  }
  c.proxies = mappingsOf<Proxy>(j, "proxies");
  c.proxyProviders = keysOf(j, "proxy-providers");
  c.ruleProviders = keysOf(j, "rule-providers");
  c.subRules = keysOf(j, "sub-rules");
  return c;
}

Json ClashConfig::toJson() const {
  Json j = Json::object();
  // An explicit array, because a default Json is null: an outline without groups is then written
  // as [] and not as null.
  Json groups = Json::array();
  for (const auto& g : proxyGroups) groups.push_back(g.toJson());
  Json rs = Json::array();
  for (const auto& r : rules) rs.push_back(r.toJson());
  Json ps = Json::array();
  for (const auto& p : proxies) ps.push_back(p.toJson());
  j["proxy-groups"] = groups;
  j["rules"] = rs;
  j["proxies"] = ps;
  j["proxy-providers"] = proxyProviders;
  j["rule-providers"] = ruleProviders;
  j["sub-rules"] = subRules;
  return j;
}

CustomProfileData::CustomProfileData() = default;
// The members are listed by hand to leave namedProxies_ empty. A field added to the struct must be
// added here as well, or copies would take its default value.
CustomProfileData::CustomProfileData(const CustomProfileData& o)
    : proxyGroups(o.proxyGroups), proxyProviders(o.proxyProviders), ruleProviders(o.ruleProviders),
      ruleTargets(o.ruleTargets), proxies(o.proxies), dialers(o.dialers) {}
CustomProfileData& CustomProfileData::operator=(const CustomProfileData& o) {
  if (this != &o) {
    // Moving in a fresh copy also replaces the old cache with an empty one, which matters because
    // that cache was computed from the lists being overwritten. If copying throws, this object is
    // still unchanged.
    CustomProfileData copy(o);
    *this = std::move(copy);
  }
  return *this;
}
// A move may carry the cache along, since the lists it was computed from move with it.
CustomProfileData::CustomProfileData(CustomProfileData&&) noexcept = default;
CustomProfileData& CustomProfileData::operator=(CustomProfileData&&) noexcept = default;
CustomProfileData::~CustomProfileData() = default;

CustomProfileIssues::CustomProfileIssues() = default;
CustomProfileIssues::CustomProfileIssues(const CustomProfileIssues&) = default;
CustomProfileIssues::CustomProfileIssues(CustomProfileIssues&&) noexcept = default;
CustomProfileIssues& CustomProfileIssues::operator=(const CustomProfileIssues&) = default;
CustomProfileIssues& CustomProfileIssues::operator=(CustomProfileIssues&&) noexcept = default;
CustomProfileIssues::~CustomProfileIssues() = default;
bool CustomProfileIssues::operator==(const CustomProfileIssues&) const = default;

// Four name lists are compared as sets, so order and repeats do not count: [a, b, a] equals [b,
// a]. The order of proxyGroups does count. The cache is ignored because it is derived from the
// other fields.
bool CustomProfileData::operator==(const CustomProfileData& o) const {
  auto sameSet = [](const QStringList& a, const QStringList& b) {
    return QSet<QString>(a.begin(), a.end()) == QSet<QString>(b.begin(), b.end());
  };
  return proxyGroups == o.proxyGroups && sameSet(proxyProviders, o.proxyProviders) &&
         sameSet(ruleProviders, o.ruleProviders) && sameSet(ruleTargets, o.ruleTargets) && sameSet(proxies, o.proxies) &&
         dialers == o.dialers;
}

// A group named like a built-in target or an earlier group adds nothing: the name keeps its first
// position.
QStringList CustomProfileData::ruleTargetsFor(const QList<ProxyGroup>& groups) {
  QStringList out = baseTargetNames();
  for (const auto& g : groups) {
    if (!out.contains(g.name)) out << g.name;
  }
  return out;
}

// The reference leads into the cached list, so it must not be used after this object is assigned
// to, moved from or destroyed. The first call writes the cache although the method is const, so it
// needs the same exclusive access as a change.
const QStringList& CustomProfileData::namedProxies() const {
  if (!namedProxies_) {
    const QSet<QString> known(proxies.begin(), proxies.end());
    QStringList named;
    QSet<QString> seen;
    for (const auto& g : proxyGroups) {
      if (!g.proxies) continue;
      for (const auto& m : *g.proxies) {
        // Members that are not custom proxies, such as other groups, are passed over. With proxies
        // [A, B] and groups listing [B, G] and [A, B], the result is [B, A].
        if (known.contains(m) && !seen.contains(m)) {
          seen.insert(m);
          named << m;
        }
      }
    }
    namedProxies_ = std::make_shared<const QStringList>(std::move(named));
  }
  return *namedProxies_;
}

// The cached list is asked last, so a name found in ruleTargets does not cause it to be built.
// GLOBAL is accepted even when ruleTargets does not hold it.
bool CustomProfileData::isRuleTarget(const QString& name) const {
  return ruleTargets.contains(name) || name == u"GLOBAL" || namedProxies().contains(name);
}

QString customIssueText(const CustomIssue& issue) { return QStringLiteral("CustomIssue.") + issueBody(issue); }

}  // namespace veldra
