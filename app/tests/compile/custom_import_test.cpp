// Reading a configuration document into a custom profile's rows, and the issues of the result.

#include <gtest/gtest.h>

#include <cmath>

#include "compile/custom_import.h"
#include "compile/custom_import_sample.h"
#include "compile/custom_validation.h"
#include "base/plain_yaml.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "models/custom_issue_text.h"
#include "models/rule.h"

using namespace veldra;

namespace {

// An empty CustomImportApp stands for an app with nothing stored, so names and definitions can
// clash just within the document itself.
CustomProfileImport importText(const char* yaml, CustomImportApp app = {}) {
  return readCustomProfileImport({std::move(app), QByteArray(yaml)});
}

// Returns the issue the import throws and, when `item` is given, the entry it blames. Other
// exception types are not caught here, so they fail the test on their own.
CustomImportIssue importFailure(const QByteArray& bytes, QString* item = nullptr) {
  try {
    readCustomProfileImport({{}, bytes});
  } catch (const CustomImportException& e) {
    if (item) *item = e.item;
    return e.issue;
  }
  // Reaching this point means the document imported. The returned value is arbitrary; the recorded
  // failure is what fails the test, even where the caller expects `entry`.
  ADD_FAILURE() << "no failure for " << bytes.constData();
  return CustomImportIssue::entry;
}

// Walking the packed list yields each definition unpacked, in stored order, after any renaming.
QStringList definitionNames(const CustomProfileImport& r) {
  QStringList out;
  for (const auto& d : r.proxies) out << QString::fromStdString(d["name"].get<std::string>());
  return out;
}

Json importProxy(const char* yaml) { return loadPlainYaml(yaml); }

}  // namespace

TEST(CustomImport, DocumentShapes) {
  EXPECT_TRUE(importText("proxies: []").proxies.isEmpty());
  // A tun section alone does not make a profile, although the same section is imported when it
  // stands beside proxies. An empty proxies list, by contrast, is enough.
  EXPECT_EQ(importFailure("tun: {mtu: 1400}"), CustomImportIssue::unreadable);
  EXPECT_EQ(importFailure("- proxies"), CustomImportIssue::unreadable);
  EXPECT_EQ(importFailure("proxies: [a"), CustomImportIssue::unreadable);
  // The invalid bytes sit in a YAML comment, and the document is still refused: the encoding is
  // checked for the whole input, not just for the values used.
  EXPECT_EQ(importFailure(QByteArray("proxies: []\n# \xff\xfe")), CustomImportIssue::unreadable);
  QString item;
  // One bad row fails the whole import, even after a good one, and the exception carries that
  // row's text. For a group the item is its name instead.
  EXPECT_EQ(importFailure("rules: ['DOMAIN,a.com,DIRECT', 'NOPE,x,DIRECT']", &item), CustomImportIssue::ruleType);
  EXPECT_EQ(item, "NOPE,x,DIRECT");
  EXPECT_EQ(importFailure("proxy-groups: [{name: G, type: nonsense}]", &item), CustomImportIssue::entry);
  EXPECT_EQ(item, "G");
  EXPECT_EQ(CustomImportException(CustomImportIssue::ruleType, "X,1", "").message(),
            "CustomImportException(ruleType, X,1, )");
}

// A rule line whose fields do not all land in its rule would be stored as another rule (a
// comma in a domain moves the target, a comma between ports takes the second port as target).
TEST(CustomImport, RuleLinesThatDoNotReadBackAreIssues) {
  // The flag says whether the line imports. "DST-PORT,80,443,DIRECT" would take 443 as its target
  // and leave DIRECT over, while "80/443" keeps both ports in one field. The commas inside the
  // brackets of an AND rule belong to its content and do not split it.
  const std::pair<const char*, bool> cases[] = {
      {"DOMAIN-SUFFIX,example.com,REJECT,DIRECT", false},
      {"DST-PORT,80,443,DIRECT", false},
      {"DOMAIN,a.com,DIRECT,bogus", false},
      {"MATCH,DIRECT,REJECT", false},
      {"DST-PORT,80/443,DIRECT", true},
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", true},
      {"AND,((DOMAIN,a.com),(DST-PORT,80)),DIRECT", true},
  };
  for (const auto& [line, imports] : cases) {
    const QByteArray yaml = QByteArray("rules: ['") + line + "']";
    if (imports) {
      EXPECT_EQ(importText(yaml.constData()).rules.size(), 1) << line;
      continue;
    }
    QString item;
    EXPECT_EQ(importFailure(yaml, &item), CustomImportIssue::entry) << line;
    EXPECT_EQ(item, line);
  }
  try {
    readCustomProfileImport({{}, "rules: ['DOMAIN,a.com,DIRECT', 'DOMAIN-SUFFIX,x.com,REJECT,DIRECT']"});
    ADD_FAILURE() << "imported";
  } catch (const CustomImportException& e) {
    // For a surplus field the detail holds the hint about commas, so the user learns more than
    // which line failed.
    EXPECT_EQ(e.detail, ruleCommaText());
  }
}

