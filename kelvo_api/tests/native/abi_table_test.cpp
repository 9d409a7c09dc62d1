#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "kelvo_api/native/kelvo_abi.h"

namespace kelvo::abi {
namespace {

// The tables as text, one "<kind> <number> <name>" line each, in table order.
std::string tablesText() {
  std::string text;
  for (const auto& f : kFunctions) text += "function " + std::to_string(number(f.value)) + " " + f.name + "\n";
  for (const auto& k : kAnswerKinds) text += "answer " + std::to_string(number(k.value)) + " " + k.name + "\n";
  return text;
}

struct DispatchAnswer {
  uint8_t kind = 0xff;
  std::string text;  // the error or panic message, when the answer carries one
};

// Calls the library's sync dispatcher with an empty request.
DispatchAnswer dispatchEmpty(int32_t function) {
  const kelvo_answer answer = kelvo_call_sync(function, kelvo_buffer_alloc(0), 0);
  DispatchAnswer out;
  if (answer.len >= 1) out.kind = answer.ptr[0];
  if (answer.len >= 5) {
    uint32_t n = 0;
    std::memcpy(&n, answer.ptr + 1, 4);
    if (answer.len >= 5 + uint64_t(n)) out.text.assign(reinterpret_cast<const char*>(answer.ptr + 5), n);
  }
  kelvo_buffer_free(answer.ptr);
  return out;
}

std::string unknownFunctionText(int32_t function) { return "unknown function " + std::to_string(function); }

// Moving, reusing or renaming a number changes this digest; the wire must not change, so a
// new value is recorded only together with a deliberate new interface hash.
TEST(AbiTableTest, DigestOfTheTablesIsTheRecordedOne) {
  const QByteArray text = QByteArray::fromStdString(tablesText());
  EXPECT_EQ(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex(),
            "e03cb13f52640189739e327d9d4c9857e530007b3abe36a5acfa5b6a92573de1")
      << text.toStdString();
}

TEST(AbiTableTest, FunctionsAreNumberedOneUpWithoutGapsAndKindsFromZero) {
  int32_t expected = 1;
  std::set<std::string> names;
  for (const auto& f : kFunctions) {
    EXPECT_EQ(number(f.value), expected++) << f.name;
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
  }
  uint8_t kind = 0;
  for (const auto& k : kAnswerKinds) EXPECT_EQ(number(k.value), kind++) << k.name;
}

TEST(AbiTableTest, EveryFunctionIsDispatched) {
  for (const auto& f : kFunctions) {
    const DispatchAnswer answer = dispatchEmpty(number(f.value));
    ASSERT_NE(answer.kind, 0xff) << f.name;
    EXPECT_NE(answer.kind, number(AnswerKind::close)) << f.name;  // only streams end
    EXPECT_NE(answer.text, unknownFunctionText(number(f.value))) << f.name;
  }
  // Numbers outside the table are refused as such, so the check above can fail.
  const int32_t outside[] = {0, -1, int32_t(std::size(kFunctions)) + 1, std::numeric_limits<int32_t>::max()};
  for (const int32_t n : outside) {
    const DispatchAnswer answer = dispatchEmpty(n);
    EXPECT_EQ(answer.kind, number(AnswerKind::panic)) << n;
    EXPECT_EQ(answer.text, unknownFunctionText(n));
  }
}

TEST(AbiTableTest, LibraryReportsTheFixedInterfaceHash) {
  EXPECT_EQ(kContentHash, 0x3E7A41C2);
  EXPECT_EQ(kelvo_content_hash(), kContentHash);
}

}  // namespace
}  // namespace kelvo::abi
