// Installed font families: cleaned for display, and an unavailable source gives no list.

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "system/font_families.h"
#include "support/test_support.h"

using namespace veldra;

TEST(FontFamilies, TrimmedDeduplicatedAndSortedWithoutHiddenNames) {
  // " Arial" is trimmed and makes the later "arial" a duplicate, so the first spelling stays.
  // Order ignores case too, or "courier" would come after "Zapf".
  EXPECT_EQ(sortFontFamilies({" Arial", "arial", "Arial Black", ".SF NS", "", "  ", "Zapf", "courier"}),
            (QStringList{"Arial", "Arial Black", "courier", "Zapf"}));
}

TEST(FontFamilies, TheSystemListIsReadAndAFailingSourceGivesNothingAndOneWarning) {
  const QStringList installed = test::runSync(loadSystemFontFamilies());
  EXPECT_FALSE(installed.isEmpty());  // fontconfig always brings a font
  EXPECT_EQ(installed, sortFontFamilies(installed));  // already clean

  const auto saved = systemFontFamiliesReader;
  systemFontFamiliesReader = []() -> QCoro::Task<QStringList> {
    throw AppException(QStringLiteral("DWriteCreateFactory"));
    // Never reached, but co_return makes the lambda a coroutine, so the exception surfaces when
    // the task is awaited, not when the reader is called.
    co_return QStringList();
  };
  test::LogCapture logs;
  EXPECT_TRUE(test::runSync(loadSystemFontFamilies()).isEmpty());
  // Restored before the ASSERT below, which leaves the test when it fails.
  systemFontFamiliesReader = saved;
  ASSERT_EQ(logs.lines().size(), 1);
  EXPECT_TRUE(logs.lines().front().contains(QStringLiteral("loadSystemFontFamilies: DWriteCreateFactory")));
}
