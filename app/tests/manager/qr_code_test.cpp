// The QR encoder checked against two independent readers (zxing-cpp in process, zbarimg as a
// program) at every version, against qrencode module for module where the mask agrees, and
// the view and PNG export built on it.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include "base/completion.h"
#include "base/qr_matrix.h"
#include "manager/qr_code_view.h"
#include "support/test_support.h"

namespace veldra::manager {
namespace {

using namespace veldra::qr_detail;

// 8 pixels a module with a 4-module quiet zone, as the PNG export draws it.
QImage qrImageOf(const QrMatrix& m) {
  const int side = (m.size + 8) * 4;
  QImage img(side, side, QImage::Format_Grayscale8);
  img.fill(255);
  for (int i = 0; i < m.size; ++i)
    for (int j = 0; j < m.size; ++j)
      if (m.dark(i, j))
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b) img.setPixel((j + 4) * 4 + b, (i + 4) * 4 + a, qRgb(0, 0, 0));
  return img;
}

struct ZxingRead {
  bool valid = false;
  QString text;
  std::string level;
};

ZxingRead zxingRead(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  return {result.isValid(), QString::fromStdWString(result.text()), QString::fromStdWString(result.ecLevel()).toStdString()};
}

QString qrZbarRead(const QString& pngPath) {
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), pngPath});
  if (!zbar.waitForFinished(30000)) return QStringLiteral("<zbarimg did not finish>");
  QByteArray out = zbar.readAllStandardOutput();
  return QString::fromUtf8(out);
}

// A text of exactly `bytes` UTF-8 bytes; with `wide`, its last character is a CJK one (3 bytes).
QString qrTextOf(int bytes, bool wide) {
  QString text;
  const int ascii = wide ? bytes - 3 : bytes;
  for (int i = 0; i < ascii; ++i) text += QChar(u"https://ex.test/s?t=0123456789abcdefXYZ"[i % 39]);
  if (wide) text += QChar(0x4E2D);
  return text;
}

// The most bytes a version holds.
int qrCapacityOf(int version, bool eci) {
  const int count = version <= 9 ? 8 : 16;
  return (8 * dataCodewords(version) - (eci ? 16 : 4) - count) / 8;
}

}  // namespace

