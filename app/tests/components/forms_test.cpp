// The forms kit: rule validation and results, rule rows' validity, the quick-action presets,
// the issue texts, the debounced filter check, the rule form and banner as widgets, and the
// components' own painted texts at the text scale.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "actions/core_commands.h"
#include "components/components_test_support.h"
#include "components/chip_title.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/tooltip_text.h"
#include "views/profiles/edit_proxy_group.h"
#include "orvia_ui/runtime/live_region.h"
#include "components/rule_form.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/page_bits.h"
#include "components/settings_rows.h"
#include "manager/dialogs.h"
#include "components/subscription_info_view.h"
#include "components/selection_sheet.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "l10n/app_localizations.h"
#include "models/custom_issue_text.h"
#include "models/input_parsing.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "support/test_support.h"
#include "views/added_rules_view.h"

using namespace veldra;

namespace {

// Passed to the functions under test and also the source of many expected strings, so those
// comparisons survive a change of wording. Where a test must pin the wording itself it uses a
// literal instead.
const AppLocalizations formsEn;

// One row of the validation table: the three form inputs and the issue they must give. An empty
// optional in issue means the form accepts the input, and an empty target stands for no policy
// chosen.
struct RuleCase {
  RuleAction action;
  QString content;
  QString target;
  std::optional<RuleFormIssue> issue;
};

// The id is fixed by the caller, so tests can tell rules apart by small known numbers, unlike the
// preset tests, where parsing gives fresh ids.
Rule ruleOf(const QString& line, qint64 id) {
  Rule r = Rule::parse(line, id);
  return r;
}

// Runs the event loop for the whole time on the real clock, with no condition to end it early.
// That is what a test needs to show that something does not happen, where spinUntil would return
// at the first success.
void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

TEST(RuleFormValidation, FirstIssueInFieldOrder) {
  const QString empty = formsEn.emptyTip(formsEn.content());
  const QString network = QStringLiteral("Only tcp or udp is supported");
  const QString range = QStringLiteral("Enter numbers or ranges such as 80 or 8000-9000, separated by /");
  const QString dscp = QStringLiteral("A DSCP mark cannot exceed 63");
  const QString target = formsEn.splitStrategyNotEmpty();
  const QString cidr = QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16");
  // The reason is taken from QRegularExpression at run time, because its wording belongs to the
  // regex library. The pattern here must stay the same as the one in the matching table row, or
  // the two error strings would differ.
  const QString regex = formsEn.customIssueInvalidFilter(formsEn.content(), QRegularExpression(QStringLiteral("(ads")).errorString());
  const QString regexOpen =
      formsEn.customIssueInvalidFilter(formsEn.content(), QRegularExpression(QStringLiteral("[a-")).errorString());
  const QString comma = QStringLiteral("Content cannot contain a comma");
  // Limits are tested from both sides: DSCP 63 passes and 64 fails, and prefixes 33 and 129 lie
  // just past the 32 and 128 bits of IPv4 and IPv6. Rows with both a bad content and an empty
  // target show that only the content issue is returned, so the target is reported once the
  // content is valid.
  const std::vector<RuleCase> cases{
      {RuleAction::DOMAIN, "", "DIRECT", RuleFormIssue{RuleField::content, empty}},
      {RuleAction::DOMAIN, "", "", RuleFormIssue{RuleField::content, empty}},  // content comes first
      {RuleAction::DOMAIN, " ", "DIRECT", std::nullopt},                      // untrimmed: a space is content
      {RuleAction::DOMAIN_SUFFIX, "example.com", "DIRECT", std::nullopt},
      {RuleAction::NETWORK, "icmp", "DIRECT", RuleFormIssue{RuleField::content, network}},
      {RuleAction::NETWORK, "TCP", "DIRECT", std::nullopt},
      {RuleAction::DST_PORT, "80/8000-9000", "DIRECT", std::nullopt},
      {RuleAction::DST_PORT, "80-", "DIRECT", RuleFormIssue{RuleField::content, range}},
      {RuleAction::DST_PORT, "web", "DIRECT", RuleFormIssue{RuleField::content, range}},
      {RuleAction::DSCP, "64", "DIRECT", RuleFormIssue{RuleField::content, dscp}},
      {RuleAction::DSCP, "63", "DIRECT", std::nullopt},
      {RuleAction::IP_CIDR, "10.0.0.0/8", "", RuleFormIssue{RuleField::target, target}},
      {RuleAction::IP_CIDR, "10.0.0.0/8", "Proxies", std::nullopt},
      // Ranges the core cannot read and patterns that do not compile are refused at the field.
      {RuleAction::IP_CIDR, "300.1.0.0/16", "DIRECT", RuleFormIssue{RuleField::content, cidr}},
      {RuleAction::IP_CIDR, "10.0.0.0", "DIRECT", RuleFormIssue{RuleField::content, cidr}},
      {RuleAction::IP_CIDR, "10.0.0.0/33", "", RuleFormIssue{RuleField::content, cidr}},  // before the target
      {RuleAction::IP_CIDR6, "2001:db8::/32", "DIRECT", std::nullopt},
      {RuleAction::IP_CIDR6, "2001:db8::/129", "DIRECT", RuleFormIssue{RuleField::content, cidr}},
      {RuleAction::SRC_IP_CIDR, "192.168.1.0/24", "DIRECT", std::nullopt},
      {RuleAction::DOMAIN_REGEX, "^ads\\.", "REJECT", std::nullopt},
      {RuleAction::DOMAIN_REGEX, "(ads", "REJECT", RuleFormIssue{RuleField::content, regex}},
      {RuleAction::PROCESS_NAME_REGEX, "[a-", "DIRECT", RuleFormIssue{RuleField::content, regexOpen}},
      {RuleAction::DOMAIN, "(ads", "REJECT", std::nullopt},  // a plain domain is no pattern
      // A comma would split the payload into another rule; between numbers it separates ranges.
      {RuleAction::DOMAIN_SUFFIX, "example.com,REJECT", "DIRECT", RuleFormIssue{RuleField::content, comma}},
      {RuleAction::IP_CIDR, "10.0.0.0/8,src", "DIRECT", RuleFormIssue{RuleField::content, comma}},
      {RuleAction::DST_PORT, "80,443", "DIRECT", std::nullopt},
  };
  for (const auto& c : cases) {
    // Comparing the whole optional checks the field as well as the text, so a right message
    // attached to the wrong row of the form still fails. The streamed line names the case, since
    // every row shares this one assertion.
    EXPECT_EQ(ruleFormIssue(c.action, c.content, c.target, formsEn), c.issue)
        << ruleActionKeywordQ(c.action).toStdString() << " " << c.content.toStdString() << " → " << c.target.toStdString();
  }
}

TEST(RuleFormValidation, TargetsAndResult) {
  // DIRECT is already a built-in target, so passing it as the current one adds nothing. This list
  // then serves as the baseline for the group case below, which must be exactly one entry longer.
  const QStringList builtIn = ruleFormTargets(QStringLiteral("DIRECT"));
  EXPECT_EQ(builtIn.front(), "DIRECT");
  EXPECT_EQ(builtIn.back(), "MATCH");
  const QStringList withGroup = ruleFormTargets(QStringLiteral("Streaming"));
  EXPECT_EQ(withGroup.front(), "Streaming") << "a group name is listed first";
  EXPECT_EQ(withGroup.size(), builtIn.size() + 1);

  // A new rule gets a fresh id; an edited one keeps id, order and provider.
  const Rule fresh = ruleFormResult(std::nullopt, RuleAction::DOMAIN_SUFFIX, "a.com", "DIRECT", false, false);
  EXPECT_GT(fresh.id, 0);
  EXPECT_FALSE(fresh.order.has_value());
  Rule edited = ruleOf("IP-CIDR,10.0.0.0/8,Streaming,no-resolve", 42);
  // The order is not part of the rule line, so parsing cannot supply it; it is set by hand to show
  // that saving copies it from the edited rule.
  edited.order = "a5";
  // Switching to DOMAIN hides the options but keeps what was set.
  const Rule saved = ruleFormResult(edited, RuleAction::DOMAIN, " spaced ", "Streaming", true, false);
  EXPECT_EQ(saved.id, 42);
  EXPECT_EQ(saved.order, "a5");
  EXPECT_EQ(saved.content, " spaced ") << "the content is saved as typed";
  EXPECT_TRUE(saved.noResolve);
  EXPECT_EQ(saved.ruleAction, RuleAction::DOMAIN);

  // The flag decides whether the match target gets its localized label; without it the value comes
  // back unchanged. The lower-case input also shows that the label does not depend on the spelling
  // in the target list, which is MATCH.
  EXPECT_EQ(ruleTargetLabel("match", true), formsEn.matchTarget());
  EXPECT_EQ(ruleTargetLabel("match", false), "match");
}

TEST(RuleRows, ValidityByTargetAndValidator) {
  // Three inputs decide a row's validity: the target in the line, whether MATCH is allowed, and
  // whether a validator is given. The expected value holds the tone, the invalid flag and an
  // optional message, in that order.
  struct Case {
    QString line;
    bool allowMatch;
    bool withValidator;
    RuleValidity expected;
  };
  // A validator answers with a message when it objects and with an empty optional when it has no
  // complaint, so this one accepts every rule.
  const RuleValidator accepts = [](const Rule&) { return std::nullopt; };
  // Pairs of rows change one input at a time. MATCH turns from tertiary to error when allowMatch
  // goes from true to false. Streaming is an error without a validator, as nothing vouches for a
  // name that is not built in, and becomes tertiary once a validator accepts it.
  const std::vector<Case> cases{
      {"DOMAIN,a.com,DIRECT", true, false, {RuleTone::success, false, std::nullopt}},
      {"DOMAIN,a.com,compatible", true, false, {RuleTone::success, false, std::nullopt}},
      {"DOMAIN,a.com,REJECT-DROP", true, false, {RuleTone::warning, false, std::nullopt}},
      {"DOMAIN,a.com,GLOBAL", true, false, {RuleTone::tertiary, false, std::nullopt}},
      {"DOMAIN,a.com,MATCH", true, false, {RuleTone::tertiary, false, std::nullopt}},
      {"DOMAIN,a.com,MATCH", false, false, {RuleTone::error, true, std::nullopt}},
      {"DOMAIN,a.com,Streaming", true, false, {RuleTone::error, true, std::nullopt}},
      {"DOMAIN,a.com,Streaming", false, true, {RuleTone::tertiary, false, std::nullopt}},
      {"SUB-RULE,(NETWORK,tcp),sub", true, false, {RuleTone::error, true, std::nullopt}},
  };
  for (const auto& c : cases) {
    const Rule rule = ruleOf(c.line, 1);
    // An empty RuleValidator stands for having no validator at all, which is not the same as one
    // that accepts: the two give opposite results for the target Streaming.
    EXPECT_EQ(ruleValidity(rule, c.allowMatch, c.withValidator ? accepts : RuleValidator{}), c.expected) << c.line.toStdString();
  }
  const Rule group = ruleOf("DOMAIN,a.com,Streaming", 1);
  EXPECT_EQ(ruleTipMessage(group, ruleValidity(group, true, {})), "Streaming is an invalid policy");
  const RuleValidator refuses = [](const Rule&) { return std::optional<QString>("no such group"); };
  // This validity comes from a rule with the target DIRECT, yet the tip below is asked for with
  // the Streaming rule. Getting the validator's text there shows that a message stored in the
  // validity replaces the generic text about an invalid policy.
  const RuleValidity refused = ruleValidity(ruleOf("DOMAIN,a.com,DIRECT", 1), true, refuses);
  EXPECT_TRUE(refused.invalid) << "a validator's message wins even over a built-in target";
  EXPECT_EQ(ruleTipMessage(group, refused), "no such group");
  EXPECT_EQ(ruleTargetText(ruleOf("DOMAIN,a.com,match", 1), true), formsEn.matchTarget());
}

TEST(RulePresets, PresetOrderParsingAndPresence) {
  // The presets are passed in the reverse of their own order on purpose. Three rules come back,
  // one from blockQuic followed by two from lanDirect, and the size is asserted before the entries
  // are indexed.
  const QList<Rule> two = rulePresetRules({RulePreset::lanDirect, RulePreset::blockQuic});
  ASSERT_EQ(two.size(), 3);
  EXPECT_EQ(two[0].ruleAction, RuleAction::AND) << "preset order wins over ticking order";
  EXPECT_EQ(two[0].content, "((NETWORK,UDP),(DST-PORT,443))");
  EXPECT_EQ(two[0].ruleTarget, "REJECT-DROP");
  EXPECT_EQ(two[1].rawValue(), "GEOSITE,private,DIRECT");
  EXPECT_EQ(two[2].rawValue(), "GEOIP,LAN,DIRECT,no-resolve");

  // One preset can hold rules of different kinds: the first four here carry no-resolve and the
  // fifth is a logical AND rule, so the flag is checked on the first four only.
  const QList<Rule> loopback = rulePresetRules({RulePreset::blockLoopback});
  ASSERT_EQ(loopback.size(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(loopback[i].noResolve) << i;
  EXPECT_EQ(loopback[4].ruleAction, RuleAction::AND);

  const QList<Rule> torrent = rulePresetRules({RulePreset::bittorrentDirect});
  ASSERT_EQ(torrent.size(), 3);
  EXPECT_EQ(torrent[2].ruleAction, RuleAction::PROCESS_NAME_REGEX);
  // The pattern is anchored at both ends and ignores case, and its last group makes the .exe
  // ending optional, so qBittorrent.exe and qbittorrent both match while a longer name that merely
  // contains one does not. Only the entries ending in .* accept extra characters.
  EXPECT_EQ(torrent[2].content, "(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|bitcomet)(\\.exe)?$");
  EXPECT_EQ(torrent[2].ruleTarget, "DIRECT");

  // The content is the same as before but the id is not, so rules from two confirmations can stand
  // in one list without sharing an id.
  const QList<Rule> again = rulePresetRules({RulePreset::blockQuic});
  EXPECT_NE(again[0].id, two[0].id) << "each confirmation parses with new ids";

  // Presence is judged by what the rules say, and all rules of the preset must be found. The list
  // holds both lanDirect rules, so it counts as present; with only the GEOSITE rule left it does
  // not.
  EXPECT_TRUE(rulePresetPresent(RulePreset::lanDirect, two));
  EXPECT_FALSE(rulePresetPresent(RulePreset::blockDot, two));
  EXPECT_FALSE(rulePresetPresent(RulePreset::lanDirect, {two[1]})) << "half a preset is not present";
}

TEST(AddedRulesSearch, TermsMatchTypeNameOrLineInAnyCase) {
  const QList<Rule> rules{ruleOf("DOMAIN-SUFFIX,google.com,DIRECT", 1), ruleOf("DOMAIN,google.com,REJECT", 2),
                          ruleOf("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", 3)};
  // Returns the ids in the order the search yields them, so each comparison covers the order of
  // the visible rules as well as which ones remain.
  auto ids = [&](const QString& text) {
    QList<qint64> out;
    for (const auto& r : visibleAddedRules(rules, SearchQuery(text))) out << r.id;
    return out;
  };
  EXPECT_EQ(ids(""), (QList<qint64>{1, 2, 3}));
  // The underscore form occurs in the type's name and not in the rule line, while the hyphen form
  // in the next check is the line's own keyword. Both must find rule 1 and leave out rule 2, whose
  // type is plain DOMAIN.
  EXPECT_EQ(ids("domain_suffix"), QList<qint64>{1});
  EXPECT_EQ(ids("Domain-Suffix"), QList<qint64>{1});
  // The word google occurs in rules 1 and 2 but reject only in rule 2, so matching on either term
  // alone would return two ids.
  EXPECT_EQ(ids("google reject"), QList<qint64>{2}) << "both terms must occur";
  EXPECT_EQ(ids("no-resolve"), QList<qint64>{3});
  EXPECT_TRUE(ids("nothing").isEmpty());

  // The first set is the current selection and the second is what the search shows. Equal sets
  // toggle to nothing; otherwise the result is the visible set itself, so a selected rule 9 that
  // the search hides is dropped instead of staying selected unseen.
  EXPECT_EQ(selectAllOf({1, 2}, {1, 2}), QSet<qint64>{}) << "all visible selected: clears";
  EXPECT_EQ(selectAllOf({1, 9}, {1, 2}), (QSet<qint64>{1, 2})) << "selects exactly the visible, dropping hidden";
}

TEST(CustomIssueTexts, EveryKindHasItsText) {
  // Each row pairs one issue with its full English text. Literals are used so that a swapped
  // placeholder shows up, as in the dialer loop, where P appears twice and G once.
  const std::vector<std::pair<CustomIssue, QString>> table{
      {DialerLoopIssue{"P", "G"}, "P dials through G, which leads back to P, so the dial loops"},
      {MissingDialerIssue{"D"}, "The dialer proxy D does not exist"},
      {MissingTargetIssue{"X"}, "X is an invalid policy"},
      {MissingSubRuleIssue{"S"}, "S is an invalid SUB_RULE"},
      {MissingRuleSetIssue{"R"}, "R is an invalid rule set"},
      {InvalidPayloadIssue{RulePayloadError::network}, "Only tcp or udp is supported"},
      {InvalidPayloadIssue{RulePayloadError::numberRange}, "Enter numbers or ranges such as 80 or 8000-9000, separated by /"},
      {InvalidPayloadIssue{RulePayloadError::dscpRange}, "A DSCP mark cannot exceed 63"},
      {InvalidFilterIssue{"(a", "missing )"}, "(a is not a valid regex: missing )"},
      {InvalidEmptyFallbackIssue{"F"}, "The empty fallback must be a proxy, but F does not exist or is a proxy group"},
      {GroupLoopIssue{{"a", "b", "a"}}, QString::fromUtf8("Proxy groups reference each other in a loop: a › b › a")},
      {NoProxySourceIssue{}, "No proxies or proxy providers are selected, so the core rejects this group"},
      {MissingProvidersIssue{{"p1", "p2"}}, "These proxy providers do not exist: p1, p2"},
      {MissingProxiesIssue{{"A", "B"}}, "These proxies or policies do not exist: A, B"},
      {DuplicateNameIssue{"N"}, "The name N is already used by another proxy or proxy group"},
      {ReservedNameIssue{"DIRECT"}, "DIRECT is a built-in policy name and cannot be used here"},
      {EmptyNameIssue{}, "The name is empty"},
  };
  for (const auto& [issue, text] : table) EXPECT_EQ(customIssueMessage(issue, formsEn), text);
  EXPECT_EQ(customIssuesMessage({EmptyNameIssue{}}, formsEn), "The name is empty") << "one issue: its bare text";
  // Bullets and line breaks appear only from two issues on, in the order the issues are given.
  EXPECT_EQ(customIssuesMessage({EmptyNameIssue{}, MissingTargetIssue{"X"}}, formsEn),
            QString::fromUtf8("• The name is empty\n• X is an invalid policy"));
  // No parts give an empty optional and not an empty string, so a caller can tell an absent filter
  // from a blank one. Parts are joined with a backtick, and a | inside a part stays untouched
  // because it belongs to that part's regex.
  EXPECT_EQ(joinFilterParts({}), std::nullopt);
  EXPECT_EQ(joinFilterParts({"a", "b|c"}), "a`b|c");
}

TEST(FilterChecks, EmptyFiltersSkipTheCoreAndAFailedCheckIsNone) {
  state::Container c;
  // Two outcomes must be kept apart: an empty map means the check ran and found no errors, while
  // an empty optional means there is no answer. Blank filters give the empty map even though this
  // container has no connected core.
  const auto none = test::runSync(actions::checkFilters(c, {"", ""}));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->isEmpty());
  EXPECT_EQ(test::runSync(actions::checkFilters(c, {"(a"})), std::nullopt) << "no connected core: the check failed";
}

TEST(FilterChecks, DebouncedAndOnlyTheNewestAnswerCounts) {
  std::vector<QStringList> asked;
  std::vector<std::optional<QMap<int, QString>>> results;
  // The first answer arrives after the second request: it must be dropped.
  auto check = [&](QStringList filters) -> QCoro::Task<std::optional<QMap<int, QString>>> {
    asked.push_back(filters);
    // The delays make the answers arrive out of order. With the 30 ms debounce, fast answers about
    // 40 ms after its request, while slow still has most of its 200 ms to go.
    const int delay = filters.front() == "slow" ? 200 : 10;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return QMap<int, QString>{{0, filters.front()}};
  };
  FilterCheck checker(check, [&](std::optional<QMap<int, QString>> r) { results.push_back(r); }, 30);
  checker.request({"a"});
  checker.request({"ab"});
  checker.request({"slow"});
  // The slow check must have started before the next request is made. If fast came within the
  // debounce time it would simply replace slow, and dropping a late answer would not be tested at
  // all.
  ASSERT_TRUE(test::spinUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked.front(), QStringList{"slow"}) << "typing in a burst asks once, with the last text";
  checker.request({"fast"});
  ASSERT_TRUE(test::spinUntil([&] { return !results.empty(); }));
  // Waits beyond the 200 ms of the slow check, so its answer has had time to come in. Without this
  // the size check would pass merely because slow was still running.
  pump(300);
  ASSERT_EQ(results.size(), 1u) << "the superseded slow answer is dropped";
  EXPECT_EQ(results.front()->value(0), "fast");
}

namespace {

// Owns a top-level theme for one test and deletes it at the end, and with it, through Qt's parent
// ownership, the widgets placed under it. Widgets that live on the stack must be declared after
// the host, so that they are destroyed first and leave the theme's list of children before it is
// deleted.
struct ThemedHost {
  orvia::Theme* theme;
  ThemedHost() {
    const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    // The texts are installed before any component is put under the theme, as components read
    // their localized strings from there.
    test::installComponentTexts(theme);
    theme->resize(440, 640);
  }
  ~ThemedHost() { delete theme; }
};

}  // namespace

TEST(RuleFormWidget, NothingShowsBeforeSaveThenEachEditRevalidates) {
  ThemedHost host;
  state::Container c;
  std::optional<Rule> saved;
  // The callback is the only way a result leaves the form, so an empty saved after submit proves
  // that an invalid form was held back.
  auto* form = new RuleForm(c, std::nullopt, [&](const Rule& r) { saved = r; }, host.theme);
  host.theme->setChild(form);
  host.theme->show();
  EXPECT_EQ(form->ruleAction(), RuleAction::DOMAIN);
  EXPECT_EQ(form->target(), "DIRECT");
  EXPECT_EQ(form->issue(), std::nullopt);
  EXPECT_FALSE(form->page()->banner()->message().has_value()) << "no error before the first save";
  EXPECT_EQ(form->paramsSection(), nullptr) << "DOMAIN takes no options";

  // The first submit turns on validation for every later edit. The form starts with empty content,
  // so this one fails and marks both the banner and the content row.
  form->submit();
  EXPECT_FALSE(saved.has_value());
  EXPECT_EQ(form->page()->banner()->message(), formsEn.emptyTip(formsEn.content()));
  EXPECT_TRUE(form->contentRow()->invalid());

  form->setContent(QStringLiteral("e"));
  EXPECT_FALSE(form->page()->banner()->message().has_value()) << "the first character clears the banner";
  EXPECT_FALSE(form->contentRow()->invalid());

  // No second submit is made here: the message for 64 appears from the edit alone, since
  // validation stays on after the failed save. Changing the action also changes the rule by which
  // the same content is judged.
  form->setRuleAction(RuleAction::DSCP);
  form->setContent(QStringLiteral("64"));
  EXPECT_EQ(form->page()->banner()->message(), QStringLiteral("A DSCP mark cannot exceed 63"));
  form->setRuleAction(RuleAction::IP_CIDR);
  EXPECT_NE(form->paramsSection(), nullptr) << "IP-CIDR shows the additional parameters";
  form->setContent(QStringLiteral("10.0.0.0/8"));
  // A name that is not among the built-in targets is accepted by the form, which only requires the
  // target not to be empty.
  form->setTarget(QStringLiteral("Streaming"));
  form->submit();
  ASSERT_TRUE(saved.has_value()) << "a valid form returns its result";
  EXPECT_EQ(saved->ruleAction, RuleAction::IP_CIDR);
  EXPECT_EQ(saved->ruleTarget, "Streaming");
}

// A pick in a row's selection page builds that row anew: the keyboard comes back to the new
// row, not to the first row of the form.
TEST(RuleFormWidget, APickGivesTheKeyboardBackToTheRowThatOpenedThePage) {
  // The clock is declared first and so destroyed last, after the override and the widgets that use
  // it. With it the page transitions advance only when the test pumps frames, not with real time.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  ThemedHost host;
  orvia::setFrameClockOf(host.theme, &clock);
  host.theme->resize(440, 800);
  host.theme->setAttribute(Qt::WA_DontShowOnScreen);
  auto* navigator = new orvia::Navigator;
  host.theme->setChild(navigator);
  state::Container c;
  // Empty until the route's builder has run, which is why it is asserted after the first pump. As
  // a QPointer it would also turn null if the route deleted the form.
  QPointer<RuleForm> form;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    form = new RuleForm(c, std::nullopt, {}, parent);
    return form.data();
  }));
  host.theme->show();
  host.theme->activateWindow();
  // A widget has focus only while its window is the active one, and a window that is not shown on
  // screen is not activated by the window system. Without this the hasFocus check below would fail
  // whatever the form does.
  QApplication::setActiveWindow(host.theme);
  clock.pumpUntilIdle();
  ASSERT_TRUE(form);
  // After the pick this pointer may refer to a deleted row, so from then on it is only compared
  // and never followed.
  QWidget* row = form->targetRow();
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(row->hasFocus());
  form->pickTarget();  // what the row's tap runs
  clock.pumpUntilIdle();
  // By its own type: the sheet has no meta-object of its own for findChild to tell.
  SelectionSheet* sheet = nullptr;
  for (QWidget* w : host.theme->findChildren<QWidget*>()) {
    if (!sheet) sheet = dynamic_cast<SelectionSheet*>(w);
  }
  ASSERT_NE(sheet, nullptr);
  sheet->handleSelected(QStringLiteral("REJECT"));
  EXPECT_EQ(form->target(), QStringLiteral("REJECT"));
  // Objects released with deleteLater go only when their DeferredDelete events are delivered,
  // which pumping frames alone need not do. Deletions and frames alternate a few times, because
  // removing one widget can set off more work and move the focus again.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.pumpUntilIdle();
  }
  QWidget* now = form->targetRow();
  EXPECT_NE(now, row) << "the row is built anew";
  QWidget* focused = QApplication::focusWidget();
  // The focus may sit on the row or on a control inside it, and both count. The null test comes
  // first, as no widget at all may have the focus.
  EXPECT_TRUE(focused && (focused == now || now->isAncestorOf(focused)))
      << (focused ? focused->metaObject()->className() : "none") << " "
      << (focused ? focused->accessibleName().toStdString() : std::string());
}

