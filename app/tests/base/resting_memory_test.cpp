// Handing the start's pages back: the program's code range loses its resident pages and runs
// on; its data keeps its values (only the code segment is dropped).
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <cstdint>

#include "base/resting_memory.h"

namespace {

// Resident kilobytes of the mapping of /proc/self that holds `address`.
long residentKbAt(std::uintptr_t address) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  bool inside = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const int dash = line.indexOf('-');
    const int space = line.indexOf(' ');
    // A mapping's line starts with its range in lower-case hex; its figures with a capital.
    if (dash > 0 && space > dash && !line.isEmpty() && !(line[0] >= 'A' && line[0] <= 'Z')) {
      bool ok1 = false, ok2 = false;
      const std::uintptr_t begin = line.left(dash).toULongLong(&ok1, 16);
      const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
      inside = ok1 && ok2 && address >= begin && address < end;
    } else if (inside && line.startsWith("Rss:")) {
      return line.mid(4).trimmed().split(' ').first().toLong();
    }
  }
  return -1;
}

int written = 41;

[[gnu::noinline]] int codeRunAgain(int x) { return x * 3 + written; }

}  // namespace

TEST(RestingMemory, TheProgramsCodePagesGoAndItRunsOnWithItsDataKept) {
  const auto code = reinterpret_cast<std::uintptr_t>(&codeRunAgain);
  const long before = residentKbAt(code);
  ASSERT_GT(before, 256) << "the test program's code is mapped and mostly touched";
  written = 42;
  const veldra::platform::RestingMemoryGiven given = veldra::platform::giveBackRestingMemory();
  EXPECT_GT(given.codeBytes, std::size_t(before) * 1024 / 2);
  const long after = residentKbAt(code);
  EXPECT_LT(after, before / 2) << before << " kB before, " << after << " kB after";
  EXPECT_EQ(codeRunAgain(1), 45) << "the code runs again, the data kept";
  EXPECT_EQ(written, 42);
  // A second pass finds the pages run since and hands them back as well.
  EXPECT_GT(veldra::platform::giveBackRestingMemory().codeBytes, 0u);
}
