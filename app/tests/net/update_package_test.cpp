// Update packages downloaded from a local HTTPS server: every check of the package, the
// hand-followed redirects and what is left on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "net/request.h"
#include "net/update_package.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// The length 4 is given because the literal holds a zero byte, which would otherwise end the
// string early. The body is 2004 bytes: 4 of header and 2000 of filler.
const std::string kExe = std::string("MZ\x90\x00", 4) + std::string(2000, 'e');

TEST(UpdatePackageName, PatternAndKinds) {
  EXPECT_EQ(panelPackageKind(QStringLiteral("VELDRA-update.exe")), QStringLiteral("exe"));
  EXPECT_EQ(panelPackageKind(QStringLiteral("a.apk")), QStringLiteral("apk"));
  // One fault per name: nothing before the dot, a leading dash, an upper-case extension, a space,
  // a known extension that is not last, and no extension at all.
  for (const char* bad : {".exe", "-x.exe", "x.EXE", "my app.exe", "x.exe.txt", "x"}) {
    EXPECT_FALSE(panelPackageKind(QString::fromLatin1(bad))) << bad;
  }
  EXPECT_TRUE(matchesPanelPackage(QStringLiteral("exe"), QByteArray("MZ\x00\x01", 4)));
  EXPECT_TRUE(matchesPanelPackage(QStringLiteral("apk"), QByteArray("PK\x03\x04", 4)));
  EXPECT_TRUE(matchesPanelPackage(QStringLiteral("pkg"), QByteArray("xar!")));
  // Three of the four signature bytes are not enough. The next line has all four but asks for a
  // kind that is not known, so good bytes alone do not pass either.
  EXPECT_FALSE(matchesPanelPackage(QStringLiteral("apk"), QByteArray("PK\x03", 3)));
  EXPECT_FALSE(matchesPanelPackage(QStringLiteral("zip"), QByteArray("PK\x03\x04", 4)));
  // The leading "v" of a tag is dropped, so "v1.2.3" and "1.2.3" both give names starting
  // "VELDRA-1.2.3-".
  EXPECT_EQ(releaseAssetName(QStringLiteral("v1.2.3"), QStringLiteral("windows-amd64-setup.exe")),
            QStringLiteral("VELDRA-1.2.3-windows-amd64-setup.exe"));
  EXPECT_EQ(releaseAssetName(QStringLiteral("1.2.3"), QStringLiteral("s")), QStringLiteral("VELDRA-1.2.3-s"));
  EXPECT_EQ(windowsUpdateArguments(4242), QStringLiteral("/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=4242"));
  EXPECT_EQ(selfUpdateAssetSuffix(QStringLiteral("windows"), QStringLiteral("arm64"), true),
            QStringLiteral("windows-arm64-setup.exe"));
  EXPECT_FALSE(selfUpdateAssetSuffix(QStringLiteral("windows"), QStringLiteral("x86_64"), false));
  QTemporaryDir dir;
  EXPECT_FALSE(isInstalledWindowsBuild(dir.path()));
  // Opening for writing creates an empty file and the temporary QFile closes it at once. The
  // presence of that name decides the answer, not its content.
  QFile(dir.filePath(QStringLiteral("unins000.exe"))).open(QIODevice::WriteOnly);
  EXPECT_TRUE(isInstalledWindowsBuild(dir.path()));
  // In turn: no TLS, an empty host, credentials in the address, and a fragment.
  for (const char* bad : {"http://example.com/a.exe", "https:///a.exe", "https://u:p@example.com/a", "https://example.com/a#f"}) {
    EXPECT_THROW(secureUri(QString::fromLatin1(bad)), FormatError) << bad;
  }
}