// Texts the components paint themselves are laid out at the frame's text scale: each stands
// taller at 140 %, grows when the scale changes while it is shown (its layout asks again), is
// then as tall as one built at 140 %, and is as before back at 100 %.
TEST(FormKitWidgets, PaintedTextsFollowTheTextScale) {
  // Captured by copy in the factories, so the builds at 100 % and 140 % show the same remaining
  // time. Reading the clock anew for each could change the text and with it the height.
  const QDateTime now = QDateTime::currentDateTime();
  // The shifts are done in 64 bits because 10 << 30 is 10737418240, far beyond a 32-bit int. The
  // values stand for 1 GiB up and 2 GiB down out of 10 GiB.
  const SubscriptionInfo info{.upload = 1LL << 30, .download = 2LL << 30, .total = 10LL << 30, .expire = now.addDays(20).toSecsSinceEpoch()};
  // Holds a factory and not a widget, because each case is built twice: once to be rescaled while
  // shown and once directly at the larger scale for comparison.
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
  };
  const std::vector<Case> cases{
      {"error banner", [] { return new ErrorBanner(QStringLiteral("Content cannot be empty")); }},
      {"chip title", [now] { return new ChipTitle({.title = QStringLiteral("Home"), .chip = QStringLiteral("12"), .expire = now.addDays(3), .now = now}); }},
      {"expiry chip", [now] { return new ExpireChip(now.addDays(3), now); }},
      {"subscription info", [info] { return new SubscriptionInfoView(info); }},
      {"traffic meter", [info] { return new TrafficMeter(info); }},
      {"setting text card", [] { return SettingTextCard(QStringLiteral("Follow system"), true, [] {}); }},
      {"selectable text", [] { return manager::selectableText(QStringLiteral("The core stopped: exit code 2")); }},
      {"monospace value", [] { return monospaceValueText(QStringLiteral("127.0.0.1:7890"), orvia::AppTextStyle::footnote, false, nullptr); }},
  };
  // Shows one widget under its own theme, so two rigs can be alive at once with different text
  // scales.
  struct Rig {
    ThemedHost host;
    QWidget* widget;
    explicit Rig(const Case& c, double scale) {
      // Provided before the widget is made, so its first layout already uses this scale; the
      // second rig depends on that to serve as the reference.
      orvia::Scope<orvia::TextScale>::provide(host.theme, orvia::TextScale{scale});  // as the frame does
      auto* column = new QWidget(host.theme);
      host.theme->setChild(column);
      auto* layout = new QVBoxLayout(column);
      widget = c.make();
      layout->addWidget(widget);
      // The stretch takes the spare height of the window. Without it the widget could be stretched
      // to fill the column, and its height would no longer tell how tall its text is.
      layout->addStretch(1);
      host.theme->show();
      settle();
    }
    void settle() {
      // Only the error banner grows over time, so only for it does this wait; for other widgets
      // the cast gives null and the condition holds at once.
      test::spinUntil([&] { return !dynamic_cast<ErrorBanner*>(widget) || static_cast<ErrorBanner*>(widget)->shown() >= 1.0; }, 2000);
      // The condition is never true, so this simply runs the event loop for 30 ms, giving the
      // layout requests posted by a new scale time to be carried out.
      test::spinUntil([] { return false; }, 30);
    }
  };
  for (const Case& c : cases) {
    Rig rig(c, 1.0);
    const int plain = rig.widget->height();
    ASSERT_GT(plain, 0) << c.name;
    orvia::Scope<orvia::TextScale>::provide(rig.host.theme, orvia::TextScale{1.4});
    rig.settle();
    const int live = rig.widget->height();
    EXPECT_GT(live, plain) << c.name << ": a live change lays the text out again";
    Rig built(c, 1.4);
    EXPECT_EQ(live, built.widget->height()) << c.name << ": as built at the scale";
    // Asks for at least 3 pixels more, so a difference from rounding alone does not count as
    // following the scale.
    EXPECT_GE(built.widget->height(), plain + 3) << c.name;
    orvia::Scope<orvia::TextScale>::provide(rig.host.theme, orvia::TextScale{1.0});
    rig.settle();
    EXPECT_EQ(rig.widget->height(), plain) << c.name << ": back at 100 %";
  }
}

