// A page's storage: views find the nearest page's bucket, a view built again reads what the
// one before it left, and another page keeps its own values.
#include <gtest/gtest.h>

#include <QWidget>

#include "orvia_ui/runtime/page_storage.h"

namespace orvia {
namespace {

TEST(PageStorage, AViewBuiltAgainInThePageReadsWhatItsPredecessorLeft) {
  QWidget outer, inner(&outer), other;
  PageStorage::provide(&outer);
  PageStorage::provide(&inner);
  {
    QWidget view(&inner);
    ASSERT_NE(PageStorage::of(&view), nullptr);
    PageStorage::of(&view)->write("list", 320);
  }
  QWidget again(&inner);
  EXPECT_EQ(PageStorage::of(&again)->read("list"), std::optional<double>(320));
  EXPECT_EQ(PageStorage::of(&again)->read("other"), std::nullopt);
  PageStorage::provide(&inner);  // providing again keeps the values
  EXPECT_EQ(PageStorage::of(&again)->read("list"), std::optional<double>(320));
  QWidget besideInner(&outer);
  EXPECT_EQ(PageStorage::of(&besideInner)->read("list"), std::nullopt) << "the outer page has a bucket of its own";
  QWidget loose(&other);
  EXPECT_EQ(PageStorage::of(&loose), nullptr);
}

}  // namespace
}  // namespace orvia