// Each test gets its own server, request object and temporary folder. Routes are registered before
// the server starts, and a test that needs another route replaces the server.
class UpdateDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<test::LocalServer>(ca);
    auto& s = server->on();
    // A countdown of redirects: /r/n points to /r/(n-1) and /r/0 serves the package, so following
    // /r/n to its end costs n redirects and n+1 counted requests.
    s.Get(R"(/r/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests;
      const int n = std::stoi(req.matches[1]);
      if (n == 0) return res.set_content(kExe, "application/octet-stream");
      res.set_redirect("/r/" + std::to_string(n - 1), 302);
    });
    s.Get("/pkg", [](const httplib::Request&, httplib::Response& res) { res.set_content(kExe, "application/octet-stream"); });
    s.Get("/nolocation", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    // The Location header is present but blank, which is a different case from the missing header
    // above.
    s.Get("/blank", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "  ");
    });
    s.Get("/tohttp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("http://127.0.0.1:1/pkg"); });
    // Differs from /pkg by the Content-Range header alone, so a refusal here comes from that
    // header and not from the bytes.
    s.Get("/range", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Range", "bytes 0-1999/5000");
      res.set_content(kExe, "application/octet-stream");
    });
    // Starts like an exe but is three bytes long.
    s.Get("/short", [](const httplib::Request&, httplib::Response& res) { res.set_content("MZa", "application/octet-stream"); });
    // A seven-byte body with the apk signature: refused under an exe name and accepted under an
    // apk name.
    s.Get("/zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("PK\x03\x04zip", 7), "application/octet-stream");
    });
    // Labelled as encoded while the bytes are sent as they are, so the stored file can still pass
    // the signature check.
    s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(kExe, "application/octet-stream");
    });
    // The first call has offset 0 and writes the whole body. The next call has offset 2004 and
    // ends the stream, so no length is ever announced.
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) sink.write(kExe.data(), kExe.size());
        else sink.done();
        return true;
      });
    });
    s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 410; });
    server->start();
    req.setReleaseCaCertificates({ca.caCertificate()});
    ASSERT_TRUE(dir.isValid());
    // Not created here: the download has to make the folder itself.
    folder = dir.filePath(QStringLiteral("update"));
  }
  // The verifier is set outside the fixture and would outlive it. Without this reset, a later test
  // could call a lambda whose captured locals are gone.
  void TearDown() override { setInstallerVerifier({}); }

  // Blocks until the transfer ends and lets its exceptions through. The address is taken from the
  // current server at call time, so it stays right after a test swaps the server.
  QString download(const QString& path, const QString& name = QStringLiteral("VELDRA-update.exe"),
                   CancelToken token = CancelToken()) {
    return test::runSync(req.downloadPanelRelease(token, folder, name, progress, server->url(path)));
  }
  // A folder that was never created also gives an empty list, so an empty result covers both
  // refusal before the folder exists and cleanup afterwards.
  QStringList leftovers() const { return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

  test::TestCa ca;
  std::unique_ptr<test::LocalServer> server;
  Request req;
  QTemporaryDir dir;
  QString folder;
  // Atomic because the handlers run on the server's threads while the test reads the count.
  std::atomic<int> requests{0};
  std::vector<std::pair<qint64, qint64>> progressCalls;
  // A member rather than a fixed argument, so that a test can put its own callback in place before
  // it calls download().
  std::function<void(qint64, qint64)> progress = [this](qint64 r, qint64 t) { progressCalls.emplace_back(r, t); };
};

TEST_F(UpdateDownloadTest, AcceptedOnlyWhenEveryCheckPasses) {
  int verified = 0;
  setInstallerVerifier([&](const platform::HeldInstaller&) {
    ++verified;
    return true;
  });
  const QString path = download(QStringLiteral("/r/5"));
  EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("VELDRA-update.exe")));
  // Five redirects from /r/5 down to /r/0, plus the final answer.
  EXPECT_EQ(requests.load(), 6);
  EXPECT_EQ(verified, 1);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), kExe);
  EXPECT_EQ(leftovers(), QStringList{QStringLiteral("VELDRA-update.exe")});
  ASSERT_FALSE(progressCalls.empty());
  EXPECT_EQ(progressCalls.back(), std::make_pair(qint64(kExe.size()), qint64(kExe.size())));

  // No length check without a plain length: encoded or chunked answers.
  EXPECT_NO_THROW(download(QStringLiteral("/gzip")));
  // Both downloads reuse the name accepted above, so a package already lying there does not block
  // a new one.
  EXPECT_NO_THROW(download(QStringLiteral("/chunked")));
  // A chunked answer has no known total, which progress reports as -1.
  EXPECT_EQ(progressCalls.back().second, -1);
  // Non-exe kinds need no signature.
  EXPECT_NO_THROW(download(QStringLiteral("/zip"), QStringLiteral("a.apk")));
  // The verifier ran for /r/5, /gzip and /chunked. The apk did not add to the count.
  EXPECT_EQ(verified, 3);
}