TEST(QrEncoder, VersionsFollowTheByteCountAndTheHeader) {
  struct Row {
    QString text;
    int version;  // 0: cannot be encoded
  } rows[] = {
      {QString(), 1},
      {qrTextOf(14, false), 1},
      {qrTextOf(15, false), 2},
      {qrTextOf(180, false), 9},
      {qrTextOf(181, false), 10},
      {qrTextOf(14, true), 2},  // the ECI header costs 12 bits more
      {qrTextOf(11, true), 1},
      {qrTextOf(2331, false), 40},
      {qrTextOf(2332, false), 0},
      {qrTextOf(2330, true), 40},
      {qrTextOf(2331, true), 0},
  };
  for (const Row& row : rows) {
    const auto m = QrMatrix::encode(row.text);
    const int bytes = static_cast<int>(row.text.toUtf8().size());
    if (row.version == 0) {
      EXPECT_FALSE(m.has_value()) << bytes;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << bytes;
    EXPECT_EQ(m->size, 4 * row.version + 17) << bytes;
    EXPECT_EQ(m->modules.size(), static_cast<std::size_t>(m->size * m->size));
  }
  // The block structure the tables hold: data codewords of level M.
  EXPECT_EQ(dataCodewords(1), 16);
  EXPECT_EQ(dataCodewords(5), 2 * 43);
  EXPECT_EQ(dataCodewords(8), 2 * 38 + 2 * 39);
  EXPECT_EQ(dataCodewords(21), 17 * 42);
  EXPECT_EQ(dataCodewords(40), 18 * 47 + 31 * 48);
  EXPECT_EQ(alignmentCentres(1), std::vector<int>{});
  EXPECT_EQ(alignmentCentres(2), (std::vector<int>{6, 18}));
  EXPECT_EQ(alignmentCentres(32), (std::vector<int>{6, 34, 60, 86, 112, 138}));
  EXPECT_EQ(alignmentCentres(40), (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));
  // Level M: mask 0 is the bare mask pattern; version 7's word is the standard's example.
  EXPECT_EQ(formatBits(0), 0x5412);
  EXPECT_EQ(formatBits(5), 0x40CE);
  EXPECT_EQ(versionBits(7), 0x07C94);
}

TEST(QrEncoder, TheEciHeaderComesOnlyWithCharactersBeyondLatin1) {
  // é stays two UTF-8 bytes in plain byte mode: 0100, count 2, C3 A9, terminator.
  const QString latin = QString::fromUtf8("\xC3\xA9");
  auto plain = codewords(latin.toUtf8(), false, 1);
  ASSERT_EQ(plain.size(), 16U);
  EXPECT_EQ(plain[0], 0x40);  // 0100 0000
  EXPECT_EQ(plain[1], 0x2C);  // 0010 1100
  EXPECT_EQ(plain[2], 0x3A);  // 0011 1010
  EXPECT_EQ(plain[3], 0x90);  // 1001 + terminator
  EXPECT_EQ(plain[4], 0xEC);
  EXPECT_EQ(plain[5], 0x11);
  // 中 gets 0111 00011010 before the byte mode indicator.
  const auto wide = codewords(QString(QChar(0x4E2D)).toUtf8(), true, 1);
  EXPECT_EQ(wide[0], 0x71);  // 0111 0001
  EXPECT_EQ(wide[1], 0xA4);  // 1010 0100
  EXPECT_EQ(wide[2], 0x03);  // count 3
  // Through the whole encoder: é decodes without ECI to the same text.
  const auto m = QrMatrix::encode(QStringLiteral("caf") + latin);
  ASSERT_TRUE(m);
  EXPECT_EQ(zxingRead(qrImageOf(*m)).text, QStringLiteral("caf") + latin);
}

TEST(QrEncoder, TheMaskWithTheLowestScoreWinsAndTiesGoToTheLowerNumber) {
  // The score itself on small fixtures: an all-dark 3 × 3 (centre 8 alike → 6, four 2 × 2
  // squares → 12, all dark → 100) and a checkerboard (5 dark of 9 → |55.5 − 50| / 5 × 10).
  EXPECT_DOUBLE_EQ(penalty(std::vector<std::uint8_t>(9, QrMatrix::kDark), 3), 118.0);
  std::vector<std::uint8_t> checker(9);
  for (int i = 0; i < 9; ++i) checker[static_cast<std::size_t>(i)] = (i / 3 + i % 3) % 2 == 0 ? QrMatrix::kDark : QrMatrix::kLight;
  EXPECT_NEAR(penalty(checker, 3), (500.0 / 9.0 - 50.0) / 5.0 * 10.0, 1e-9);
  for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("https://example.test/s?token=1"),
                              qrTextOf(300, false), qrTextOf(900, true)}) {
    const auto m = QrMatrix::encode(text);
    ASSERT_TRUE(m);
    const int chosen = chosenMask(*m);
    ASSERT_GE(chosen, 0);
    const auto scores = maskScores(text);
    const int best = static_cast<int>(std::min_element(scores.begin(), scores.end()) - scores.begin());
    EXPECT_EQ(chosen, best) << text.size();  // min_element gives the first of equal scores
    EXPECT_EQ(*m, encodeWithMask(text, chosen));
  }
}

TEST(QrEncoder, EveryVersionDecodesWithTwoReaders) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
      << "zbarimg (Debian zbar-tools) is needed: scripts/install-deps";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int version = 1; version <= 40; ++version) {
    // The fullest ASCII text of the version, and at every fifth a text with a CJK character.
    std::vector<QString> texts = {qrTextOf(qrCapacityOf(version, false), false)};
    if (version % 5 == 0 || version == 1) texts.push_back(qrTextOf(std::max(3, qrCapacityOf(version, true)), true));
    for (const QString& text : texts) {
      const auto m = QrMatrix::encode(text);
      ASSERT_TRUE(m) << version;
      EXPECT_EQ(m->version(), version);
      const QImage image = qrImageOf(*m);
      const ZxingRead z = zxingRead(image);
      EXPECT_TRUE(z.valid) << "zxing, version " << version;
      EXPECT_EQ(z.text, text) << "zxing, version " << version;
      EXPECT_EQ(z.level, "M");
      const QString path = dir.filePath(QStringLiteral("v%1_%2.png").arg(version).arg(text.size()));
      ASSERT_TRUE(image.save(path));
      EXPECT_EQ(qrZbarRead(path), text) << "zbarimg, version " << version;
    }
  }
}