TEST(FormKitWidgets, BannerTakesNoSpaceWithoutMessageAndButtonsShowTheirTooltips) {
  ThemedHost host;
  auto* banner = new ErrorBanner(std::nullopt, host.theme);
  EXPECT_EQ(banner->heightForWidth(400), 0);
  EXPECT_TRUE(banner->accessibleName().isEmpty());
  std::vector<QWidget*> announced;
  // The observer outlives this test unless it is removed, and it refers to the local vector, so it
  // is cleared again right after the one message it should record.
  orvia::setLiveRegionObserver([&](QWidget* w) { announced.push_back(w); });
  banner->setMessage(QStringLiteral("Content cannot be empty"));
  orvia::setLiveRegionObserver({});
  // The painted text is what a screen reader reads, announced as it appears; gone with the message.
  EXPECT_EQ(banner->accessibleName(), QStringLiteral("Content cannot be empty"));
  EXPECT_EQ(announced, std::vector<QWidget*>{banner});
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(test::spinUntil([&] { return banner->shown() >= 1.0; }, 2000));
  // The timer starts slightly after the message is set, so the measured time can be a little under
  // the full 300 ms. The bound of 200 allows for that and still fails if the banner appears at
  // once.
  EXPECT_GE(t.elapsed(), 200) << "the banner grows over 300 ms";
  EXPECT_GT(banner->heightForWidth(400), 40);
  banner->setMessage(std::nullopt);
  EXPECT_TRUE(banner->accessibleName().isEmpty());

  // These buttons live on the stack but have the theme as parent. Being declared after the host,
  // they are destroyed before it and unregister themselves, so the theme does not delete them a
  // second time.
  EntryButton add([] {}, true, host.theme);
  EntryButton remove([] {}, false, host.theme);
  EXPECT_EQ(add.button()->iconConfig().tooltip, formsEn.add());
  EXPECT_EQ(remove.button()->iconConfig().tooltip, formsEn.remove());

  FormRowSecretTextField secret(FormFieldConfig{.text = QStringLiteral("s3cret")}, host.theme);
  EXPECT_TRUE(secret.obscured());
  EXPECT_EQ(secret.toggle()->iconConfig().tooltip, formsEn.showPassword());
  secret.flip();
  EXPECT_FALSE(secret.obscured());
  EXPECT_EQ(secret.toggle()->iconConfig().tooltip, formsEn.hidePassword());

  // While saving, the action stays in place with its loading mark but has no callback, although
  // the page was given one, so a second press cannot start another save. Only showSave removes the
  // action altogether.
  FormPageConfig page{.title = QStringLiteral("Edit"), .onSave = [] {}, .saving = true};
  const auto action = formSaveAction(page);
  ASSERT_TRUE(action.has_value());
  EXPECT_TRUE(action->isLoading);
  EXPECT_FALSE(action->onPressed) << "saving: the action does nothing";
  page.showSave = false;
  EXPECT_FALSE(formSaveAction(page).has_value());
}

