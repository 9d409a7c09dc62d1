// The keyed feed list: row identity and stripes across appends and head trimming.
#include <gtest/gtest.h>

#include "components/record/record_feed_list.h"

using namespace veldra;

namespace {
QStringList feedKeys(int from, int to) {
  QStringList out;
  for (int i = from; i < to; ++i) out << QStringLiteral("k%1").arg(i);
  return out;
}
}  // namespace

TEST(RecordFeedIndex, appendingKeepsShiftZeroAndStripes) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 5));
  std::vector<bool> before;
  for (int i = 0; i < 5; ++i) {
    index.noteBuilt(i);
    before.push_back(index.striped(i));
  }
  index.setKeys(feedKeys(0, 8));
  EXPECT_EQ(index.shift(), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(index.indexOf(QStringLiteral("k%1").arg(i)), i);
    EXPECT_EQ(index.striped(i), before[std::size_t(i)]);
  }
  EXPECT_FALSE(index.fullMapBuilt()) << "rows of the previous list are found without the full map";
}

TEST(RecordFeedIndex, droppingTheHeadKeepsEachRecordsStripeAndDroppedKeysHaveNoIndex) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 10));
  std::map<QString, bool> stripe;
  for (int i = 0; i < 10; ++i) {
    index.noteBuilt(i);
    stripe[QStringLiteral("k%1").arg(i)] = index.striped(i);
  }
  // The bounded list dropped three from the head and added two.
  index.setKeys(feedKeys(3, 12));
  EXPECT_EQ(index.shift(), 3);
  for (int k = 3; k < 10; ++k) {
    const QString key = QStringLiteral("k%1").arg(k);
    const auto i = index.indexOf(key);
    ASSERT_EQ(i, k - 3);
    EXPECT_EQ(index.striped(*i), stripe[key]) << key.toStdString();
  }
  EXPECT_FALSE(index.indexOf("k1")) << "dropped with the head";
  EXPECT_FALSE(index.fullMapBuilt());
  EXPECT_EQ(index.indexOf("k11"), 8) << "a new key is found through the full map";
  EXPECT_TRUE(index.fullMapBuilt());
}

TEST(RecordFeedIndex, aListWhoseFirstRecordIsNewResetsTheStripes) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 4));
  index.setKeys(feedKeys(1, 4));
  EXPECT_EQ(index.parity(), 1);
  index.setKeys(QStringList{"x", "k2"});
  EXPECT_EQ(index.parity(), 0);
  EXPECT_EQ(index.shift(), 0);
  index.setKeys({});
  EXPECT_EQ(index.parity(), 0);
  EXPECT_FALSE(index.indexOf("x"));
}
