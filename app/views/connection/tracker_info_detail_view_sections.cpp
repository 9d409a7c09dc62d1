// The sections of a connection's detail sheet (tracker_info_detail_view.h).
#include <algorithm>

#include "components/page_bits.h"
#include "components/record/detail_rows.h"
#include "components/record/record_rows.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/theme.h"
#include "views/connection/requests_view.h"
#include "views/connection/tracker_info_columns.h"

namespace veldra {

namespace {

// An unset mode becomes an empty text, which textRows drops, so the DNS row shows only when a mode
// is recorded.
QString dnsModeName(const std::optional<DnsMode>& mode) {
  if (!mode) return {};
  return enumNameQ(*mode);
}

// Makes widgets only for rows with a value and keeps the given order, so a sparse record yields a
// shorter section, not blank rows.
std::vector<QWidget*> textRows(const std::vector<std::pair<QString, QString>>& rows) {
  std::vector<QWidget*> out;
  for (const auto& [label, value] : rows) {
    if (!value.isEmpty()) out.push_back(detailRow(detailText(label, value)));
  }
  return out;
}

}  // namespace

// The overview of one connection: basic info, addresses and proxies.
std::vector<QWidget*> trackerInfoDetailSections(const TrackerInfo& r) {
  const AppLocalizations l10n;
  std::vector<QWidget*> sections;
  // The amounts here are totals, so they take the default of trackerAmountText, without "/s".
  sections.push_back(detailSection(l10n.basicInfo(), textRows({{l10n.creationTime(), showFull(r.start)},
                                                              {l10n.networkType(), r.metadata->network},
                                                              {l10n.process(), r.progressText()},
                                                              {l10n.rule(), r.ruleText()},
                                                              {l10n.upload(), trackerAmountText(r.upload)},
                                                              {l10n.download(), trackerAmountText(r.download)}})));
  // endpointText gives an empty text for a missing address even when a port is known, and joining
  // an empty GeoIP list does the same, so such rows drop out.
  sections.push_back(detailSection(
      l10n.address(), textRows({{l10n.host(), r.metadata->host},
                                {l10n.source(), endpointText(r.metadata->sourceIP, r.metadata->sourcePort)},
                                {l10n.destination(), endpointText(r.metadata->destinationIP, r.metadata->destinationPort)},
                                {l10n.destinationGeoIP(), r.metadata->destinationGeoIP.join(QLatin1Char(' '))},
                                {l10n.destinationIPASN(), r.metadata->destinationIPASN},
                                {l10n.remoteDestination(), r.metadata->remoteDestination}})));
  // Kept in a variable, unlike the rows above, because the chain row is appended before the
  // section is made.
  std::vector<QWidget*> proxies = textRows({{l10n.specialProxy(), r.metadata->specialProxy},
                                            {l10n.specialRules(), r.metadata->specialRules},
                                            {l10n.dnsMode(), dnsModeName(r.metadata->dnsMode)}});
  // The chain, outermost group first, exit node last; the row copies nothing.
  QStringList chain;
  // chains starts with the exit, so a list of exit and group becomes group, then exit. With an
  // empty list the loop does not run.
  for (auto i = r.chains.size(); i-- > 0;) chain << r.chains[i];
  DetailRowData chainRow{l10n.proxyChains(), QString()};
  // Outermost group first, each after the first behind an arrow.
  chainRow.valueWidget = new DetailChipWrap(chain, true);
  chainRow.valueWidget->setObjectName(QStringLiteral("proxyChainWrap"));
  // This row is added without a test for emptiness, so the section has it even when the three
  // texts above are all empty.
  proxies.push_back(detailRow(chainRow));
  sections.push_back(detailSection(l10n.proxies(), std::move(proxies)));
  return sections;
}

}  // namespace veldra
