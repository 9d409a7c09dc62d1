/*
 * Pins down the small helpers for text, numbers, dates, collections and search by feeding them
 * fixed inputs and comparing exact results. Most checks are plain calls, with edge cases such as
 * blank, missing, oversized or malformed input next to the ordinary ones. A few depend on state
 * outside the call: the process's time zone, the current clock and the captured log. Those tests
 * put their own value in place before calling the helper.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "models/collection_utils.h"
#include "l10n/date_format.h"
#include "models/number_format.h"
#include "base/search.h"
#include "base/text_utils.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(TextUtils, FirstValidAndAddresses) {
  // Missing and blank candidates are skipped, and the winner comes back trimmed.
  EXPECT_EQ(takeFirstValid(QString("  "), {std::nullopt, QString("  "), QString(" b ")}), "b");
  EXPECT_EQ(takeFirstValid(std::nullopt, {}), "");

  // The password holds an at sign itself, so the host must begin after the last one.
  const auto withAt = webUri("http://user:p@ss@example.com:8080/sub?token=1");
  ASSERT_TRUE(withAt);
  EXPECT_EQ(withAt->host(), "example.com");
  EXPECT_EQ(withAt->port(), 8080);
  EXPECT_TRUE(isUrl("HTTPS://Example.com/a"));
  EXPECT_TRUE(isUrl("ftp://files.example.com"));
  EXPECT_FALSE(isUrl("mailto:someone@example.com"));
  // An address needs a host: a known scheme with only a path is refused.
  EXPECT_FALSE(isUrl("http:///path-only"));
  EXPECT_FALSE(isUrl("vmess://abc"));
  EXPECT_FALSE(isUrl("not a url"));

  EXPECT_EQ(toMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(std::get<QStringList>(splitByMultipleSeparators("a, b;;c")), QStringList({"a", "b", "c"}));
  // With fewer than two parts the answer is the original text, spaces and comma included, and not
  // a list of one.
  EXPECT_EQ(std::get<QString>(splitByMultipleSeparators(" a ,")), " a ,");
  EXPECT_EQ(take("abc", 2), "ab");
  EXPECT_EQ(take("abc", 9), "abc");
}

TEST(TextUtils, NamesFlagsLinksAndData) {
  // A leading dot starts the name, not an extension; otherwise only the part after the last dot
  // goes.
  EXPECT_EQ(fileStem(".hidden"), ".hidden");
  EXPECT_EQ(fileStem("a.b.c"), "a.b");
  EXPECT_EQ(fileStem("noext"), "noext");
  EXPECT_EQ(urlFileName("https://x.org/flags/de.png?x=1"), "de.png");
  EXPECT_EQ(urlFileName("https://x.org/a/b/"), "b");
  EXPECT_EQ(urlFileName("https://x.org"), "");

  EXPECT_EQ(countryFlagEmoji("us"), QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"));
  // Only two letters make a flag, in either case; other codes come back unchanged.
  EXPECT_EQ(countryFlagEmoji("USA"), "USA");
  EXPECT_EQ(countryFlagEmoji("u1"), "u1");

  EXPECT_TRUE(isShareLink("SS://YWVzOnBhc3M@host:1"));
  EXPECT_TRUE(isShareLink("hy2+realm://x"));
  // One link per text: a line break inside rules it out, as does having nothing after the scheme.
  EXPECT_FALSE(isShareLink("vmess://a\nvless://b"));
  EXPECT_FALSE(isShareLink("vmess://"));
  EXPECT_FALSE(isShareLink("://x"));
  EXPECT_FALSE(isShareLink("http://x"));

  EXPECT_TRUE(isSvg("data:image/svg+xml;base64,AAAA"));
  EXPECT_FALSE(isSvg("data:image/png;base64,AAAA"));
  // The ending is compared without regard to case and without the query.
  EXPECT_TRUE(isSvg("https://x.org/icon.SVG?v=2"));
  EXPECT_FALSE(isSvg("https://x.org/icon.png"));

  EXPECT_EQ(getBase64("data:image/png;base64,aGVsbG8="), QByteArray("hello"));
  EXPECT_EQ(getBase64("data:image/png;base64,"), std::nullopt);
  EXPECT_EQ(getBase64("plain"), std::nullopt);
  test::LogCapture logs;
  // The marker is there but the data is not base64: null again, this time with a log entry.
  EXPECT_EQ(getBase64("base64,@@@"), std::nullopt);
  EXPECT_TRUE(logs.contains("invalid base64 data"));
}

TEST(TextUtils, RedactedAddressesNeverShowCredentialsOrTokens) {
  // Where a stray at sign sits in the password, the path is hidden along with the query; without a
  // host only the scheme stays readable.
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:pw@example.com/sub?token=abc#frag", "https://***@example.com/sub?***#***"},
      {"https://example.com/path", "https://example.com/path"},
      {"https://user:p@ss@example.com/sub?token=t0k3n", "https://***@example.com/***"},
      {"https://u:p@ss@example.com:8443", "https://***@example.com:8443"},
      {"https://us er:pa ss@example.com/x?token=t0k3n", "https://***@example.com/x?***"},  // read tolerantly
      {"https://example.com/a b?token=t0k3n", "https://example.com/a b?***"},
      {"https://to@ken@/x", "https://***@***"},
      {"not an address", "not an address"},
  };
  for (const auto& [raw, redacted] : cases) EXPECT_EQ(redactedUrl(QString::fromUtf8(raw)), QString::fromUtf8(redacted)) << raw;
}

TEST(TextUtils, UniqueLabels) {
  QStringList taken;
  // Reads taken by reference, so each new assignment below changes what counts as used.
  auto isTaken = [&](const QString& l) { return taken.contains(l); };
  EXPECT_EQ(uniqueLabelFor(" Work ", "fb", isTaken), "Work");
  taken = {"Work"};
  EXPECT_EQ(uniqueLabelFor("Work", "fb", isTaken), "Work(1)");
  taken = {"Work", "Work(1)"};
  EXPECT_EQ(uniqueLabelFor("Work", "fb", isTaken), "Work(2)");
  // A number already at the end is counted up, with its space kept, instead of a second one being
  // added.
  taken = {"Work (3)"};
  EXPECT_EQ(uniqueLabelFor("Work (3)", "fb", isTaken), "Work (4)");
  // A blank label turns into the fallback, which must then be made unique as well.
  taken = {"fb"};
  EXPECT_EQ(uniqueLabelFor("  ", "fb", isTaken), "fb(1)");
  const QString long64(64, 'x');
  taken = {long64};
  // The suffix may not lengthen the label past 64: 61 characters and the three of "(1)" make 64
  // again.
  EXPECT_EQ(uniqueLabelFor(long64, "fb", isTaken), QString(61, 'x') + "(1)");
}

TEST(NumberFormat, TrafficFixedAndCompact) {
  EXPECT_EQ(traffic(1536), TrafficShow({"1.5", "KB"}));
  EXPECT_EQ(traffic(1023), TrafficShow({"1023", "B"}));
  // TB is the last unit, so larger amounts just grow in it.
  EXPECT_EQ(traffic(1024.0 * 1024 * 1024 * 1024 * 2048), TrafficShow({"2048", "TB"}));
  EXPECT_EQ(traffic(0).show(), "0B");
  EXPECT_EQ(fixed(1.0), "1");
  EXPECT_EQ(fixed(1.54), "1.5");
  // One decimal is kept and a zero decimal dropped: 10.96 rounds to 11.0 and shows as 11.
  EXPECT_EQ(fixed(10.96), "11");
  EXPECT_EQ(compact(999), "999");
  EXPECT_EQ(compact(1234), "1.2K");
  EXPECT_EQ(compact(15300000), "15M");
  EXPECT_EQ(compact(-2000), "-2K");
}

TEST(NumberFormat, CompactRoundingCarriesToTheNextUnit) {
  // The unit must be chosen after rounding: 999'499 rounds to 999K, but 999'500 would read 1000K
  // and so becomes 1M. T has no unit above it, hence 1000T.
  const std::pair<qint64, const char*> cases[] = {
      {9'949, "9.9K"},          {9'950, "10K"},           {99'499, "99K"},          {99'500, "100K"},
      {999'499, "999K"},        {999'500, "1M"},          {999'999, "1M"},          {-999'999, "-1M"},
      {1'049'999, "1M"},        {999'999'999, "1B"},      {999'500'000'000, "1T"},  {999'999'999'999'999, "1000T"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(compact(value), text) << value;
}

// Local texts follow the system zone's own rules on both sides of a daylight-saving change (the
// zone is kept between texts, not a fixed offset). A thread of its own starts without a kept zone.
TEST(DateFormat, LocalTextsFollowTheZonesDaylightSavingRules) {
  const QByteArray saved = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  // A changed TZ takes effect for certain only after tzset, here and again after restoring it.
  tzset();
  std::vector<QString> texts;
  std::thread([&] {
    for (const char* utc : {"2024-03-31T00:59:59Z", "2024-03-31T01:00:00Z", "2024-10-27T00:59:59Z", "2024-10-27T01:00:00Z"})
      texts.push_back(showFull(QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate)));
  }).join();
  // The zone belongs to the whole process, so it is put back before the comparison; a null value
  // means the variable was unset, which differs from empty.
  if (saved.isNull()) qunsetenv("TZ");
  else qputenv("TZ", saved);
  tzset();
  // In March 00:59:59Z plus one hour is 01:59:59, and a second later two hours apply: 03:00:00. In
  // October the shift falls back from two hours to one, so the local time jumps from 02:59:59 to
  // 02:00:00.
  EXPECT_EQ(texts, (std::vector<QString>{"2024-03-31 01:59:59", "2024-03-31 03:00:00", "2024-10-27 02:59:59",
                                         "2024-10-27 02:00:00"}));
}

TEST(DateFormat, TextsAndRelativeTimes) {
  const QDateTime local(QDate(2024, 2, 3), QTime(4, 5, 6, 789), Qt::LocalTime);
  EXPECT_EQ(showFull(local), "2024-02-03 04:05:06");
  EXPECT_EQ(show(local), "2024-02-03");
  // The leading space lets this follow the date text directly, which gives the full form.
  EXPECT_EQ(showTime(local), " 04:05:06");

  EXPECT_EQ(getTimeText(std::nullopt), "00:00:00");
  EXPECT_EQ(getTimeText(3723000), "01:02:03");
  // 3'600'000'000 ms are 1000 hours, one more than three digits can show, so the text stops at its
  // maximum.
  EXPECT_EQ(getTimeText(3600000000LL), "999:59:59");
  EXPECT_EQ(getTimeText(3600LL * 1000 * 120), "120:00:00");
  EXPECT_EQ(getDateStringLast2(5), "05");
  EXPECT_EQ(getDateStringLast2(12), "12");

  const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
  // A date in 1970 stands for no known update, not for an age of 56 years.
  EXPECT_EQ(lastUpdateAgo(QDateTime(QDate(1970, 6, 1), QTime(0, 0), Qt::UTC), now).unit, AgoUnit::unknown);
  EXPECT_EQ(lastUpdateAgo(now.addSecs(-45), now), (Ago{AgoUnit::justNow, 0}));
  // A time in the future counts as just now, never as a negative age.
  EXPECT_EQ(lastUpdateAgo(now.addSecs(90), now), (Ago{AgoUnit::justNow, 0}));
  // Whole units only: 125 seconds are two full minutes.
  EXPECT_EQ(lastUpdateAgo(now.addSecs(-125), now), (Ago{AgoUnit::minutes, 2}));
  EXPECT_EQ(lastUpdateAgo(now.addSecs(-3 * 3600), now), (Ago{AgoUnit::hours, 3}));
  EXPECT_EQ(lastUpdateAgo(now.addDays(-29), now), (Ago{AgoUnit::days, 29}));
  EXPECT_EQ(lastUpdateAgo(now.addDays(-61), now), (Ago{AgoUnit::months, 2}));
  EXPECT_EQ(lastUpdateAgo(now.addDays(-400), now), (Ago{AgoUnit::years, 1}));

  FakeClock clock(now);
  // The calls below take no current time and read the installed clock. Declared after the fake, so
  // it is taken out before the fake is destroyed.
  ScopedClock scoped(clock);
  EXPECT_EQ(getLastUpdateTimeDesc(now.addDays(-3)), "3 days ago");
  EXPECT_EQ(getLastUpdateTimeDesc(now.addSecs(-1), true), "Just now");
  EXPECT_EQ(getLastUpdateTimeDesc(QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC)), "Unknown");
  EXPECT_NE(getLastUpdateTimeDesc(now.addDays(-3), true), getLastUpdateTimeDesc(now.addDays(-3)));
  EXPECT_TRUE(isBeforeNow(now.addMSecs(-1)));
  // The comparison is strict: the present moment is not before itself.
  EXPECT_FALSE(isBeforeNow(now));
}

TEST(Collections, CopyingHelpers) {
  std::vector<int> v{1, 2, 3, 4, 5};
  // Entries go from the front, so the newest ones at the end stay.
  truncate(v, 3);
  EXPECT_EQ(v, std::vector<int>({3, 4, 5}));
  // A limit of 0 leaves the list as it is and does not empty it.
  truncate(v, 0);
  EXPECT_EQ(v.size(), 3u);
  const std::vector<int> base{1, 2, 3};
  EXPECT_EQ(copyAndPut(base, 9, [](int x) { return x == 2; }), std::vector<int>({1, 9, 3}));
  // With no match the new item goes to the front, not to the end.
  EXPECT_EQ(copyAndPut(base, 9, [](int x) { return x == 7; }), std::vector<int>({9, 1, 2, 3}));
  // The target index counts in the finished list: the item from 0 ends up at 2.
  EXPECT_EQ(copyAndReorder(base, 0, 2), std::vector<int>({2, 3, 1}));
  EXPECT_EQ(base, std::vector<int>({1, 2, 3}));
  EXPECT_EQ(safeLast(std::vector<Traffic>{}), Traffic{});
  EXPECT_EQ(safeLast(std::vector<Traffic>{{1, 2}, {3, 4}}), Traffic({3, 4}));
  QSet<QString> s{"a"};
  addOrRemove(s, QString("a"));
  addOrRemove(s, QString("b"));
  EXPECT_EQ(s, QSet<QString>({"b"}));
  // A key that is present with a null value must be filled like a missing one. The second call
  // answers 1 again; a second computation would give 2.
  QMap<QString, std::optional<int>> cache{{"k", std::nullopt}};
  int calls = 0;
  EXPECT_EQ(updateCacheValue(cache, QString("k"), [&] { return ++calls; }), 1);
  EXPECT_EQ(updateCacheValue(cache, QString("k"), [&] { return ++calls; }), 1);
  EXPECT_EQ(chunks(std::vector<int>{1, 2, 3, 4, 5}, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
  EXPECT_TRUE(chunks(std::vector<int>{}, 2).empty());
  // A size of 0 must neither loop forever nor lose items.
  EXPECT_EQ(chunks(std::vector<int>{1, 2}, 0).size(), 2u);
  // The generator gets the index in the result, so the first added value is for 1 and not 0; a
  // list that is too long is cut.
  EXPECT_EQ(fill(std::vector<int>{7}, 3, [](std::size_t i) { return int(i) * 10; }), std::vector<int>({7, 10, 20}));
  EXPECT_EQ(fill(std::vector<int>{1, 2, 3}, 2, [](std::size_t) { return 0; }), std::vector<int>({1, 2}));
}

// A pasted text of a million terms was tested whole against every record on every pass.
TEST(Search, AtMostSixtyFourDistinctTermsAreKept) {
  QStringList pasted;
  // Only 100 different terms occur, T0 to T99; the first 64 in order of arrival stay, in lower
  // case.
  for (int i = 0; i < 1'000'000; ++i) pasted << QStringLiteral("T%1").arg(i % 100);
  const SearchQuery q(pasted.join(' '));
  ASSERT_EQ(q.terms().size(), SearchQuery::kMaxTerms);
  EXPECT_EQ(q.terms().first(), "t0");
  EXPECT_EQ(q.terms().last(), "t63");
  EXPECT_EQ(SearchQuery("a A b a").terms(), QStringList({"a", "b"}));
}

TEST(Search, TermsMatchAsSubstringsInAnyOrder) {
  const SearchQuery q("  Foo   bar ");
  EXPECT_EQ(q.terms(), QStringList({"foo", "bar"}));
  EXPECT_TRUE(q.matches(QStringList{"foobar"}));
  EXPECT_FALSE(q.matches(QStringList{"foo"}));
  EXPECT_FALSE(q.matches(QStringList{"fo", "obar"}));  // no term spans two texts
  // A missing text is passed over, and each term may be found in a different text.
  EXPECT_TRUE(q.matches(std::vector<std::optional<QString>>{std::nullopt, QString("BAR"), QString("xFOO")}));
  EXPECT_FALSE(SearchQuery("   ").isNotEmpty());
  // Unicode white space separates terms as it does for trimmed().
  EXPECT_TRUE(SearchQuery(QString::fromUtf8("foo\u00A0bar")).matches(QStringList{"bar and foo"}));
  EXPECT_TRUE(SearchQuery(QString::fromUtf8("foo\u3000bar")).matches(QStringList{"bar and foo"}));
  EXPECT_FALSE(SearchQuery(QString::fromUtf8("\u3000\u00A0")).isNotEmpty());
  // A query without terms matches everything, even a record without texts.
  EXPECT_TRUE(SearchQuery("").matches(QStringList{}));
  // Texts are joined by a line break; since terms are split at white space, none can match across
  // the join.
  EXPECT_EQ(SearchQuery::textOf({QString("A"), std::nullopt, QString("b")}), "a\nb");

  const QList<QString> items{"alpha", "beta", "alphabet"};
  const auto all = whereMatches(items, SearchQuery(""), [](const QString& s) { return QStringList{s}; });
  // An empty query must hand back the same shared list and not build a copy.
  EXPECT_TRUE(all.isSharedWith(items));
  // "alpha" lacks "bet" and "beta" lacks "al"; only "alphabet" holds both.
  EXPECT_EQ(whereMatches(items, SearchQuery("bet AL"), [](const QString& s) { return QStringList{s}; }),
            QList<QString>({"alphabet"}));
}

}  // namespace
}  // namespace veldra
