// Importing a configuration document into a custom profile: the reader's failures as user
// messages, the written groups, rules, dialer links and providers, and a second import of
// the same file replacing the profile's parts wholesale.

#include <gtest/gtest.h>

#include "actions/custom_import_action.h"
#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "profiles_action_test_support.h"
#include "state/collections/proxy_groups.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// Builds the document both imports read. The counts checked later come from this text: three
// proxies of which jp and us name a dialer, two groups, two rule sets, two proxy providers, and
// five rule lines of which the SUB-RULE line is dropped, leaving four. Changing a rule or a dialer
// here also means changing the numbers in settledImportRows. The text may hold no other percent
// sign followed by a digit, since arg() replaces the lowest numbered marker.
QByteArray importTestDocument(const QString& providerUrl) {
  return QStringLiteral(
             "proxy-providers:\n"
             "  airport:\n"
             "    type: http\n"
             "    url: '%1'\n"
             "    interval: 3600\n"
             "  mine:\n"
             "    type: inline\n"
             "    payload:\n"
             "      - {name: inl, type: ss, server: i.example, port: 1, cipher: aes-128-gcm, password: x}\n"
             "rule-providers:\n"
             "  ads: {type: http, url: 'https://rules.example/ads.yaml', behavior: domain}\n"
             "  local: {type: inline, payload: [a.example, b.example]}\n"
             "proxies:\n"
             "  - {name: hk, type: ss, server: hk.example, port: 443, cipher: aes-128-gcm, password: a}\n"
             "  - {name: jp, type: ss, server: jp.example, port: 443, cipher: aes-128-gcm, password: b, "
             "dialer-proxy: hk}\n"
             "  - {name: us, type: trojan, server: us.example, port: 443, password: c, dialer-proxy: Auto}\n"
             "proxy-groups:\n"
             "  - {name: Proxy, type: select, proxies: [Auto, hk, jp, us], use: [airport]}\n"
             "  - {name: Auto, type: url-test, proxies: [hk, jp], url: 'https://cp.example/generate_204', "
             "interval: 300}\n"
             "rules:\n"
             "  - RULE-SET,ads,REJECT\n"
             "  - RULE-SET,local,DIRECT\n"
             "  - DOMAIN-SUFFIX,example.com,Proxy\n"
             "  - SUB-RULE,(DOMAIN,x.example),inner\n"
             "  - MATCH,Proxy\n"
             "dns:\n"
             "  enable: true\n"
             "  nameserver: ['https://1.1.1.1/dns-query']\n")
      .arg(providerUrl)
      .toUtf8();
}

// What the database holds for the custom profile and the shared tables.
struct ImportedRows {
  std::vector<ProxyGroup> groups;
  std::vector<Rule> rules;
  std::vector<RawProxyDialer> dialers;
  std::vector<CustomProxy> proxies;
  std::vector<ClashProvider> providers;
};

// Groups, rules and dialers are asked for by profile id, while custom proxies and rule providers
// come from tables read whole, so their counts cover the entire database of the rig.
ImportedRows importedRowsOf(ProfilesRig& t, qint64 profileId) {
  ImportedRows out;
  for (const auto& row : runSync(t.rig.db->proxyGroupsDao().query(profileId).get())) out.groups.push_back(toProxyGroup(row));
  for (const auto& row : runSync(t.rig.db->rulesDao().queryProfileRules(profileId).get())) out.rules.push_back(toRule(row));
  out.dialers = runSync(t.rig.db->proxyDialersDao().query(profileId).get());
  for (const auto& row : runSync(t.rig.db->customProxiesDao().query().get())) out.proxies.push_back(toCustomProxy(row));
  out.providers = runSync(t.rig.db->clashProvidersDao().query().get());
  return out;
}

// Waits until the collections' writes reached the database.
ImportedRows settledImportRows(ProfilesRig& t, qint64 profileId, size_t groups) {
  ImportedRows rows;
  // The 4 rules and 2 dialers are fixed by importTestDocument, and only the group count is passed
  // in. The result of the wait is not checked here: if the rows never arrive, the caller's own
  // expectations fail on what was read.
  spinUntil([&] {
    rows = importedRowsOf(t, profileId);
    return rows.groups.size() == groups && rows.rules.size() == 4 && rows.dialers.size() == 2;
  });
  // The condition does not cover proxies and providers, so the rig settles and everything is read
  // once more instead of returning the polled rows.
  t.settle();
  return importedRowsOf(t, profileId);
}