TEST_F(UpdateDownloadTest, EachFailedCheckHasItsOwnError) {
  setInstallerVerifier([](const platform::HeldInstaller&) { return true; });
  // Turns the outcome into one string so that each case is a single comparison. The specific
  // exceptions are caught ahead of AppException, which takes the rest and gives its plain message.
  auto messageOf = [&](const QString& path, const QString& name = QStringLiteral("VELDRA-update.exe")) -> QString {
    try {
      download(path, name);
      return QStringLiteral("<accepted>");
    } catch (const ReleaseNotVerifiedException& e) {
      return QStringLiteral("not verified: ") + e.fileName();
    } catch (const HttpException& e) {
      return QStringLiteral("http ") + e.compactText();
    } catch (const AppException& e) {
      return e.message();
    }
  };
  EXPECT_EQ(messageOf(QStringLiteral("/pkg"), QStringLiteral("bad name.exe")), QStringLiteral("Invalid update package name"));
  // Requests go to /r/6, /r/5 and so on down to /r/1, which makes six. The answer of /r/1 is one
  // redirect too many, so /r/0 is not asked for.
  EXPECT_EQ(messageOf(QStringLiteral("/r/6")), QStringLiteral("Invalid update download redirect"));
  EXPECT_EQ(requests.load(), 6);  // the sixth redirect is not followed
  EXPECT_EQ(messageOf(QStringLiteral("/nolocation")), QStringLiteral("Invalid update download redirect"));
  EXPECT_EQ(messageOf(QStringLiteral("/blank")), QStringLiteral("Invalid update download redirect"));
  EXPECT_EQ(messageOf(QStringLiteral("/tohttp")), QStringLiteral("Invalid update download redirect"));
  EXPECT_EQ(messageOf(QStringLiteral("/range")), QStringLiteral("not verified: VELDRA-update.exe"));
  EXPECT_EQ(messageOf(QStringLiteral("/short")), QStringLiteral("not verified: VELDRA-update.exe"));
  EXPECT_EQ(messageOf(QStringLiteral("/zip")), QStringLiteral("not verified: VELDRA-update.exe"));
  EXPECT_EQ(messageOf(QStringLiteral("/gone")), QStringLiteral("http HttpException(badResponse, HTTP 410)"));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();

  // The platform's own check: Linux cannot verify Authenticode, so the package is refused.
  setInstallerVerifier({});
  EXPECT_EQ(messageOf(QStringLiteral("/pkg")), QStringLiteral("not verified: VELDRA-update.exe"));
  EXPECT_TRUE(leftovers().isEmpty());
  // A missing file gives false and does not throw.
  EXPECT_FALSE(test::runSync(verifyInstallerSignature(dir.filePath(QStringLiteral("nothing.exe")))));

  // A feed address that is not https is refused before any request.
  const int before = requests.load();
  QString plain = server->url(QStringLiteral("/r/0"));
  plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
  EXPECT_THROW(test::runSync(req.downloadPanelRelease(CancelToken(), folder, QStringLiteral("VELDRA-update.exe"),
                                                      progress, plain)),
               FormatError);
  EXPECT_EQ(requests.load(), before);
}

TEST_F(UpdateDownloadTest, CancelledBeforeStartSendsNothing) {
  CancelToken token;
  token.cancel();
  try {
    download(QStringLiteral("/r/0"), QStringLiteral("VELDRA-update.exe"), token);
    FAIL();
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::cancel);
  }
  EXPECT_EQ(requests.load(), 0);
}

