/*
 * Checks how a captured body is turned into what a viewer shows: its kind, language, text, charset
 * and a short preview. read() wraps raw bytes and takes the first, synchronous reading, which
 * names a foreign charset but does not convert it. readMitmCharsetText() then combines that
 * reading with text transcoded to UTF-8, and decodeMitmBody() runs the whole path with the native
 * library. Strict text, copied text and header lookups are tested at the end.
 */
#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <string>
#include <variant>

#include "kelvo_api/kelvo_lib.h"
#include "mitm/body_decoding.h"
#include "mitm/body_transcoding.h"
#include "mitm/mitm_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::bodyOf;


// Goes through the first reading alone, so bytes in a foreign charset are not transcoded here. A
// non-empty `encoding` means the body is still content-coded.
MitmBodyContent read(const QByteArray& bytes, const QString& contentType, bool truncated = false,
                     const QString& encoding = {}) {
  return readMitmBody({bodyOf(bytes, truncated, encoding), contentType});
}

// Not valid UTF-8: 0xC4 needs a continuation byte after it and 0xE3 is not one. The first reading
// therefore cannot take these bytes for text.
const QByteArray kGbkHello = test::bytesOf({0xC4, 0xE3, 0xBA, 0xC3});  // 你好

TEST(MitmBodyDecoding, JsonIsIndentedUnlessItNoLongerParses) {
  const auto c = read(R"({"b":1,"a":[true,{"x":"é"}],"e":{}})", "application/json; charset=UTF-8");
  EXPECT_EQ(c.kind, MitmBodyKind::text);
  EXPECT_EQ(c.language, Language::json);
  EXPECT_EQ(c.format, MitmBodyFormat::plain);
  // UTF-8 is reported as an empty charset, the same as when none is declared.
  EXPECT_EQ(c.charset, "");
  EXPECT_EQ(c.text, "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    {\n      \"x\": \"é\"\n    }\n  ],\n  \"e\": {}\n}");
  EXPECT_EQ(c.preview, c.text);

  // The body breaks off inside `true`, so it no longer parses. The language still follows the
  // media type, and the text stays unindented.
  const auto cut = read(R"({"b":1,"a":[tr)", "application/json", true);
  EXPECT_EQ(cut.kind, MitmBodyKind::text);
  EXPECT_EQ(cut.language, Language::json);
  EXPECT_EQ(cut.text, R"({"b":1,"a":[tr)");
  EXPECT_TRUE(cut.truncated);

  // Valid JSON whose number no double holds stays as received instead of failing the body.
  const auto huge = read("[1e400, 2]", "application/json");
  EXPECT_EQ(huge.kind, MitmBodyKind::text);
  EXPECT_EQ(huge.text, "[1e400, 2]");

  // Without a content type the language is guessed from the text. Leading blanks do not prevent
  // that, and indenting drops them.
  const auto guessed = read("  [1, 2]", "");
  EXPECT_EQ(guessed.language, Language::json);
  EXPECT_EQ(guessed.text, "[\n  1,\n  2\n]");
}

// Decodes on a thread with a 1 MB stack, as small as a worker's may be; a failure comes back
// as its text.
std::variant<MitmBodyContent, std::string> readOnSmallStack(const QByteArray& bytes, const QString& contentType) {
  // Starts with a text, so a thread that never ran is reported as a failure and not as an empty
  // result.
  std::variant<MitmBodyContent, std::string> out = std::string("not run");
  std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      // An exception must not leave the thread's function, so it is turned into text here. A stack
      // overflow cannot be caught this way and would end the test program.
      out = read(bytes, contentType);
    } catch (const std::exception& e) {
      out = std::string(e.what());
    }
  }));
  // The size counts only when the thread is created, so it has to be set before start().
  thread->setStackSize(1024 * 1024);
  thread->start();
  // The lambda writes to `out` by reference, so the function must not return or read it before the
  // thread has ended.
  thread->wait();
  return out;
}