// A click on a row's title gives the keyboard to the row's field, so what the user types next
// lands in it, also when the field sits in a box beside other controls (an e-mail address with
// its domain picker); such a box takes the rest of the row, so an ordinary address shows whole.
TEST(FormKitWidgets, AClickOnARowTitleFocusesItsFieldAndFieldsTakeTheRestOfTheRow) {
  ThemedHost host;
  host.theme->resize(400, 300);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* plainField = formRowTextField(FormFieldConfig{});
  auto* plainRow = new FormRow(FormRowConfig{.title = QStringLiteral("Confirm password"), .trailing = plainField});
  auto* box = new QWidget;
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  auto* emailField = formRowTextField(FormFieldConfig{.text = QStringLiteral("omer11@example.com")}, box);
  // The stretch factor makes the field fill its box; the row in turn has to give the box the width
  // left beside the title, which the last loop checks.
  boxLayout->addWidget(emailField, 1);
  auto* boxRow = new FormRow(FormRowConfig{.title = QStringLiteral("E-mail"), .trailing = box});
  // A secret field in a box of its own, as the sign-up form places it.
  auto* secretBox = new QWidget;
  auto* secretLayout = new QHBoxLayout(secretBox);
  secretLayout->setContentsMargins(0, 0, 0, 0);
  auto* secret = new FormRowSecretTextField(FormFieldConfig{}, secretBox);
  secretLayout->addWidget(secret, 1);
  auto* secretRow = new FormRow(FormRowConfig{.title = QStringLiteral("Password"), .trailing = secretBox});
  for (QWidget* row : {static_cast<QWidget*>(plainRow), static_cast<QWidget*>(boxRow), static_cast<QWidget*>(secretRow)})
    layout->addWidget(row);
  layout->addStretch();
  host.theme->setChild(column);
  host.theme->show();
  QApplication::setActiveWindow(host.theme);
  // Activation can arrive later through the event loop, and the clicks below can move the keyboard
  // focus only in an active window.
  ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == host.theme; }));
  const struct {
    FormRow* row;
    orvia::TextField* field;
  } rows[] = {{plainRow, plainField}, {boxRow, emailField}, {secretRow, secret->field()}};
  // The order matters for the typing that follows: the secret row is clicked last, so its field is
  // the one that must receive the keys.
  for (const auto& r : rows) {
    QWidget* title = r.row->titleLabel();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_TRUE(r.field->isAncestorOf(QApplication::focusWidget()) || r.field->hasFocus())
        << title->property("text").toString().toStdString();
  }
  // The keys go to whichever widget has the focus, not to the field by name, so the text arrives
  // only if the click really moved the keyboard there.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
  EXPECT_EQ(secret->field()->text(), QStringLiteral("typed"));
  // The address's box takes the rest of the row after its title, as a plain field does.
  for (const auto& r : rows) {
    QWidget* trailing = r.row->trailingControl();
    // An exact equality, so unused space fails as well as overlap. For example, in a parent 368
    // wide with a title of 100, the control must be 368 - 100 - 16 = 252 wide.
    EXPECT_EQ(trailing->width(), trailing->parentWidget()->width() - r.row->titleLabel()->width() - 16);
  }
}