// A stop in the middle of the body ends the transfer: the server sees the connection go
// and nothing of the partial package is left.
TEST_F(UpdateDownloadTest, CancelledMidwayEndsTheTransfer) {
  // Both are written on a server thread and read by the test.
  std::atomic<bool> serverSawTheEnd{false};
  std::atomic<int> piecesSent{0};
  // The running server is replaced by one that has the slow route. It uses the same CA, so the
  // trust set up on the request object still holds.
  server->stop();
  server = std::make_unique<test::LocalServer>(ca);
  // Large enough never to finish in time: 64 MiB in pieces of 4096 bytes is about 16384 pieces,
  // and at 5 ms each that takes over 80 seconds against the 15-second limits below.
  const std::size_t total = 64 * 1024 * 1024;
  server->on().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(total, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
      // The first piece carries the exe header, so the start of the body gives no reason of its
      // own to refuse the package.
      const std::string piece = offset == 0 ? kExe : std::string(4096, 'e');
      // A failed write is how the server learns that the connection is gone. Returning false then
      // stops the provider.
      if (!sink.write(piece.data(), piece.size())) {
        serverSawTheEnd = true;
        return false;
      }
      ++piecesSent;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Writes into a full buffer block; a client that stopped reading only shows when
      // the socket closes, which the bounded wait below catches.
      return true;
    });
  });
  server->start();
  CancelToken token;
  bool cancelled = false;
  progress = [&](qint64 received, qint64) {
    if (received > 0 && !cancelled) {
      cancelled = true;
      // The cancel is queued to the event loop, so it does not run inside the progress callback.
      // The lambda holds a copy of the token, and cancelling the copy also ends the download that
      // was given the original.
      QTimer::singleShot(0, [token]() mutable { token.cancel(); });
    }
  };
  QElapsedTimer clock;
  clock.start();
  try {
    download(QStringLiteral("/trickle"), QStringLiteral("VELDRA-update.exe"), token);
    ADD_FAILURE() << "a cancelled download must not complete";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::cancel) << e.compactText().toStdString();
  }
  EXPECT_TRUE(cancelled);
  EXPECT_LT(clock.elapsed(), 15000) << "the cancel ended the wait";
  // The server notices the closed socket at its next write, some time after the client has
  // returned, so this has to wait.
  EXPECT_TRUE(test::spinUntil([&] { return serverSawTheEnd.load(); }, 15000)) << "the connection was closed";
  const int sentAtEnd = piecesSent.load();
  EXPECT_LT(qint64(sentAtEnd) * 4096, qint64(total)) << "the body was not read to its end";
  EXPECT_TRUE(test::spinUntil([&] { return leftovers().isEmpty(); }, 5000)) << leftovers().join(',').toStdString();
}

TEST_F(UpdateDownloadTest, VerifiedInstallerIsHeldForTheLaunch) {
  setInstallerVerifier([](const platform::HeldInstaller& held) { return held.nativeHandle() >= 0; });
  const QString path = download(QStringLiteral("/pkg"));
  auto held = test::runSync(verifyAndHoldInstaller(path));
  ASSERT_TRUE(held);
  // Replacing the name does not change what the held handle reads.
  QFile::remove(path);
  // The old file was removed first on purpose: opening it for writing would truncate the very file
  // that is held, and the held handle would then read the new bytes.
  QFile swapped(path);
  ASSERT_TRUE(swapped.open(QIODevice::WriteOnly));
  swapped.write("MZ-swapped");
  swapped.close();
  QFile original;
  // DontCloseHandle leaves the descriptor to the held installer, which must therefore stay alive
  // while this QFile reads.
  ASSERT_TRUE(original.open(int(held->nativeHandle()), QIODevice::ReadOnly, QFileDevice::DontCloseHandle));
  EXPECT_EQ(original.readAll().toStdString(), kExe);
}

TEST(ClearUpdateDownloads, ConcurrentCallsShareOneRun) {
  QTemporaryDir root;
  AppPath paths(test::scratchFolders(root.path()));
  const QString folder = test::runSync(paths.updateDirPath());
  // Creates the update folder together with an entry in it, so the clearing has to remove a folder
  // that is not empty.
  QDir().mkpath(folder + QStringLiteral("/downloading-x"));
  auto first = clearUpdateDownloads(paths);
  // Started before the first call is awaited, so the two overlap. Both tasks must still complete.
  auto second = clearUpdateDownloads(paths);
  test::runSync(std::move(first));
  test::runSync(std::move(second));
  EXPECT_FALSE(QDir(folder).exists());
}

}  // namespace
}  // namespace veldra