TEST(CustomImport, SameNamesAndEqualDefinitions) {
  const auto differ = importText(
      "proxies:\n"
      "  - {name: HK, type: ss, server: a, port: 1, cipher: c, password: p}\n"
      "  - {name: HK, type: ss, server: b, port: 1, cipher: c, password: p}\n");
  // The servers differ, so both proxies are kept and the second gets a number.
  EXPECT_EQ(definitionNames(differ), (QStringList{"HK", "HK-01"}));
  // These two differ in dialer-proxy alone, which does not count when definitions are compared, so
  // they collapse into one.
  const auto same = importText(
      "proxies:\n"
      "  - {name: HK, type: ss, server: a, port: 1, cipher: c, password: p}\n"
      "  - {name: HK, type: ss, server: a, port: 1, cipher: c, password: p, dialer-proxy: X}\n");
  EXPECT_EQ(definitionNames(same), QStringList{"HK"});
  // The dialer is kept apart from the definition, in the result's `dialers`.
  EXPECT_FALSE(same.proxies.unpack(0).contains("dialer-proxy"));
}

// Each value's type and text: 443 signed and unsigned, or .inf and null, tell apart.
std::string typedText(const Json& v) {
  if (v.is_object()) {
    std::string out = "{";
    for (auto it = v.begin(); it != v.end(); ++it) out += it.key() + ":" + typedText(it.value()) + ",";
    return out + "}";
  }
  if (v.is_array()) {
    std::string out = "[";
    for (const auto& e : v) out += typedText(e) + ",";
    return out + "]";
  }
  // dump() writes infinity and NaN as null, which would hide the difference from a real null, so
  // those go through std::to_string.
  if (v.is_number_float()) return "f" + (std::isfinite(v.get<double>()) ? v.dump() : std::to_string(v.get<double>()));
  // This test has to come before is_number_integer, which is true for unsigned numbers too;
  // swapped, 443u and 443 would give the same text.
  if (v.is_number_unsigned()) return "u" + v.dump();
  if (v.is_number_integer()) return "i" + v.dump();
  return v.dump();
}

// The result holds its definitions packed: each reads back with the values and types the
// YAML reader gave, numbers at the edges of their types, reals beyond JSON and nested values.
TEST(CustomImport, DefinitionsReadBackAsTheDocumentHasThem) {
  // Covers the smallest and largest signed 64-bit integers, the largest unsigned one, a real too
  // small for a normal double (1e-320), a negative infinity and a quoted number that must stay
  // text.
  const char* proxy =
      "{name: A, type: ss, server: \"s\xc3\xa9\", port: 443, zero: -0, low: -9223372036854775808, "
      "high: 9223372036854775807, over: 18446744073709551615, real: 1.5, tiny: 1e-320, inf: -.inf, "
      "none: ~, yes: true, text: '443', nested: {a: [1, {b: 2.0}], c: []}, empty: {}}";
  const auto r = importText((std::string("proxies:\n  - ") + proxy + "\n").c_str());
  ASSERT_EQ(r.proxies.size(), 1);
  // Compared as typed text because == on Json treats a signed and an unsigned 443 as equal. The
  // expected side reads the same YAML without the import in between.
  EXPECT_EQ(typedText(r.proxies.unpack(0)), typedText(importProxy(proxy)));
  // Iteration and unpack are two ways to the same row and must agree.
  EXPECT_EQ(typedText(*r.proxies.begin()), typedText(importProxy(proxy)));
}