// The info button is made before its row joins the window: its error colour is the one of the
// theme it is shown under, and follows a theme set later.
// Beside a trailing control a form row's title gets half the room and two lines, then it is cut
// with the whole title as its tooltip; a short title stays whole and has none. The picker value
// of a group form row keeps one line and is cut when the row leaves it too little room.
TEST(FormKitWidgets, RowTitlesTakeTwoLinesThenCutWithATooltip) {
  orvia::Theme host(orvia::ThemeData::create({}));
  host.resize(400, 400);
  test::installComponentTexts(&host);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  const QString longTitle = QStringLiteral("Address of the subscription server that this profile downloads from every day");
  auto* longRow = new FormRow(FormRowConfig{.title = longTitle, .trailing = formRowTextField(FormFieldConfig{.hint = QStringLiteral("URL")})});
  auto* shortRow = new FormRow(FormRowConfig{.title = QStringLiteral("Name"), .trailing = formRowTextField(FormFieldConfig{})});
  auto* picker = new QWidget;
  // Fixed at 150 pixels so that the long value cannot fit, whatever the width of the window.
  picker->setFixedWidth(150);
  auto* pickerLayout = new QVBoxLayout(picker);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  pickerLayout->addWidget(formPickerTrailing(QStringLiteral("a-default-proxy-name-that-does-not-fit-here"), {}));
  column->addWidget(longRow);
  column->addWidget(shortRow);
  column->addWidget(picker);
  column->addStretch(1);
  host.setChild(page);
  host.show();
  // Handling one layout request can post another for a parent or child, so several rounds are run
  // before any size is read.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  auto* title = dynamic_cast<TooltipText*>(longRow->titleLabel());
  ASSERT_NE(title, nullptr);
  // Rounded up to whole pixels, as widget heights are integers; with the plain fraction, two
  // correct lines could come out above the limit.
  const int line = int(std::ceil(QFontMetricsF(title->font()).lineSpacing()));
  EXPECT_EQ(title->linesAt(title->width()).lines.size(), 2);
  EXPECT_LE(title->height(), 2 * line) << "two lines, not five";
  // The title's share is half of what remains once 16 pixels are taken off: a row 376 wide allows
  // (376 - 16) / 2 = 180.
  EXPECT_LE(title->width(), (longRow->width() - 16) / 2) << "half of the room";
  // Must hold before the tooltip is read: a title that fits has none, as the short row shows, and
  // the next line would then follow a null pointer.
  ASSERT_TRUE(title->cut());
  EXPECT_EQ(title->tooltip()->message(), longTitle);
  auto* whole = dynamic_cast<TooltipText*>(shortRow->titleLabel());
  ASSERT_NE(whole, nullptr);
  EXPECT_FALSE(whole->cut());
  EXPECT_EQ(whole->tooltip(), nullptr);
  auto* value = dynamic_cast<TooltipText*>(picker->findChild<QWidget*>(QStringLiteral("pickerValue")));
  ASSERT_NE(value, nullptr);
  EXPECT_LE(value->geometry().right(), picker->width()) << "inside its row";
  EXPECT_TRUE(value->cut());
  const QStringList shown = value->linesAt(value->width()).lines;
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.front().startsWith(QStringLiteral("a-default")) && shown.front().endsWith(QChar(0x2026)))
      << "cut at its end with an ellipsis: " << shown.front().toStdString();
}