// Hostile JSON bodies show as received: nesting deeper than the JSON reader takes, and a
// shape whose indented form would dwarf the body.
TEST(MitmBodyDecoding, HostileJsonKeepsTheTextAsReceived) {
  auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
  // 200 levels deep, then thousands of empty lists: within the reader's depth, but every
  // "[]," of the body would indent to 400 blanks.
  QByteArray wide = QByteArray(200, '[');
  while (wide.size() < 40 * 1024) wide += "[],";
  // The last list has no comma after it, which keeps the body valid JSON, and 200 closing brackets
  // match the opening ones. About 13,600 lists at some 400 blanks each would come to more than 5
  // MB.
  wide += "[]" + QByteArray(200, ']');
  struct Case {
    const char* name;
    QByteArray body;
  };
  const Case cases[] = {
      {"40 KB of nested brackets", nested(20 * 1024)},
      {"200 KB of nested brackets", nested(100 * 1024)},
      {"10,000 levels", nested(10000)},
      {"40 KB that indents to megabytes", wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = readOnSmallStack(c.body, "application/json");
    // The streamed message is evaluated only when the check fails, and then the variant does hold
    // the text, so std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<MitmBodyContent>(result)) << std::get<std::string>(result);
    const auto& content = std::get<MitmBodyContent>(result);
    EXPECT_EQ(content.kind, MitmBodyKind::text);
    EXPECT_EQ(content.language, Language::json);
    EXPECT_EQ(content.text, QString::fromLatin1(c.body));
    // Each of these bodies is a single line longer than 3000 characters, so the preview is cut by
    // length and not by lines.
    EXPECT_EQ(content.preview.size(), 3000);
  }
  // Ordinary nesting is still indented.
  const auto deep = readOnSmallStack(nested(100), "application/json");
  ASSERT_TRUE(std::holds_alternative<MitmBodyContent>(deep));
  // The innermost pair stays together as `[]`. The 99 levels around it each add a line break on
  // the way in and one on the way out, 198 in all.
  EXPECT_EQ(std::get<MitmBodyContent>(deep).text.count('\n'), 2 * 99);
}

TEST(MitmBodyDecoding, LanguagesFollowTheMediaType) {
  struct Case {
    const char* contentType;
    const char* body;
    Language language;
  };
  // The media type decides, not the body: `{not json` under text/plain stays plain text, and the
  // type is compared without regard to case. The text comes back unchanged in each row.
  const Case cases[] = {
      {"text/javascript", "let a = 1", Language::javaScript},
      {"application/ecmascript", "x", Language::javaScript},
      {"image/svg+xml", "<svg/>", Language::xml},
      {"Text/HTML; charset=utf-8", "<p>", Language::xml},
      {"application/x-www-form-urlencoded", "a=1&b=%20", Language::text},
      {"text/plain", "{not json", Language::text},
      {"", "plain words", Language::text},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.contentType);
    const auto c = read(k.body, k.contentType);
    EXPECT_EQ(c.kind, MitmBodyKind::text);
    EXPECT_EQ(c.language, k.language);
    EXPECT_EQ(c.text, k.body);
  }
}

TEST(MitmBodyDecoding, ImagesUndoneCodingsAndBinaryBodies) {
  // The declared type alone makes this an image, although the bytes begin like another format. An
  // image carries no text.
  EXPECT_EQ(read("GIF89a plain text", "image/png").kind, MitmBodyKind::image);
  EXPECT_EQ(read("abc", "image/png").text, "");
  // A coding that was not undone makes the body binary however readable its bytes look, and the
  // coding's name is kept. That goes for gzip as well: this reading does not unpack it.
  const auto br = read("looks like text", "text/plain", false, "br");
  EXPECT_EQ(br.kind, MitmBodyKind::binary);
  EXPECT_EQ(br.encoding, "br");
  EXPECT_EQ(br.bytes, "looks like text");
  const auto gz = read(test::gzipped("hello"), "text/plain", false, "gzip");
  EXPECT_EQ(gz.kind, MitmBodyKind::binary);
  EXPECT_EQ(gz.encoding, "gzip");
  // The explicit length keeps the NUL, at which a plain C string would end.
  EXPECT_EQ(read(QByteArray("a\0b", 3), "text/plain").kind, MitmBodyKind::binary);
  // The body is built by hand because its data field holds base64. Data that does not decode is an
  // error and not a binary body.
  EXPECT_THROW(readMitmBody({MitmBody{"not*base64", false, {}}, "text/plain"}), MitmBodyDataException);
}

TEST(MitmBodyDecoding, ControlCharactersAreToleratedUpToOnePercent) {
  // One control character in 100 is exactly one percent and still text, shown as U+FFFD. A second
  // makes two percent and turns the body binary. Tab, CR and LF do not count.
  QByteArray one(100, 'a');
  one[50] = '\x01';
  const auto c = read(one, "text/plain");
  EXPECT_EQ(c.kind, MitmBodyKind::text);
  EXPECT_EQ(c.text[50], QChar(0xFFFD));
  QByteArray two = one;
  two[60] = '\x02';
  EXPECT_EQ(read(two, "text/plain").kind, MitmBodyKind::binary);
  EXPECT_EQ(read("tab\there\r\nline", "text/plain").text, "tab\there\r\nline");
}

