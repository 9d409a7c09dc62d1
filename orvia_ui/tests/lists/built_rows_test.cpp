// The built rows of the widget lists: kept by key through new data, numbered for the layout,
// dropped when their key leaves, when asked anew, or when the list lets them go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "orvia_ui/lists/built_rows.h"

namespace orvia {
namespace {

TEST(BuiltRows, KeepsRowsByKeyAndDropsTheRest) {
  QWidget host;
  int made = 0;
  auto build = [&](std::size_t i) {
    ++made;
    return new QLabel(QString::number(i));
  };
  auto keys = [](QStringList list) { return [list](std::size_t i) { return list[qsizetype(i)]; }; };
  BuiltRows rows(&host);
  rows.setRows(3, build, keys({"a", "b", "c"}));
  QWidget* a = rows.obtain(0);
  QWidget* c = rows.obtain(2);
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->parentWidget(), &host);
  EXPECT_EQ(rows.obtain(0), a) << "built once";
  const ItemKey keyOfA = rows.keyAt(0);
  // "a" moves to the end and is listed twice, "c" goes: the first "a" keeps the row and its
  // number, the second is a row of its own.
  rows.setRows(3, build, keys({"b", "a", "a"}));
  EXPECT_EQ(rows.at(1), a);
  EXPECT_EQ(rows.keyAt(1), keyOfA);
  EXPECT_NE(rows.keyAt(2), keyOfA);
  EXPECT_EQ(rows.at(2), nullptr);
  EXPECT_EQ(rows.indexOfKey(keyOfA), std::optional<std::size_t>(1));
  EXPECT_EQ(rows.builtCount(), 1u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host.findChildren<QLabel*>().size(), 1) << "the row of the key that left is gone";
  // Asked anew, or without keys: every built row goes.
  rows.setRows(3, build, keys({"b", "a", "a"}), true);
  EXPECT_EQ(rows.at(1), nullptr);
  rows.obtain(1);
  rows.setRows(3, build);
  EXPECT_EQ(rows.builtCount(), 0u);
  rows.obtain(0);
  rows.obtain(1);
  rows.keepOnly([](std::size_t i, QWidget*) { return i == 1; });
  EXPECT_EQ(rows.at(0), nullptr);
  EXPECT_NE(rows.at(1), nullptr);
  EXPECT_EQ(made, 5);
  // Bounded to the rows built next: a kept key found there stays, one outside goes; the keys
  // are still numbered when the layout asks, a kept key keeping its number.
  rows.setRows(5, build, keys({"a", "b", "c", "d", "e"}));
  QWidget* first = rows.obtain(0);
  rows.obtain(4);
  const ItemKey keyOfB = rows.keyAt(1);
  rows.setRows(5, build, keys({"b", "a", "c", "d", "e"}), false, BuiltRows::Span{0, 2});
  EXPECT_EQ(rows.at(1), first);
  EXPECT_EQ(rows.at(4), nullptr);
  EXPECT_EQ(rows.keyAt(0), keyOfB);
  EXPECT_EQ(rows.indexOfKey(keyOfB), std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace orvia