// Repeats met again after a rename, names that trim or default to the server, a proxy and a
// group of one name, and dialers, through one document.
TEST(CustomImport, RepeatsAndRenamesAcrossTheDocument) {
  const auto r = importText(
      "proxies:\n"
      "  - {name: HK, type: ss, server: a, port: 1, cipher: c, password: p}\n"
      "  - {name: HK, type: ss, server: b, port: 1, cipher: c, password: p, dialer-proxy: HK}\n"
      "  - {name: HK, type: ss, server: b, port: '1', cipher: c, password: p}\n"
      "  - {name: ' HK ', type: ss, server: a, port: 1, cipher: c, password: p}\n"
      "  - {type: http, server: h, port: 8}\n"
      "  - {name: '-1', type: http, server: h, port: 9, dialer-proxy: REJECT}\n"
      "  - {name: G, type: http, server: g, port: 1}\n"
      "  - {name: REJECT, type: http, server: r, port: 1}\n"
      "  - {name: REJECT, type: http, server: r, port: '1', dialer-proxy: G}\n"
      "proxy-groups: [{name: G, type: select, proxies: [HK, h, REJECT, G, ' HK ']}]\n"
      "rules: ['MATCH,G', 'DOMAIN,a.com,REJECT', 'DOMAIN,b.com,h', 'DOMAIN,c.com, HK ']\n");
  // Row by row: the second HK becomes HK-01; the third equals it, since port '1' matches 1; ' HK '
  // trims to HK and equals the first. The nameless proxy takes its server h, and '-1' falls back
  // to h as well, giving h-01. REJECT is reserved, so it becomes REJECT-01, and its repeat
  // collapses into it.
  EXPECT_EQ(definitionNames(r), (QStringList{"HK", "HK-01", "h", "h-01", "G", "REJECT-01"}));
  EXPECT_EQ(r.proxies.unpack(3)["port"], 9);
  // Dialers follow the renames, even to a proxy defined further down: h-01 asked for REJECT and
  // gets REJECT-01. The last pair comes from a row that was itself dropped as a repeat; its dialer
  // passes to the proxy that was kept.
  EXPECT_EQ(r.dialers, (QList<QPair<QString, QString>>{{"HK-01", "HK"}, {"h-01", "REJECT-01"}, {"REJECT-01", "G"}}));
  ASSERT_EQ(r.proxyGroups.size(), 1);
  EXPECT_EQ(r.proxyGroups[0].name, "G-01");
  // Members are mapped to the new names, and ' HK ' disappears because HK is already listed. G
  // here is the proxy, not the group listing itself, which is now G-01.
  EXPECT_EQ(r.proxyGroups[0].proxies, (QStringList{"HK", "h", "REJECT-01", "G"}));
  ASSERT_EQ(r.rules.size(), 4);
  // Where a proxy and a group share a name, the rule goes to the proxy.
  EXPECT_EQ(r.rules[0].ruleTarget, "G");
  EXPECT_EQ(r.rules[1].ruleTarget, "REJECT-01");
  EXPECT_EQ(r.rules[2].ruleTarget, "h");
}

// Every repeat takes the first number that is free, whether the numbers before it went to
// earlier repeats or belong to other proxies of the document.
TEST(CustomImport, RepeatsOfOneNameTakeTheFirstFreeNumbers) {
  QByteArray y = "proxies:\n";
  // The servers are numbered by position, so no two definitions are equal and nothing collapses.
  const QStringList names{"a", "a", "a", "a", "a-02", "DIRECT", "DIRECT", "a"};
  for (int i = 0; i < names.size(); ++i) {
    y += "  - {name: " + names[i].toUtf8() + ", type: http, server: s" + QByteArray::number(i) + ", port: 1}\n";
  }
  // The third "a" skips 02 although "a-02" comes later in the document, so the document's own
  // names are reserved before numbers are given out. DIRECT starts at 01 because the plain name is
  // never free for a proxy.
  EXPECT_EQ(definitionNames(importText(y.constData())), (QStringList{"a", "a-01", "a-03", "a-04", "a-02", "DIRECT-01", "DIRECT-02", "a-05"}));
}

TEST(CustomImport, ReservedAndStoredNames) {
  const auto r = importText(
      "proxies: [{name: DIRECT, type: http, server: h, port: 1}]\n"
      "proxy-groups: [{name: G, type: select, proxies: [DIRECT, REJECT]}]\n"
      "rules: ['MATCH,DIRECT']\n");
  EXPECT_EQ(definitionNames(r), QStringList{"DIRECT-01"});
  // DIRECT now means the document's proxy and follows its rename. REJECT has no such proxy and
  // stays the built-in policy.
  EXPECT_EQ(r.proxyGroups[0].proxies, (QStringList{"DIRECT-01", "REJECT"}));
  EXPECT_EQ(r.rules[0].ruleTarget, "DIRECT-01");

  const auto group = importText("proxy-groups: [{name: DIRECT, type: select, proxies: [REJECT]}]");
  // Unlike a proxy, a group may keep the name DIRECT.
  EXPECT_EQ(group.proxyGroups[0].name, "DIRECT");

  CustomImportApp app;
  app.proxies << importProxy("{name: Stored, type: ss, server: s, port: '443', cipher: c, password: p}")
              << importProxy("{name: Proxy, type: http, server: q, port: 2}");
  const auto stored = importText(
      "proxies: [{name: Mine, type: ss, server: s, port: 443, cipher: c, password: p}]\n"
      "proxy-groups: [{name: Proxy, type: select, proxies: [Mine]}]\n"
      "rules: ['MATCH,Proxy', 'DOMAIN,a.com,Mine']\n",
      app);
  // Mine equals the app's Stored except for its name and the port's type, so nothing new is added
  // and references to Mine lead to Stored.
  EXPECT_TRUE(stored.proxies.isEmpty());
  EXPECT_EQ(stored.proxyGroups[0].name, "Proxy-01");
  EXPECT_EQ(stored.proxyGroups[0].proxies, QStringList{"Stored"});
  // The stored proxy named Proxy forces the group's rename, yet the rule still follows the group:
  // the document has no proxy of that name, so its author can only have meant the group.
  EXPECT_EQ(stored.rules[0].ruleTarget, "Proxy-01");
  EXPECT_EQ(stored.rules[1].ruleTarget, "Stored");
}

