// What the panel's connections trust beside the program's general clients, with the core's
// bundle trusted at start the way the program does it.
#include <gtest/gtest.h>

#include "net/net_test_support.h"
#include "net/request.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_http.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// A server under an authority that only the core's bundle names, one under the panel's own
// `trustedCaPem`, and one under neither.
struct CoreBundleRig {
  CoreBundleRig() {
    for (auto* s : {&coreServer, &panelServer, &strayServer}) {
      s->on().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
      s->start();
    }
    config.baseUrl = QStringLiteral("https://127.0.0.1/");
    config.extensions["trustedCaPem"] = panel.caPem().toStdString();
  }
  test::TestCa core{"Core Bundle CA"};
  const test::ScopedCoreRoots roots{core};
  test::TestCa panel{"Panel Own CA"};
  test::TestCa stray{"Stray CA"};
  test::LocalServer coreServer{core}, panelServer{panel}, strayServer{stray};
  ZAvedoConfig config;
};

// Nothing for the answer "hello", else the kind of the failure.
std::optional<HttpErrorKind> failureOf(QCoro::Task<HttpResponse> exchange) {
  try {
    EXPECT_EQ(test::runSync(std::move(exchange)).text(), QStringLiteral("hello"));
    return std::nullopt;
  } catch (const HttpException& e) {
    return e.kind();
  }
}

std::optional<HttpErrorKind> panelFailure(ZAvedoHttpClient& client, const QString& url) {
  ZAvedoHttpRequest request;
  request.url = QUrl(url);
  return failureOf(client.send(std::move(request)));
}

std::optional<HttpErrorKind> generalFailure(HttpClient& client, const QString& url) {
  return failureOf(client.get(HttpCall{.url = QUrl(url)}));
}

TEST(ZAvedoTrust, ThePanelTrustsItsOwnAuthorityButNotTheCoresBundle) {
  CoreBundleRig rig;
  const auto client = createZAvedoClient(rig.config);
  EXPECT_EQ(panelFailure(*client, rig.coreServer.url(QStringLiteral("/hello"))), HttpErrorKind::badCertificate);
  EXPECT_EQ(panelFailure(*client, rig.panelServer.url(QStringLiteral("/hello"))), std::nullopt);
  EXPECT_EQ(panelFailure(*client, rig.strayServer.url(QStringLiteral("/hello"))), HttpErrorKind::badCertificate);

  // Without `trustedCaPem` the core's bundle is still not the panel's.
  ZAvedoConfig bare = rig.config;
  bare.extensions.erase("trustedCaPem");
  const auto bareClient = createZAvedoClient(bare);
  EXPECT_EQ(panelFailure(*bareClient, rig.coreServer.url(QStringLiteral("/hello"))), HttpErrorKind::badCertificate);

  // The program's general requests keep the core's roots, and only those.
  Request general;
  EXPECT_EQ(generalFailure(general.downloadClient(), rig.coreServer.url(QStringLiteral("/hello"))), std::nullopt);
  EXPECT_EQ(generalFailure(general.downloadClient(), rig.panelServer.url(QStringLiteral("/hello"))),
            HttpErrorKind::badCertificate);
}

// The notices' pictures are read with what the controller hands them: the default (the core's
// bundle included) plus the panel's own authority.
TEST(ZAvedoTrust, NoticePicturesTrustTheDefaultAndThePanelsAuthority) {
  CoreBundleRig rig;
  const ZAvedoController controller(rig.config, nullptr, nullptr);
  Request req;
  HttpClient& pictures = req.downloadClientTrusting(controller.pictureTrust());
  EXPECT_EQ(generalFailure(pictures, rig.coreServer.url(QStringLiteral("/hello"))), std::nullopt);
  EXPECT_EQ(generalFailure(pictures, rig.panelServer.url(QStringLiteral("/hello"))), std::nullopt);
  EXPECT_EQ(generalFailure(pictures, rig.strayServer.url(QStringLiteral("/hello"))), HttpErrorKind::badCertificate);
}

}  // namespace
}  // namespace veldra
