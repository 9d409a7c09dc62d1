// File dialogs start in the downloads folder; a picked QR image becomes a profile address.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "l10n/app_localizations.h"
#include "manager/picker.h"
#include "net/request.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// Runs the picker against scripted dialogs and real files in a temporary folder. Each test sets
// the answer a dialog will give, calls the picker and then checks the result, along with the
// folder or name the dialog was handed. An empty answer plays a cancelled dialog. The images are
// made on the spot, with qrencode for the codes, so reading and decoding work on actual files.
class ScriptedDialogs : public FileDialogs {
 public:
  std::optional<QUrl> saveAnswer;
  std::optional<QString> openAnswer;
  QString startedIn;
  std::optional<QUrl> save(const QString& name, const QString& folder) override {
    startedIn = folder;
    savedName = name;
    return saveAnswer;
  }
  std::optional<QString> open(const QString& folder, const QString&) override {
    startedIn = folder;
    return openAnswer;
  }
  QString savedName;
};

struct PickerFixture {
  QTemporaryDir dir;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  Picker picker;
  PickerFixture() {
    picker.dialogs = dialogs;
    // The coroutine reads the path from the closure, so the closure must outlive it; being stored
    // in the picker's member keeps it alive. The folder itself is not created, only its path is
    // handed on.
    picker.startFolder = [downloads = dir.filePath(QStringLiteral("Downloads"))]() -> QCoro::Task<QString> {
      co_return downloads;
    };
  }
  // Every call writes the same code.png, so a second code in one test replaces the first.
  QString qrImage(const QString& text) {
    const QString file = dir.filePath(QStringLiteral("code.png"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qrencode"), {QStringLiteral("-s"), QStringLiteral("6"),
                                                             QStringLiteral("-o"), file, text}),
              0);
    return file;
  }
};

}  // namespace

TEST(Picker, AQrImageOfASubscriptionAddressGivesTheAddress) {
  PickerFixture f;
  f.dialogs->openAnswer = f.qrImage(QStringLiteral("veldra://install-config?url=https%3A%2F%2Fsub.example%2Fapi%3Ftoken%3Dt"));
  // The address comes from the url parameter with its percent escapes decoded: %3A%2F%2F becomes
  // "://" and %3Ftoken%3Dt becomes "?token=t".
  EXPECT_EQ(test::runSync(f.picker.pickerConfigQRCode()), std::optional<QString>(QStringLiteral("https://sub.example/api?token=t")));
  EXPECT_EQ(f.dialogs->startedIn, f.dir.filePath(QStringLiteral("Downloads")));

  f.dialogs->openAnswer = f.qrImage(QStringLiteral("just some words"));
  // Caught by hand rather than with EXPECT_THROW because the text shown to the user is checked
  // too.
  try {
    test::runSync(f.picker.pickerConfigQRCode());
    ADD_FAILURE() << "a code without an address was accepted";
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Please upload a valid QR code"));
  }

  f.dialogs->openAnswer = std::nullopt;  // cancelled
  EXPECT_EQ(test::runSync(f.picker.pickerConfigQRCode()), std::nullopt);
}

// A 6000 × 6000 photo decodes to 144 MB, past Qt's default allocation limit: it was refused as
// "not a QR code". It is read scaled down instead.
TEST(Picker, ALargePhotoOfACodeIsReadScaledDown) {
  PickerFixture f;
  const QImage code(f.qrImage(QStringLiteral("https://sub.example/api?token=t")));
  ASSERT_FALSE(code.isNull());
  QImage photo(6000, 6000, QImage::Format_RGB32);
  photo.fill(Qt::white);
  {
    QPainter painter(&photo);
    // The code is stretched to 5000 pixels a side, which leaves a white margin of 500 on each
    // edge.
    painter.drawImage(QRect(500, 500, 5000, 5000), code);
  }
  const QString file = f.dir.filePath(QStringLiteral("photo.jpg"));
  ASSERT_TRUE(photo.save(file, "JPEG", 90));
  // Frees the pixels before the picker decodes the file, so the two large images need not be in
  // memory together.
  photo = {};
  f.dialogs->openAnswer = file;
  EXPECT_EQ(test::runSync(f.picker.pickerConfigQRCode()), std::optional<QString>(QStringLiteral("https://sub.example/api?token=t")));
}

TEST(Picker, APhotoWithoutACodeIsRefusedWithTheMessage) {
  PickerFixture f;
  QImage photo(320, 240, QImage::Format_RGB32);
  // A fixed seed gives the same noise on every run.
  QRandomGenerator rng(7);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 3 + y) % 256, (y * 5) % 256, rng.bounded(256)));
  }
  const QString file = f.dir.filePath(QStringLiteral("photo.png"));
  ASSERT_TRUE(photo.save(file));
  f.dialogs->openAnswer = file;
  EXPECT_THROW(test::runSync(f.picker.pickerConfigQRCode()), MessageException);
  // A file that cannot be read ends in the same exception type as an image without a code.
  f.dialogs->openAnswer = f.dir.filePath(QStringLiteral("not-an-image.png"));  // unreadable file
  EXPECT_THROW(test::runSync(f.picker.pickerConfigQRCode()), MessageException);
}

TEST(Picker, SavingWritesOnlyToFileLocations) {
  PickerFixture f;
  // Neither out nor sub exists yet, so saving has to create the folders on the way to the file.
  const QString target = f.dir.filePath(QStringLiteral("out/sub/profile.yaml"));
  f.dialogs->saveAnswer = QUrl::fromLocalFile(target);
  EXPECT_EQ(test::runSync(f.picker.saveFile(QStringLiteral("profile.yaml"), "proxies: []\n")), f.dialogs->saveAnswer);
  EXPECT_EQ(f.dialogs->savedName, QStringLiteral("profile.yaml"));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("proxies: []\n"));

  f.dialogs->saveAnswer = QUrl(QStringLiteral("content://documents/1"));  // answered, nothing written here
  // The location is still returned, so a caller can tell an answered dialog from a cancelled one,
  // which gives nullopt.
  EXPECT_EQ(test::runSync(f.picker.saveFile(QStringLiteral("x"), "y")), f.dialogs->saveAnswer);
  f.dialogs->saveAnswer = std::nullopt;
  EXPECT_EQ(test::runSync(f.picker.saveFile(QStringLiteral("x"), "y")), std::nullopt);

  f.dialogs->openAnswer = target;
  const auto picked = test::runSync(f.picker.pickerFile());
  ASSERT_TRUE(picked.has_value());
  // The first call gives a reader and the second runs it.
  EXPECT_EQ(picked->readBytes()(), QByteArray("proxies: []\n"));

  // Past the download's 64 MiB the file is refused unread (a sparse file: nothing is written).
  for (const qint64 size : {kMaxDownloadBytes, kMaxDownloadBytes + 1}) {
    // The file changes size after it was picked and the same pick is read again, so the limit has
    // to be checked at reading time.
    QFile big(target);
    ASSERT_TRUE(big.resize(size));
    // The limit itself is still allowed: 67108864 bytes are read in full, and one byte more is
    // refused.
    if (size > kMaxDownloadBytes) {
      try {
        picked->readBytes()();
        ADD_FAILURE() << "read " << size;
      } catch (const MessageException& e) {
        EXPECT_EQ(e.message(), AppLocalizations().mitmFileTooLarge(64));
      }
    } else {
      EXPECT_EQ(picked->readBytes()().size(), size);
    }
  }
}