// Keeps the order in which the query returned the groups, so comparing two lists also compares the
// order of the groups.
QStringList importedGroupNames(const ImportedRows& rows) {
  QStringList names;
  for (const auto& g : rows.groups) names << g.name;
  return names;
}

}  // namespace

TEST(CustomImportActionTest, UnreadableDocumentsAndBadRulesGiveTheirMessages) {
  ProfilesRig t;
  const Profile custom = t.rig.addCustomProfile();
  const AppLocalizations l10n;
  // The first three documents fail as a whole: a list at the root, a bare scalar, and a map
  // holding nothing but a port. The fourth is a well-formed document whose single rule has an
  // unknown type, and its message must quote that rule.
  const struct {
    const char* document;
    QString message;
  } cases[] = {
      {"- a\n- b\n", l10n.importConfigInvalid()},
      {"just some plain text", l10n.importConfigInvalid()},
      {"mixed-port: 7890\n", l10n.importConfigInvalid()},
      {"rules:\n  - FOO,bar.example,DIRECT\n", l10n.failedItem(QStringLiteral("FOO,bar.example,DIRECT"), l10n.ruleTextInvalid())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    try {
      runSync(t.profiles().readCustomImport(custom.id, QByteArray(c.document)));
      // Reached only when the reader accepts the document. ADD_FAILURE records this without
      // leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "read";
    } catch (const MessageException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // Nothing was written.
  const ImportedRows rows = importedRowsOf(t, custom.id);
  // The reader alone must leave the tables as they were, and the single profile left in the list
  // is the custom one added at the top.
  EXPECT_TRUE(rows.groups.empty());
  EXPECT_TRUE(rows.providers.empty());
  EXPECT_EQ(t.list().size(), 1);
}

TEST(CustomImportActionTest, RealisticDocumentFillsTheDatabaseAndASecondImportReplacesItWholesale) {
  ProfilesRig t;
  // Only the airport provider is served. The rule set address is never contacted by a real
  // download here, as rule updates are counted in the seams.
  t.serve("/provider", ServedProfile{200, profilesTestConfig(QStringLiteral("remote")), {}});
  const QByteArray document = importTestDocument(t.url(QStringLiteral("/provider")));
  const Profile custom = t.rig.addCustomProfile();
  // A group the profile had before: the import does not keep it.
  ProxyGroup old;
  old.id = 7;
  old.name = QStringLiteral("Old");
  old.proxies = QStringList{QStringLiteral("DIRECT")};
  {
    // Unlistened, the collection is disposed at the next turn: held, the notifier stays the
    // one whose write is awaited.
    Subscription keep = t.c().listen(state::proxyGroupsProvider(custom.id), [](const auto&, const auto&) {});
    auto& groups = t.c().notifier(state::proxyGroupsProvider(custom.id));
    groups.setAll({old});
    // The old group must be in the database before the import starts. Without this wait its write
    // could still be under way, and the replacement would not be tested against an existing row.
    ASSERT_TRUE(spinUntil([&] { return groups.pendingWrites() == 0; }));
  }

  const CustomProfileImport first = runSync(t.profiles().readCustomImport(custom.id, document));
  EXPECT_EQ(first.droppedSubRules, 1);
  runSync(t.profiles().importCustomProfile(custom.id, first));
  // Two groups is also the sign that Old is gone: had it been kept next to Proxy and Auto, the
  // count would be three and the wait would not be met.
  const ImportedRows one = settledImportRows(t, custom.id, 2);

  EXPECT_EQ(importedGroupNames(one), (QStringList{"Proxy", "Auto"}));
  ASSERT_EQ(one.rules.size(), 4u);
  // Rules keep the order of the document. The dropped SUB-RULE stood fourth, so MATCH moves from
  // the fifth line to index 3.
  EXPECT_EQ(one.rules[0].ruleProvider, QStringLiteral("ads"));
  EXPECT_EQ(one.rules[3].ruleAction, RuleAction::MATCH);
  ASSERT_EQ(one.proxies.size(), 3u);
  // Dialer rows point at their proxy by id, and ids are new with each import, so they are turned
  // back into names before comparing. The sorted map also makes the order of the rows irrelevant.
  QHash<qint64, QString> proxyNames;
  for (const auto& p : one.proxies) proxyNames.insert(p.id, p.name());
  QMap<QString, QString> dialers;
  for (const auto& d : one.dialers) dialers.insert(proxyNames.value(d.proxyId), d.target);
  // A dialer target may be another proxy (jp through hk) or a group (us through Auto). The proxy
  // hk names none and gets no row.
  EXPECT_EQ(dialers, (QMap<QString, QString>{{"jp", "hk"}, {"us", "Auto"}}));
  ASSERT_EQ(one.providers.size(), 2u);
  // The two rule sets take different paths: ads is remote and asks for one update, local carries
  // its payload in the document and hands its contents over directly.
  EXPECT_EQ(t.seams->ruleUpdates.size(), 1);
  ASSERT_EQ(t.seams->ruleContents.size(), 1);
  EXPECT_TRUE(t.seams->ruleContents.first().second.contains("a.example"));

  // The proxy providers became profiles: the remote one downloaded, the inline one saved.
  const state::ProfileList stored = t.list();
  // The custom profile itself plus one profile for each of airport and mine.
  ASSERT_EQ(stored.size(), 3);
  const auto remote = std::find_if(stored.begin(), stored.end(), [](const Profile& p) { return p.type == ProfileType::url; });
  ASSERT_NE(remote, stored.end());
  EXPECT_EQ(profilesTestReadFile(t.profileFilePathOf(remote->id)), profilesTestConfig(QStringLiteral("remote")));
  const auto inline_ = std::find_if(stored.begin(), stored.end(), [](const Profile& p) { return p.type == ProfileType::file; });
  ASSERT_NE(inline_, stored.end());
  EXPECT_TRUE(profilesTestReadFile(t.profileFilePathOf(inline_->id)).contains("i.example"));
  EXPECT_EQ(getProfile(t.list(), custom.id)->overrides, first.overrides);
  EXPECT_TRUE(t.rig.banners.isEmpty());

  // The same file again.
  const CustomProfileImport second = runSync(t.profiles().readCustomImport(custom.id, document));
  runSync(t.profiles().importCustomProfile(custom.id, second));
  ImportedRows two;
  // The second import ends with the same counts as the first, so settledImportRows alone would be
  // satisfied at once by the old rows. A changed id on the first group shows that the new rows
  // have arrived.
  spinUntil([&] {
    two = importedRowsOf(t, custom.id);
    return two.groups.size() == 2 && two.groups.front().id != one.groups.front().id;
  });
  two = settledImportRows(t, custom.id, 2);
  EXPECT_EQ(importedGroupNames(two), importedGroupNames(one));
  // Group and rule ids go into one set, so a new row may reuse neither kind of old id. This tells
  // a real replacement from rows that were merely left in place.
  QSet<qint64> oldIds;
  for (const auto& g : one.groups) oldIds << g.id;
  for (const auto& r : one.rules) oldIds << r.id;
  for (const auto& g : two.groups) EXPECT_FALSE(oldIds.contains(g.id));
  for (const auto& r : two.rules) EXPECT_FALSE(oldIds.contains(r.id));
  EXPECT_EQ(two.rules.size(), one.rules.size());
  // Proxies stay at three and dialers at two: the second import replaces these rows and does not
  // add to them.
  EXPECT_EQ(two.proxies.size(), one.proxies.size());
  EXPECT_EQ(two.dialers.size(), 2u);
  EXPECT_EQ(two.providers.size(), one.providers.size() + 1);  // the inline rule set again
  int remotes = 0;
  for (const Profile& p : t.list()) remotes += p.type == ProfileType::url ? 1 : 0;
  // The provider address is already known as a profile, so it is neither added a second time nor
  // downloaded again.
  EXPECT_EQ(remotes, 1);
  EXPECT_EQ(t.hitCount("/provider"), 1);
}
