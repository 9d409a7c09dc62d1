// Handing the start's pages back: the program's and its libraries' code and read-only pages lose
// their resident pages and run on; data, relocated tables and a read-only page written in place
// keep their values.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include "base/resting_memory.h"

namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

// The mapping of /proc/self that holds `address`.
Mapping mappingAt(std::uintptr_t address) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const int dash = line.indexOf('-');
    const int space = line.indexOf(' ');
    if (dash <= 0 || space <= dash) continue;
    const std::uintptr_t begin = line.left(dash).toULongLong(nullptr, 16);
    const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
    if (address >= begin && address < end) return {begin, end};
  }
  return {};
}

// Resident kilobytes of `mapping`, from the page table (/proc/self/pagemap): read with plain
// system calls, so that the reading maps next to nothing again.
long residentKb(Mapping mapping) {
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0 || mapping.end <= mapping.begin) return -1;
  long pages = 0;
  std::uint64_t entries[512];
  for (std::uintptr_t at = mapping.begin; at < mapping.end; at += sizeof entries / 8 * 4096) {
    const std::size_t count = std::min<std::size_t>(512, (mapping.end - at) / 4096);
    const ssize_t got = ::pread(pagemap, entries, count * 8, off_t(at / 4096 * 8));
    for (ssize_t i = 0; i < got / 8; ++i) pages += entries[i] >> 63;  // present
  }
  ::close(pagemap);
  return pages * 4;
}

int written = 41;

// Relocated at load in a position-independent program, then made read-only.
const char* const kRelocated[] = {"first", "second"};

// Read-only data that the test writes in place, as a library that patches its own code does.
alignas(4096) const char kPatchedPage[4096] = "as in the file";

[[gnu::noinline]] int codeRunAgain(int x) { return x * 3 + written; }

}  // namespace

TEST(RestingMemory, TheProgramsCodePagesGoAndItRunsOnWithItsDataKept) {
  const Mapping code = mappingAt(reinterpret_cast<std::uintptr_t>(&codeRunAgain));
  const long before = residentKb(code);
  ASSERT_GT(before, 256) << "the test program's code is mapped and mostly touched";
  written = 42;
  const veldra::platform::RestingMemoryGiven given = veldra::platform::giveBackRestingMemory();
  EXPECT_GT(given.codeBytes, std::size_t(before) * 1024 / 2);
  const long after = residentKb(code);
  EXPECT_LT(after, before / 2) << before << " kB before, " << after << " kB after";
  EXPECT_EQ(codeRunAgain(1), 45) << "the code runs again, the data kept";
  EXPECT_EQ(written, 42);
  // A second pass finds the pages run since and hands them back as well.
  EXPECT_GT(veldra::platform::giveBackRestingMemory().codeBytes, 0u);
}

TEST(RestingMemory, TheLibrariesPagesGoTooAndQtRunsOn) {
  QStringList words;
  for (int i = 0; i < 200; ++i) words << QString::number(i * 7919 % 1000).rightJustified(4, QLatin1Char('0'));
  const Mapping qtCode = mappingAt(reinterpret_cast<std::uintptr_t>(&qVersion));
  const long before = residentKb(qtCode);
  ASSERT_GT(before, 256) << "Qt Core's code is mapped and partly touched";
  const veldra::platform::RestingMemoryGiven given = veldra::platform::giveBackRestingMemory();
  EXPECT_GT(given.libraryBytes, std::size_t(before) * 1024);
  const long after = residentKb(qtCode);
  EXPECT_LT(after, before / 2) << before << " kB before, " << after << " kB after";
  words.sort();
  EXPECT_EQ(words.first(), QStringLiteral("0000"));
  const QString joined = words.join(QLatin1Char(','));
  EXPECT_EQ(joined.count(QRegularExpression(QStringLiteral("\\b09\\d\\d\\b"))), 20) << joined.toStdString();
}

TEST(RestingMemory, ARelocatedTableAndAReadOnlyPageWrittenInPlaceKeepTheirContents) {
  const long page = ::sysconf(_SC_PAGESIZE);
  ASSERT_EQ(page, 4096);
  char* patched = const_cast<char*>(kPatchedPage);
  ASSERT_EQ(::mprotect(patched, page, PROT_READ | PROT_WRITE), 0);
  std::memcpy(patched, "patched", 8);
  ASSERT_EQ(::mprotect(patched, page, PROT_READ), 0);
  veldra::platform::giveBackRestingMemory();
  const volatile char* seen = kPatchedPage;
  EXPECT_EQ(std::string(const_cast<const char*>(seen)), "patched") << "the page written in place is kept";
  const char* const volatile* table = kRelocated;
  EXPECT_STREQ(table[0], "first");
  EXPECT_STREQ(table[1], "second");
}

namespace {

// The heaps malloc has made so far in this process.
int heapCount() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (!out) return -1;
  ::malloc_info(0, out);
  std::fclose(out);
  int count = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at) ++count;
  std::free(text);
  return count;
}

}  // namespace

// In a child of its own (the test program's threads may have made heaps already): threads
// started after the call, each allocating while the others still run, make no heaps past two.
TEST(RestingMemory, ThreadsStartedLaterShareTwoHeaps) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    veldra::platform::shareHeapsBetweenThreads();
    const int before = heapCount();
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
      threads.emplace_back([&started] {
        void* block = std::malloc(1000);
        ++started;
        while (started < 6) std::this_thread::yield();
        std::free(block);
      });
    }
    for (std::thread& thread : threads) thread.join();
    const int after = heapCount();
    ::_exit(before > 0 && after <= std::max(before, 2) ? 0 : 10 + after);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "heaps after the threads: " << WEXITSTATUS(status) - 10;
}