TEST(CustomImport, ProxyHoldsANameItsGroupAlsoUses) {
  const auto r = importText(
      "proxies: [{name: A, type: http, server: h, port: 1}]\n"
      "proxy-groups: [{name: A, type: select, proxies: [A]}]\n"
      "rules: ['MATCH,A']\n");
  EXPECT_EQ(definitionNames(r), QStringList{"A"});
  EXPECT_EQ(r.proxyGroups[0].name, "A-01");
  EXPECT_EQ(r.rules[0].ruleTarget, "A");
}

TEST(CustomImport, NamingFunctions) {
  // A missing name or '-1' falls back to the server, then to the type.
  EXPECT_EQ(linkProxyName(importProxy("{name: '-1', server: host.example, type: ss}")), "host.example");
  EXPECT_EQ(linkProxyName(importProxy("{type: ss}")), "ss");
  EXPECT_EQ(linkProxyName(importProxy("{name: ' HK ', server: s}")), "HK");
  QSet<QString> taken{"A"};
  for (int i = 1; i <= 99; ++i) taken.insert(numberedName("A", i));
  // With 01 to 99 taken the number grows to three digits. The chosen name is also added to
  // `taken`, so repeated calls never hand out the same one.
  EXPECT_EQ(freeProxyName("A", taken), "A-100");
  EXPECT_TRUE(taken.contains("A-100"));
  EXPECT_EQ(numberedName("G", 1), "G-01");
  EXPECT_TRUE(numberSuffixPattern().match("G-01").hasMatch());
  EXPECT_FALSE(numberSuffixPattern().match("G-1").hasMatch());
}

TEST(CustomImport, RulesProvidersAndSubRules) {
  CustomImportApp app;
  app.ruleProviderLabels = {"ads"};
  const auto r = importText(
      "rule-providers:\n"
      "  ads: {type: http, url: 'https://x/a.yaml'}\n"
      "  ads2: {type: http, url: 'https://x/a.yaml'}\n"
      "  '  ': {type: http, url: 'https://x/b.yaml'}\n"
      "rules: ['RULE-SET,ads,DIRECT', 'RULE-SET,ads2,DIRECT', 'SUB-RULE,(DOMAIN,a.com),s']\n",
      app);
  // ads and ads2 have the same content and merge, and the blank label is left out, so one of three
  // providers remains. Its label is numbered "(1)" because the app already holds "ads".
  ASSERT_EQ(r.ruleProviders.size(), 1);
  EXPECT_EQ(r.ruleProviders[0].label, "ads(1)");
  EXPECT_EQ(r.droppedSubRules, 1);
  // The SUB-RULE line is counted and dropped instead of failing the import.
  ASSERT_EQ(r.rules.size(), 2);
  EXPECT_EQ(r.rules[0].ruleProvider, "ads(1)");
  EXPECT_EQ(r.rules[1].ruleProvider, "ads(1)");

  const auto inlined = importText("proxy-providers: {sub: {type: inline, payload: [{name: a}]}}");
  ASSERT_EQ(inlined.proxyProviders.size(), 1);
  // An inline payload is stored as a provider file would be, as a YAML document with a proxies
  // list.
  EXPECT_EQ(loadPlainYaml(inlined.proxyProviders[0].content), loadPlainYaml("proxies: [{name: a}]"));
}

