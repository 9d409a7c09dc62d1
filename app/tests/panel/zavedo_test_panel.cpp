// The tests' side of the local panel: its authority and configuration document.
#include "panel/zavedo_test_panel.h"

#include "panel_crypto.h"
#include "panel_seed.h"

namespace veldra::test {

devpanel::DevPanelOptions TestPanel::options(const TestCa& ca, int servers) {
  devpanel::DevPanelOptions o;
  o.clock = [] { return kClock; };
  o.emailCodes = [] { return std::string("123456"); };
  o.ids.tradeNo = [](int64_t, int count) { return "2026" + std::to_string(100000 + count); };
  // Numbered after the account's codes, the new one included.
  o.ids.inviteCode = [](std::size_t held) { return "INV" + std::to_string(held + 1) + "abc"; };
  // The tests' account keeps its fixed session, which the tests send without signing in.
  o.ids.session = [](const devpanel::Account& a) {
    return a.email == devpanel::kTestEmail ? std::string(kAuthorization) : "Bearer " + devpanel::randomHex(20);
  };
  o.seed = [](devpanel::PanelStore& store, const devpanel::DevPanelOptions& options) {
    devpanel::seedTest(store, options.passwordIterations);
  };
  // An idle keep-alive connection would hold a test's stop() for its time-out.
  o.keepAliveRequests = 1;
  o.recordRequests = true;
  o.servers = servers;
  o.certificate = ca.serverCert();
  o.key = ca.serverKey();
  // The tests' account signs in many times a run; its hash needs no strength.
  o.passwordIterations = 1;
  return o;
}

TestPanel::TestPanel(int servers) : DevPanel(options(ca_, servers)) {
  for (int i = 0; i < this->servers(); ++i) {
    serve(i, "/sub", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 200;
      res.set_content(subscriptionBody(), "text/yaml");
    });
    serve(i, R"(/docs/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(documentsMutex_);
      const auto it = documents_.find(req.matches[1].str());
      if (it == documents_.end()) {
        res.status = 404;
        return;
      }
      res.status = 200;
      res.set_content(it->second, "text/plain");
    });
  }
  start();
}

// The servers stop before the documents they serve go.
TestPanel::~TestPanel() { stop(); }

void TestPanel::setDocument(const std::string& name, std::string body) {
  std::lock_guard lock(documentsMutex_);
  documents_[name] = std::move(body);
}

QStringList TestPanel::bases() const {
  QStringList out;
  for (int i = 0; i < servers(); ++i) out.push_back(base(i));
  return out;
}

Json TestPanel::configDocument() const {
  Json d = Json::object();
  d["name"] = "Test Panel";
  d["RemoteHosts"] = bases();
  Json ext = Json::object();
  ext["trustedCaPem"] = caPem();
  if (!prefix_.empty()) ext["obfuscationPrefix"] = prefix_;
  d["extensions"] = ext;
  return d;
}

}  // namespace veldra::test
