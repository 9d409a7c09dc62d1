#include <gtest/gtest.h>

#include "mitm/mitm_test_support.h"
#include "mitm/protobuf_text.h"

namespace veldra {
namespace {

using test::bytesOf;
using test::grpcFrame;
using test::pbBytes;
using test::pbVarint;

std::string text(const std::optional<QString>& t) { return t ? t->toStdString() : "<none>"; }

TEST(MitmProtobufText, WireTypesPrintAsThePartsOfTheMessage) {
  struct Case {
    QByteArray bytes;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "<none>"},
      {bytesOf({0x08, 0x96, 0x01}), "1: 150"},
      {bytesOf({0x0A, 0x03, 'a', 'b', 'c'}), "1: \"abc\""},
      {bytesOf({0x0A, 0x02, 0x08, 0x01}), "1 {\n  1: 1\n}"},
      {bytesOf({0x0A, 0x02, 0x20, 0x20}), "1: \"  \""},
      {bytesOf({0x0A, 0x00}), "1: \"\""},
      {bytesOf({0x0A, 0x04, '"', '\\', '\t', '\n'}), "1: \"\\\"\\\\\\t\\n\""},
      {bytesOf({0x0A, 0x03, 0xE4, 0xBD, 0xA0}), "1: \"\xE4\xBD\xA0\""},
      {bytesOf({0x0A, 0x02, 0xC0, 0x80}), "1: <c080>"},  // an overlong form is no text
      {bytesOf({0x0D, 0x01, 0x00, 0x00, 0x00}), "1: 0x00000001"},
      {bytesOf({0x09, 0x01, 0, 0, 0, 0, 0, 0, 0}), "1: 0x0000000000000001"},
      {bytesOf({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), "1: 18446744073709551615"},
      {bytesOf({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), "<none>"},
      {bytesOf({0x00}), "<none>"},
      {bytesOf({0x0B, 0x0C}), "<none>"},                    // a group
      {bytesOf({0x0E, 0x00}), "<none>"},                    // wire type 6
      {bytesOf({0x0D, 0x01, 0x00}), "<none>"},              // fixed32 cut short
      {bytesOf({0x0A, 0x05, 0x01}), "<none>"},              // length beyond the end
      {bytesOf({0x0A, 0x03, 0x01, 0x02, 0x03}), "1: <010203>"},  // packed values read as bytes
      {bytesOf({0x0A, 0x02, 0x0B, 0x00}), "1: <0b00>"},     // unknown wire type inside
      {bytesOf({0x12, 0x02, 0x08, 0x01, 0x08, 0x02, 0x12, 0x01, 'x'}), "2 {\n  1: 1\n}\n1: 2\n2: \"x\""},
      {pbVarint(536870911, 7), "536870911: 7"},
      {pbVarint(536870912, 7), "<none>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes.toHex().toStdString());
    EXPECT_EQ(text(mitmProtobufText(k.bytes)), k.expected);
  }
}

TEST(MitmProtobufText, CutBodiesKeepTheFieldsRead) {
  const QByteArray bytes = bytesOf({0x08, 0x01, 0x00});
  EXPECT_EQ(text(mitmProtobufText(bytes)), "<none>");
  EXPECT_EQ(text(mitmProtobufText(bytes, {.cut = true})), "1: 1");
  EXPECT_EQ(text(mitmProtobufText(bytesOf({0x00}), {.cut = true})), "<none>");
  // A cut nested message is shown as bytes, not half a message.
  EXPECT_EQ(text(mitmProtobufText(bytesOf({0x08, 0x01, 0x12, 0x05, 0x08, 0x01, 0x10}), {.cut = true})), "1: 1");
}

TEST(MitmProtobufText, GuessedReadingsRefuseLargeTopLevelFieldNumbers) {
  EXPECT_EQ(text(mitmProtobufText(pbVarint(65536, 1), {.guessed = true})), "65536: 1");
  EXPECT_EQ(text(mitmProtobufText(pbVarint(65537, 1), {.guessed = true})), "<none>");
  EXPECT_EQ(text(mitmProtobufText(pbVarint(65537, 1))), "65537: 1");
  // Nested numbers do not count.
  EXPECT_EQ(text(mitmProtobufText(pbBytes(1, pbVarint(70000, 1)), {.guessed = true})), "1 {\n  70000: 1\n}");
}

TEST(MitmProtobufText, OpaqueBytesShowAtMost256) {
  const QByteArray payload(300, '\0');
  const auto t = mitmProtobufText(pbBytes(1, payload));
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, "1: <" + QString(512, u'0') + QString::fromUtf8("\xE2\x80\xA6 300 bytes>"));
  const auto exact = mitmProtobufText(pbBytes(1, QByteArray(256, '\x01')));
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, "1: <" + QString("01").repeated(256) + ">");
}

TEST(MitmProtobufText, NestingStopsAtSixteenLevels) {
  QByteArray m = pbVarint(1, 1);
  for (int i = 0; i < 20; ++i) m = pbBytes(1, m);
  const auto t = mitmProtobufText(m);
  ASSERT_TRUE(t);
  const QStringList lines = t->split('\n');
  EXPECT_EQ(lines.filter(" {").size(), 16);
  // Inside the sixteenth message the field shows as bytes, indented by 32 blanks.
  EXPECT_TRUE(lines[16].startsWith(QString(32, u' ') + "1: <0a")) << lines[16].toStdString();
}

TEST(MitmProtobufText, CraftedLengthsFailWithoutAllocating) {
  // A length near 2^64 and one near 2^63 must fail the read, not wrap or allocate.
  EXPECT_EQ(text(mitmProtobufText(bytesOf({0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}))), "<none>");
  EXPECT_EQ(text(mitmProtobufText(bytesOf({0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}))), "<none>");
  // Nesting far beyond the limit is read down to sixteen levels only.
  QByteArray deep = pbVarint(1, 1);
  for (int i = 0; i < 2000; ++i) deep = pbBytes(1, deep);
  const auto t = mitmProtobufText(deep);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->split('\n').filter(" {").size(), 16);
}

TEST(MitmGrpcText, FramesOfEveryKind) {
  const QByteArray message = pbVarint(1, 150) + pbBytes(2, "hi");
  struct Case {
    QByteArray bytes;
    bool truncated;
    const char* expected;
  };
  const Case cases[] = {
      {grpcFrame(message), false, "# 1\n1: 150\n2: \"hi\""},
      {grpcFrame(message) + grpcFrame(pbVarint(3, 4)), false, "# 1\n1: 150\n2: \"hi\"\n# 2\n3: 4"},
      {grpcFrame(message) + grpcFrame(message).left(8), false, "<none>"},
      {grpcFrame(message) + grpcFrame(message).left(8), true, "# 1\n1: 150\n2: \"hi\""},
      {grpcFrame(message) + bytesOf({0, 0}), false, "<none>"},
      {grpcFrame(message) + bytesOf({0, 0}), true, "# 1\n1: 150\n2: \"hi\""},
      {grpcFrame(message) + grpcFrame("grpc-status: 0\r\ngrpc-message: ok\r\n", 0x80), false,
       "# 1\n1: 150\n2: \"hi\"\n# 2\ngrpc-status: 0\r\ngrpc-message: ok"},
      {grpcFrame(test::gzipped(message), 0x01), false, "# 1\n1: 150\n2: \"hi\""},
      {grpcFrame(test::zlibbed(message), 0x01), false, "# 1\n1: 150\n2: \"hi\""},
      {grpcFrame("not compressed", 0x01), false, "# 1\n<6e6f7420636f6d70726573736564>"},
      {grpcFrame(bytesOf({0x00, 0x01})), false, "# 1\n<0001>"},
      {grpcFrame({}), false, "# 1\n<>"},
      {bytesOf({0, 0, 0}), false, "<none>"},
      {bytesOf({0, 0, 0}), true, "<none>"},
      {{}, true, "<none>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes.toHex().toStdString());
    EXPECT_EQ(text(mitmGrpcText(k.bytes, k.truncated)), k.expected);
  }
}

TEST(MitmGrpcText, InflationIsBoundedPerBody) {
  // Each frame inflates to 5 MiB of zeros; the second would cross the 8 MiB bound and shows as
  // the hexadecimal form of its compressed payload.
  const QByteArray zeros(5 * 1024 * 1024, '\0');
  const QByteArray packed = test::gzipped(pbBytes(1, zeros));
  const auto t = mitmGrpcText(grpcFrame(packed, 0x01) + grpcFrame(packed, 0x01), false);
  ASSERT_TRUE(t);
  const QStringList lines = t->split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1].startsWith("1: <0000")) << lines[1].left(40).toStdString();
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("\xE2\x80\xA6 5242880 bytes>")));
  EXPECT_TRUE(lines[3].startsWith("<1f8b")) << lines[3].left(40).toStdString();
  EXPECT_TRUE(lines[3].endsWith(QString::fromUtf8(" %1 bytes>").arg(packed.size())));
  EXPECT_EQ(mitmInflate(test::gzipped("abc"), 3), QByteArray("abc"));
  EXPECT_EQ(mitmInflate(test::gzipped("abcd"), 3), std::nullopt);
  EXPECT_EQ(mitmInflate(test::gzipped("abcd").chopped(4), 100), std::nullopt);
}

}  // namespace
}  // namespace veldra