TEST(CustomImport, OverridesKeepKnownKeys) {
  const auto r = importText(
      "proxies: [{name: 'Out', type: http, server: h, port: 1}]\n"
      "tun: {mtu: 1400, stack: gvisor}\n"
      "ntp: {enable: true, dialer-proxy: Out, unknown: 1}\n");
  EXPECT_EQ(r.overrides.tun.mtu, 1400);
  EXPECT_TRUE(r.overrides.tunOverrideKeys.contains(TunOverrideKey::mtu));
  // Just mtu is marked as overridden, although the document also sets stack.
  EXPECT_EQ(r.overrides.tunOverrideKeys.size(), 1);
  EXPECT_TRUE(r.overrides.ntpOverrideKeys.contains(NtpOverrideKey::dialerProxy));
}

TEST(CustomImport, RealisticProfileIssues) {
  const auto clean = readCustomProfileImport({{}, sample::customImportDocument(false)});
  EXPECT_EQ(clean.proxies.size(), 2000);
  EXPECT_EQ(clean.proxyGroups.size(), 100);
  EXPECT_EQ(clean.rules.size(), 5000);
  EXPECT_EQ(clean.droppedSubRules, 1);
  // Three in every twenty proxies dial through the one before them: 2000 / 20 * 3 = 300. Each
  // chain ends at a proxy without a dialer, such as N0003, N0002, N0001, N0000.
  EXPECT_EQ(clean.dialers.size(), 300);
  const auto cleanIssues = collectIssues(sample::customCheckOfImport(clean));
  EXPECT_TRUE(cleanIssues.proxyGroups.isEmpty());
  EXPECT_TRUE(cleanIssues.rules.isEmpty());
  EXPECT_TRUE(cleanIssues.dialers.isEmpty());

  const auto looping = readCustomProfileImport({{}, sample::customImportDocument(true)});
  const auto issues = collectIssues(sample::customCheckOfImport(looping));
  EXPECT_TRUE(issues.rules.isEmpty());
  ASSERT_EQ(issues.proxyGroups.size(), 10);
  // Issues are keyed by row id, and ids start at 1, so 1 is G000. The ten groups of the loop each
  // have an entry.
  const QList<CustomIssue> first = issues.proxyGroups.value(1);
  const QStringList path{"G000", "G001", "G002", "G003", "G004", "G005", "G006", "G007", "G008", "G009", "G000"};
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0], CustomIssue(GroupLoopIssue{path}));
  // G000 is blamed a second time because it is the dial target that leads back to N0005.
  EXPECT_EQ(first[1], CustomIssue(DialerLoopIssue{"N0005", "G000"}));
  // N0005 is the sixth proxy, hence id 6.
  EXPECT_EQ(issues.dialers.keys(), QList<qint64>{6});
  EXPECT_EQ(issues.dialers.value(6), (QList<CustomIssue>{DialerLoopIssue{"N0005", "G000"}}));
}

TEST(CustomIssueMessages, EnglishAndFrenchTables) {
  AppLocalizations::load(Locale{"en"});
  const AppLocalizations en;
  EXPECT_EQ(customIssueMessage(GroupLoopIssue{{"a", "b", "a"}}, en),
            "Proxy groups reference each other in a loop: a › b › a");
  EXPECT_EQ(customIssueMessage(MissingTargetIssue{"X"}, en), "X is an invalid policy");
  EXPECT_EQ(customIssueMessage(DialerLoopIssue{"P", "G"}, en), "P dials through G, which leads back to P, so the dial loops");
  // A single issue is shown as it is; bullets appear from two issues on.
  EXPECT_EQ(customIssuesMessage({EmptyNameIssue{}}, en), "The name is empty");
  EXPECT_EQ(customIssuesMessage({EmptyNameIssue{}, MissingProxiesIssue{{"A", "B"}}}, en),
            "• The name is empty\n• These proxies or policies do not exist: A, B");
  EXPECT_EQ(customIssuesMessage({}, en), "");

  AppLocalizations::load(Locale{"fr"});
  const AppLocalizations fr;
  EXPECT_EQ(customIssueMessage(MissingTargetIssue{"X"}, fr), QString::fromUtf8("X n’est pas une stratégie valide"));
  const QString frLoop = customIssueMessage(GroupLoopIssue{{"a", "b", "a"}}, fr);
  EXPECT_TRUE(frLoop.startsWith(QString::fromUtf8("Les groupes de proxys se référencent mutuellement en boucle"))) << frLoop.toStdString();
  EXPECT_TRUE(frLoop.endsWith(QString::fromUtf8("a › b › a"))) << frLoop.toStdString();
  // load changes state shared by the whole process, so English is put back for the tests that run
  // afterwards.
  AppLocalizations::load(Locale{"en"});
}