TEST(FormKitWidgets, InfoButtonTakesTheErrorColourOfTheThemeItIsShownUnder) {
  const auto seed = orvia::Color::fromArgb(0xFF007AFF);
  const auto dark = orvia::seededColorScheme(orvia::Brightness::dark, seed);
  orvia::Theme host(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = dark}));
  test::installComponentTexts(&host);
  auto* info = new InfoMessageButton(QStringLiteral("The link is too long"));
  // Joins the theme only after it is built, so a colour looked up once in the constructor could
  // not be the dark scheme's error colour checked next.
  info->setParent(&host);
  EXPECT_EQ(info->resolvedConfig().foregroundColor, dark.error);
  const auto light = orvia::seededColorScheme(orvia::Brightness::light, seed);
  // Guards the last colour check: if both schemes had the same error colour, it would pass even
  // for a button that ignores the new theme.
  ASSERT_NE(light.error, dark.error);
  host.setData(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = light}));
  QCoreApplication::processEvents();
  EXPECT_EQ(info->resolvedConfig().foregroundColor, light.error);
  EXPECT_EQ(info->iconConfig().tooltip, formsEn.tip());
}

TEST(FormKitWidgets, BatchFooterFollowsTheParseAndHidesForBlankText) {
  ThemedHost host;
  QString typed;
  BatchSection batch(BatchSectionConfig{.onChanged = [&](const QString& text) { typed = text; }}, host.theme);
  ASSERT_TRUE(batch.field()->config().decoration.has_value());
  EXPECT_EQ(batch.field()->config().decoration->hintText, std::optional<QString>(formsEn.batchUrlInputTip()));
  EXPECT_EQ(batch.field()->config().minLines, std::optional<int>(4));
  // Two accepted entries and a count of 1 beside them; these are the two numbers the footer must
  // show later.
  ParsedInput<QString> parsed{{"https://a.example", "https://b.example"}, 1, {}};
  batch.setParsed(std::optional<ParsedInput<QString>>(parsed));
  EXPECT_EQ(batch.footerText(), std::nullopt) << "no text: no footer, even with a parse result";
  batch.field()->setText(QStringLiteral("  \n  "));
  EXPECT_EQ(batch.footerText(), std::nullopt) << "white space only";
  // Three lines are typed, but the footer's 2 and 1 come from the parse result handed in, not from
  // counting lines. The section does no parsing for its footer here; it needs both a text that is
  // not blank and a result.
  batch.field()->setText(QStringLiteral("https://a.example\nhttps://b.example\nhttps://c.example"));
  batch.setParsed(std::optional<ParsedInput<QString>>(parsed));
  EXPECT_EQ(batch.footerText(), formsEn.batchPreviewTip(2, 1));
  // An empty optional takes the result away while the text stays, which shows that text alone is
  // not enough for a footer either.
  batch.setParsed(std::optional<ParsedInput<QString>>());
  EXPECT_EQ(batch.footerText(), std::nullopt);
}

