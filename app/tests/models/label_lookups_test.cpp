/*
 * Checks the lookups that turn a width into a column count and an enumeration or locale into
 * display text. Labels are compared with the AppLocalizations getters rather than literals, so
 * rewording a translation leaves these tests valid while a wrong mapping fails.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "models/label_lookups.h"

namespace veldra {
namespace {

TEST(LabelLookups, GridColumnsFollowTheWidth) {
  struct Case {
    double width;
    int columns;
  };
  // The counts fit columns 300 wide with gaps of 12: two need 612, so 624 gives 2 and 500 gives 1.
  // Width 0 still gives one column, and 4000, with room for twelve, stops at 3.
  for (const Case& c : {Case{1000, 3}, Case{500, 1}, Case{0, 1}, Case{624, 2}, Case{4000, 3}}) {
    EXPECT_EQ(getProfilesColumns(c.width, 300, 12), c.columns) << c.width;
  }
  struct ProxiesCase {
    double width;
    int loose, standard, tight;
  };
  // The step lies just above 500: loose goes from 1 to 2 at 501. Standard is one column more than
  // loose in these cases, and tight two more.
  for (const ProxiesCase& c : {ProxiesCase{100, 1, 2, 3}, ProxiesCase{760, 3, 4, 5}, ProxiesCase{500, 1, 2, 3},
                               ProxiesCase{501, 2, 3, 4}}) {
    EXPECT_EQ(getProxiesColumns(ProxiesLayout::loose, c.width), c.loose) << c.width;
    EXPECT_EQ(getProxiesColumns(ProxiesLayout::standard, c.width), c.standard) << c.width;
    EXPECT_EQ(getProxiesColumns(ProxiesLayout::tight, c.width), c.tight) << c.width;
  }
}

TEST(LabelLookups, EnumerationsReadTheirMessageKeys) {
  const AppLocalizations l10n;
  EXPECT_EQ(label(PageLabel::proxies), l10n.nodeList());
  EXPECT_EQ(label(PageLabel::dns), l10n.dnsQueries());
  EXPECT_EQ(label(PageLabel::zavedoAccount), l10n.zavedoGeneralSettings());
  EXPECT_EQ(label(ProxyCardType::compact), l10n.compact());
  EXPECT_EQ(label(ProxiesType::tab), l10n.tab());
  EXPECT_EQ(label(ColorStyle::monochrome), l10n.monochromeScheme());
  EXPECT_EQ(label(ColorStyle::vivid), l10n.vividStyle());

  EXPECT_EQ(title(RecordFacetKind::network), std::optional<QString>(l10n.protocol()));
  EXPECT_EQ(title(RecordFacetKind::level), std::optional<QString>(l10n.logLevel()));
  // Some kinds have no title, which is reported as nullopt rather than as empty text.
  EXPECT_EQ(title(RecordFacetKind::mitm), std::nullopt);
  EXPECT_EQ(title(RecordFacetKind::rcode), std::nullopt);

  EXPECT_EQ(label(Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")}), l10n.zhCN());
  EXPECT_EQ(label(Locale{QStringLiteral("ja")}), l10n.ja());
  // A language without a table is labelled with its own text form.
  EXPECT_EQ(label(Locale{QStringLiteral("de")}), QStringLiteral("de"));
  // The text form joins language and region with an underscore.
  EXPECT_EQ(label(Locale{QStringLiteral("pt"), std::nullopt, QStringLiteral("BR")}), QStringLiteral("pt_BR"));
}

}  // namespace
}  // namespace veldra
