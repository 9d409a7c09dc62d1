/*
 * Turns validation issues of a custom profile into localised sentences. A single issue is
 * dispatched on its variant type to the matching message, and the list form calls that for each
 * entry and lays out the results.
 */
#include "models/custom_issue_text.h"

#include "l10n/app_localizations.h"
#include "models/rule.h"

namespace veldra {

namespace {

// Inherits from several lambdas and exposes all their call operators, so overload resolution picks
// the one for the issue's type.
template <class... F>
struct IssueVisitor : F... {
  using F::operator()...;
};
// Lets the visitor be built from a plain list of lambdas, whose types cannot be written out.
template <class... F>
IssueVisitor(F...) -> IssueVisitor<F...>;

}  // namespace

QString customIssueMessage(const CustomIssue& issue, const AppLocalizations& l10n) {
  // std::visit needs a handler for every alternative, so adding a type to CustomIssue without a
  // lambda here fails to compile. Lists are joined before they enter the message: a loop through A
  // and B is passed as "A › B".
  return std::visit(
      IssueVisitor{
          [&](const DialerLoopIssue& i) { return l10n.customIssueDialerLoop(i.proxy, i.target); },
          [&](const MissingDialerIssue& i) { return l10n.customIssueMissingDialer(i.name); },
          [&](const MissingTargetIssue& i) { return l10n.invalidPolicy(i.name); },
          [&](const MissingSubRuleIssue& i) { return l10n.invalidSubRule(i.name); },
          [&](const MissingRuleSetIssue& i) { return l10n.invalidRuleSet(i.name); },
          [&](const InvalidPayloadIssue& i) { return rulePayloadErrorText(i.error, l10n); },
          [&](const InvalidFilterIssue& i) { return l10n.customIssueInvalidFilter(i.name, i.message); },
          [&](const InvalidEmptyFallbackIssue& i) { return l10n.customIssueInvalidEmptyFallback(i.name); },
          [&](const GroupLoopIssue& i) { return l10n.customIssueGroupLoop(i.names.join(QStringLiteral(" › "))); },
          [&](const NoProxySourceIssue&) { return l10n.customIssueNoProxySource(); },
          [&](const MissingProvidersIssue& i) { return l10n.customIssueMissingProviders(i.names.join(", ")); },
          [&](const MissingProxiesIssue& i) { return l10n.customIssueMissingProxies(i.names.join(", ")); },
          [&](const DuplicateNameIssue& i) { return l10n.customIssueDuplicateName(i.name); },
          [&](const ReservedNameIssue& i) { return l10n.customIssueReservedName(i.name); },
          [&](const EmptyNameIssue&) { return l10n.customIssueEmptyName(); },
      },
      issue);
}

QString customIssuesMessage(const QList<CustomIssue>& issues, const AppLocalizations& l10n) {
  // An empty list skips this branch and the loop below, and gives an empty string.
  if (issues.size() == 1) return customIssueMessage(issues.first(), l10n);
  QStringList lines;
  for (const auto& issue : issues) lines << QStringLiteral("• ") + customIssueMessage(issue, l10n);
  return lines.join('\n');
}

}  // namespace veldra