TEST(MitmBodyDecoding, TruncatedMultiByteTextEndsInAReplacement) {
  // Three letters, two bytes of é, a blank and two of the three bytes that 0xE4 announces make 8.
  // A body known to be truncated may end like that, while the same bytes in a complete body are
  // broken text and so binary.
  const QByteArray cut = QByteArray("caf\xC3\xA9 \xE4\xBD", 8);
  const auto c = read(cut, "text/plain", true);
  EXPECT_EQ(c.kind, MitmBodyKind::text);
  EXPECT_TRUE(c.text.endsWith(QChar(0xFFFD)));
  EXPECT_TRUE(c.text.startsWith(QString::fromUtf8("café ")));
  EXPECT_EQ(read(cut, "text/plain", false).kind, MitmBodyKind::binary);
}

TEST(MitmBodyDecoding, DeclaredCharsets) {
  struct Case {
    const char* contentType;
    QByteArray body;
    // Lower-cased and without quotes. It is empty for UTF-8 and us-ascii, whose bytes already read
    // as UTF-8.
    const char* charset;
    MitmBodyKind kind;
  };
  // A foreign charset does not by itself make a body binary: ASCII bytes under gbk are text at
  // once. A charset named inside the body counts for HTML, XML or a missing type, but not for
  // text/plain. It is looked for near the start, so 1100 blanks put it out of reach.
  const Case cases[] = {
      {"text/plain; charset=gbk", "plain ascii", "gbk", MitmBodyKind::text},
      {"text/plain; charset=\"GB2312\"", kGbkHello, "gb2312", MitmBodyKind::binary},
      {"text/plain;charset = 'Shift_JIS'", "x", "shift_jis", MitmBodyKind::text},
      {"text/plain; charset=UTF-8", "x", "", MitmBodyKind::text},
      {"text/plain; charset=us-ascii", "x", "", MitmBodyKind::text},
      {"text/html; Charset=GBK", "<html><head><meta charset=\"GBK\"></head></html>", "gbk", MitmBodyKind::text},
      {"text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; CHARSET=big5\">", "big5", MitmBodyKind::text},
      {"application/xml", "<?xml version=\"1.0\" encoding='ISO-8859-1'?><a/>", "iso-8859-1", MitmBodyKind::text},
      {"text/plain", "<meta charset=\"GBK\">", "", MitmBodyKind::text},
      {"", kGbkHello + "<meta charset=gbk>", "gbk", MitmBodyKind::binary},
      {"text/html", QByteArray(1100, ' ') + "<meta charset=gbk>", "", MitmBodyKind::text},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.contentType);
    const auto c = read(k.body, k.contentType);
    EXPECT_EQ(c.charset, k.charset);
    EXPECT_EQ(c.kind, k.kind);
  }
}

TEST(MitmBodyDecoding, ProtobufReadings) {
  // Field number 65536 is the largest accepted when protobuf is merely guessed, as for
  // octet-stream or no type. With 65537 the guess fails, but a declared protobuf type still reads
  // it.
  QByteArray message = test::pbVarint(1, 150) + test::pbBytes(2, "name") + test::pbVarint(65536, 1);
  const auto typed = read(message, "application/x-protobuf");
  EXPECT_EQ(typed.format, MitmBodyFormat::protobuf);
  EXPECT_EQ(typed.text, "1: 150\n2: \"name\"\n65536: 1");
  EXPECT_EQ(typed.language, Language::text);
  const auto octets = read(message, "application/octet-stream");
  EXPECT_EQ(octets.format, MitmBodyFormat::protobuf);
  // A truncated body is not guessed at.
  EXPECT_EQ(read(message, "application/octet-stream", true).kind, MitmBodyKind::binary);
  EXPECT_EQ(read(message + test::pbVarint(65537, 1), "").kind, MitmBodyKind::binary);
  EXPECT_EQ(read(message + test::pbVarint(65537, 1), "application/x-protobuf").format, MitmBodyFormat::protobuf);
  // A cut typed body keeps the fields read.
  EXPECT_EQ(read(message + test::bytesOf({0x12, 0x09, 'x'}), "application/protobuf", true).text,
            "1: 150\n2: \"name\"\n65536: 1");
  // The second frame is compressed and says so in its flag, 1. It is unpacked before reading, so
  // both frames show the same fields under their numbers.
  const auto grpc = read(test::grpcFrame(message) + test::grpcFrame(test::gzipped(message), 1), "application/grpc+proto");
  EXPECT_EQ(grpc.format, MitmBodyFormat::protobuf);
  EXPECT_EQ(grpc.text, "# 1\n1: 150\n2: \"name\"\n65536: 1\n# 2\n1: 150\n2: \"name\"\n65536: 1");
  // A gRPC type whose body is no frame stream falls through to the text reading.
  const auto notFrames = read("ok", "application/grpc");
  EXPECT_EQ(notFrames.format, MitmBodyFormat::plain);
  EXPECT_EQ(notFrames.text, "ok");
}