TEST(QrEncoder, SymbolsMatchQrencodeModuleForModuleAtItsMask) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("qrencode")).isEmpty());
  int sameMask = 0;
  for (int version = 1; version <= 40; ++version) {
    // An ASCII text that qrencode, in 8-bit mode at level M, puts into the same version.
    const QString text = qrTextOf(qrCapacityOf(version, false), false);
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-8"), QStringLiteral("-l"), QStringLiteral("M"),
                                                QStringLiteral("-m"), QStringLiteral("0"), QStringLiteral("-t"),
                                                QStringLiteral("ASCII"), text});
    ASSERT_TRUE(qrencode.waitForFinished(30000));
    const QStringList lines = QString::fromLatin1(qrencode.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int n = static_cast<int>(lines.size());
    ASSERT_EQ(n, 4 * version + 17) << version;
    QrMatrix theirs{n, std::vector<std::uint8_t>(static_cast<std::size_t>(n * n))};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        theirs.modules[static_cast<std::size_t>(i * n + j)] =
            lines[i].mid(2 * j, 1) == QLatin1String("#") ? QrMatrix::kDark : QrMatrix::kLight;
    const int mask = chosenMask(theirs);
    ASSERT_GE(mask, 0) << version;
    EXPECT_EQ(encodeWithMask(text, mask), theirs) << "version " << version << " mask " << mask;
    if (chosenMask(*QrMatrix::encode(text)) == mask) {
      ++sameMask;
      EXPECT_EQ(*QrMatrix::encode(text), theirs);
    }
  }
  // The mask rules differ (ours is the program's own score), yet some versions agree whole.
  EXPECT_GT(sameMask, 0);
}

TEST(QrCodeView, FitsThePngAndTheViewFollowTheSymbol) {
  const QString tooLong = qrTextOf(2332, false);
  EXPECT_FALSE(QrCodeView::fits(tooLong));
  EXPECT_TRUE(QrCodeView::fits(qrTextOf(2331, false)));
  auto none = Completion<std::optional<QByteArray>>::from(QrCodeView::pngBytes(tooLong));
  ASSERT_TRUE(none.isDone());
  EXPECT_EQ(none.get(), std::nullopt);

  // One character: 232 × 232 with a 32-pixel white margin, every module an 8 × 8 block.
  auto png = Completion<std::optional<QByteArray>>::from(QrCodeView::pngBytes(QStringLiteral("x")));
  ASSERT_TRUE(png.isDone());
  ASSERT_TRUE(png.get().has_value());
  QImage image;
  ASSERT_TRUE(image.loadFromData(*png.get(), "PNG"));
  ASSERT_EQ(image.size(), QSize(232, 232));
  const QrMatrix m = *QrMatrix::encode(QStringLiteral("x"));
  bool exact = true;
  for (int y = 0; y < 232 && exact; ++y)
    for (int x = 0; x < 232 && exact; ++x) {
      const QRgb pixel = image.pixel(x, y);
      const int row = y / 8 - 4;
      const int column = x / 8 - 4;
      const bool dark = row >= 0 && row < m.size && column >= 0 && column < m.size && m.dark(row, column);
      exact = pixel == (dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      if (!exact) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(zxingRead(image).text, QStringLiteral("x"));
  const auto big = QrCodeView::pngBytesNow(qrTextOf(2331, false));
  ASSERT_TRUE(big);
  QImage bigImage;
  ASSERT_TRUE(bigImage.loadFromData(*big, "PNG"));
  EXPECT_EQ(bigImage.size(), QSize(1480, 1480));

  // The view: a version 1 symbol 240 wide has modules of 240 / 29; too long shows the text.
  QrCodeView view(QStringLiteral("x"), 240);
  view.resize(240, 240);
  EXPECT_DOUBLE_EQ(view.moduleEdge(), 240.0 / 29.0);
  EXPECT_EQ(view.accessibleName(), "x");
  QImage shot(240, 240, QImage::Format_ARGB32);
  shot.fill(Qt::transparent);
  view.render(&shot);
  EXPECT_EQ(zxingRead(shot).text, QStringLiteral("x"));
  QrCodeView text(tooLong, 240);
  EXPECT_FALSE(text.matrix().has_value());
  auto* label = text.findChild<QWidget*>(QStringLiteral("qr-code-text"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->property("text").toString(), tooLong);
}

}  // namespace veldra::manager