TEST(FormKitWidgets, PinnedIssuesBannerStaysAtTheTopWhileTheEntriesScroll) {
  ThemedHost host;
  auto* page = new SliverCustomIssuesBanner({}, host.theme);
  page->resize(440, 640);
  // Thirty entries of 60 pixels make 1800 against a page of 640, so the scroll to 400 below is
  // within range and really moves them.
  for (int i = 0; i < 30; ++i) {
    auto* entry = new QWidget;
    entry->setFixedHeight(60);
    page->column()->add(entry);
  }
  host.theme->setChild(page);
  host.theme->show();
  EXPECT_EQ(page->banner()->height(), 0) << "no issues: no room taken";
  page->setIssues({CustomIssue{EmptyNameIssue{}}});
  // Waits for the animation and the laid-out height together, as the banner may report being fully
  // shown before the layout has given it its room. The top position is read only after that, so
  // growth is not mistaken for scrolling.
  ASSERT_TRUE(test::spinUntil([&] { return page->banner()->shown() >= 1.0 && page->banner()->height() > 40; }, 2000));
  const int top = page->banner()->y();
  page->column()->verticalScrollBar()->setValue(400);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->banner()->y(), top) << "pinned while the entries scroll";
  EXPECT_EQ(page->banner()->x(), 16);
  // The banner keeps 16 pixels free on each side of the page: 440 - 32 = 408.
  EXPECT_EQ(page->banner()->width(), 440 - 32);
}