TEST(MitmBodyDecoding, PreviewIsBoundedByUnitsAndLines) {
  const auto wide = read(QByteArray(5000, 'x'), "text/plain");
  EXPECT_EQ(wide.preview.size(), 3000);
  QByteArray lines;
  for (int i = 0; i < 40; ++i) lines += "line " + QByteArray::number(i) + "\n";
  const auto tall = read(lines, "text/plain");
  // Thirty lines, 0 to 29, have 29 breaks between them: the preview ends without a break after its
  // last line.
  EXPECT_EQ(tall.preview.count('\n'), 29);
  EXPECT_TRUE(tall.preview.endsWith("line 29"));
}

TEST(MitmBodyDecoding, CharsetTextReplacesTheFirstReading) {
  const auto first = read(kGbkHello, "text/plain; charset=gbk");
  ASSERT_EQ(first.kind, MitmBodyKind::binary);
  // The transcoded text replaces text and kind, while `bytes` stays as received. The charset is
  // emptied, since nothing is left to convert. If the new text has control characters, the first
  // reading is returned as it was.
  const auto second = readMitmCharsetText({first, QString::fromUtf8("你好").toUtf8(), "text/plain; charset=gbk"});
  EXPECT_EQ(second.kind, MitmBodyKind::text);
  EXPECT_EQ(second.text, QString::fromUtf8("你好"));
  EXPECT_EQ(second.charset, "");
  EXPECT_EQ(second.bytes, kGbkHello);
  EXPECT_EQ(readMitmCharsetText({first, QByteArray("a\0b", 3), "text/plain"}), first);
}

TEST(MitmBodyDecoding, TheNativeTranscoderReadsOtherCharsets) {
  // The library is initialised once for the whole process, and another test may have done it
  // already.
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  const auto gbk = test::runSync(decodeMitmBody(bodyOf(kGbkHello), "text/plain; charset=gbk"));
  EXPECT_EQ(gbk.kind, MitmBodyKind::text);
  EXPECT_EQ(gbk.text, QString::fromUtf8("你好"));
  EXPECT_EQ(gbk.bytes, kGbkHello);
  // A charset the transcoder does not know keeps the first reading.
  const auto unknown = test::runSync(decodeMitmBody(bodyOf(kGbkHello), "text/plain; charset=x-no-such-set"));
  EXPECT_EQ(unknown.kind, MitmBodyKind::binary);
  EXPECT_EQ(unknown.charset, "x-no-such-set");
  const auto plain = test::runSync(decodeMitmBody(bodyOf("{\"a\":1}"), "application/json"));
  EXPECT_EQ(plain.text, "{\n  \"a\": 1\n}");
}

TEST(MitmBodyText, StrictTextAndCopies) {
  EXPECT_EQ(mitmBodyText("a\tb"), QString("a\tb"));
  // Split in two because a hex escape takes in every hex digit after it, and `b` is one.
  EXPECT_EQ(mitmBodyText("a\x01" "b"), std::nullopt);
  EXPECT_EQ(mitmBodyText(QByteArray("a\0", 2)), std::nullopt);
  EXPECT_EQ(mitmBodyText("\xC3"), std::nullopt);
  // A lone lead byte is no text, unless the body is marked as truncated: then it becomes a
  // replacement character.
  EXPECT_EQ(mitmBodyText("\xC3", true), QString(QChar(0xFFFD)));
  EXPECT_EQ(mitmBodyCopyText(bodyOf("tab\there")), "tab\there");
  // Whatever is not text, or is still content-coded, is copied as base64 of the raw bytes.
  EXPECT_EQ(mitmBodyCopyText(bodyOf("x\x01")), QString::fromLatin1(QByteArray("x\x01").toBase64()));
  EXPECT_EQ(mitmBodyCopyText(bodyOf("text", false, "gzip")), QString::fromLatin1(QByteArray("text").toBase64()));
}

TEST(MitmBodyText, HeaderValuesIgnoreCase) {
  // The first entry matches by name but has no value, so the lookup goes on to the later
  // `x-empty`. Of several values the first is taken.
  const HeaderMap headers{{"X-Empty", {}}, {"content-type", {"text/plain", "text/html"}}, {"x-empty", {"v"}}};
  EXPECT_EQ(mitmHeaderValue(headers, "Content-Type"), "text/plain");
  EXPECT_EQ(mitmHeaderValue(headers, "X-EMPTY"), "v");
  EXPECT_EQ(mitmHeaderValue(headers, "Location"), "");
  EXPECT_EQ(mitmMediaType(" Text/HTML ; charset=gbk"), "text/html");
}

}  // namespace
}  // namespace veldra