TEST(SelectionSheets, PickToRemoveFoldsEachPickAwayAndClosesWhenNothingRemains) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  // False here means that animations run, so the fold can be caught halfway.
  orvia::ScopedAnimationsDisabled animations{false};
  QWidget host;
  orvia::setFrameClockOf(&host, &clock);
  test::installComponentTexts(&host);
  host.resize(400, 800);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* navigator = new orvia::Navigator(&host);
  navigator->setGeometry(host.rect());
  host.show();
  // A blank page lies beneath the sheet, because the sheet can be closed only when there is a page
  // to go back to. The canPop checks at the end rely on exactly two pages: true while the sheet is
  // open, false once it has closed.
  navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  clock.pumpUntilIdle();
  QStringList picked;
  QPointer<SelectionSheet> sheet;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Add"),
                                                    .sections = {{QStringLiteral("One"), {"a", "b"}, {}},
                                                                 {QStringLiteral("Two"), {"c"}, {}}},
                                                    .onSelected = [&](const QString& v) { picked << v; },
                                                    .removePicked = true},
                               parent);
    return sheet.data();
  }));
  clock.pumpUntilIdle();
  ASSERT_TRUE(sheet);
  // Looks a row up by its accessible name and returns its place in its group, which decides the
  // rounded corners. An empty optional means the option is no longer listed.
  const auto positionOf = [&](const QString& label) -> std::optional<orvia::ItemPosition> {
    for (QWidget* row : sheet->rows()) {
      if (row->accessibleName() == label) return static_cast<orvia::DecorationListItem*>(row)->config().position;
    }
    return std::nullopt;
  };
  EXPECT_EQ(positionOf("a"), orvia::ItemPosition::start);

  sheet->handleSelected("a");
  EXPECT_EQ(picked, QStringList{"a"}) << "called at once";
  EXPECT_TRUE(sheet->isLeaving("a"));
  EXPECT_EQ(positionOf("a").has_value(), true) << "still listed while it folds";
  // Positions are worked out among the options that stay, so b becomes both first and last of its
  // section as soon as a is picked, although the row of a is still there.
  EXPECT_EQ(positionOf("b"), orvia::ItemPosition::startAndEnd) << "the neighbour takes over the corners";
  // Searches the built rows anew on each call, since the list may rebuild them between frames. The
  // fold wraps the real row, so the option's name is found on its child.
  const auto folding = [&]() -> orvia::EntryTransition* {
    for (QWidget* w : sheet->list()->builtRows()) {
      auto* fold = dynamic_cast<orvia::EntryTransition*>(w);
      if (fold && fold->child()->accessibleName() == u"a") return fold;
    }
    return nullptr;
  };
  // Two frames, 166 ms in all, take the fold partway. The checks after them hold only in between:
  // the height is above zero but below that of the full row.
  clock.pump(orvia::milliseconds(16));
  clock.pump(orvia::milliseconds(150));
  // The changed height reaches the list as a posted layout request; delivering it and placing the
  // rows at once makes the heights read next belong to this frame.
  QCoreApplication::sendPostedEvents(sheet->list(), QEvent::LayoutRequest);
  sheet->list()->placeNow();
  ASSERT_NE(folding(), nullptr);
  EXPECT_GT(folding()->height(), 0);
  EXPECT_LT(folding()->height(), folding()->child()->height()) << "the row folds as it leaves";
  // A picked option is first leaving and becomes removed only when its fold has ended, so the two
  // sets must not be treated as one.
  EXPECT_FALSE(sheet->removed().contains("a"));
  clock.pumpUntilIdle();
  EXPECT_TRUE(sheet->removed().contains("a"));
  EXPECT_FALSE(positionOf("a").has_value()) << "gone once the fold has ended";

  // The only option of its section, so the whole second section empties while the sheet stays open
  // for b.
  sheet->handleSelected("c");
  clock.pumpUntilIdle();
  EXPECT_FALSE(positionOf("c").has_value());
  ASSERT_TRUE(navigator->canPop());
  sheet->handleSelected("b");
  EXPECT_EQ(picked, (QStringList{"a", "c", "b"}));
  // Checked before any further frame is pumped, so the sheet must have been closed by
  // handleSelected itself and not by the end of an animation.
  EXPECT_FALSE(navigator->canPop()) << "the last option closes the sheet without waiting for a fold";
  clock.pumpUntilIdle();
}

TEST(SelectionSheets, SearchKeepsMatchingOptionsAndDropsEmptySections) {
  const std::vector<SelectionSection> sections{{std::nullopt, {"DIRECT", "REJECT", "MATCH"}, {}},
                                               {QStringLiteral("Groups"), {"Streaming", "Games"}, {}}};
  // The same kind of label the rule form shows for targets, so the search works on what the user
  // reads. MATCH has a localized label here, while the group names stand for themselves.
  const auto label = [](const QString& v) { return ruleTargetLabel(v, true); };
  // The query occurs in the label of MATCH but not in the value, so a search over values alone
  // would find nothing and return no section.
  const auto byLabel = matchingSections(sections, SearchQuery("match-target"), label);
  ASSERT_EQ(byLabel.size(), 1u);
  EXPECT_EQ(byLabel[0].items, std::vector<QString>{"MATCH"}) << "the label is searched, not only the value";
  // Upper case finds Streaming but not Games, and the untitled section has no match and disappears
  // with its three options.
  const auto groups = matchingSections(sections, SearchQuery("STREAM"), label);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, "Groups");
  EXPECT_EQ(matchingSections(sections, SearchQuery(""), label).size(), 2u);
  // The last argument names options that have already been picked away. Both groups are in it, so
  // their section goes even though the empty query matches everything, and only the untitled one
  // remains.
  const auto left = matchingSections(sections, SearchQuery(""), label, {"Streaming", "Games"});
  ASSERT_EQ(left.size(), 1u) << "a section whose options all left loses its header";
}
