// The tests' side of the local panel: its authority and configuration document.
#include "panel/zavedo_test_panel.h"

namespace veldra::test {

devpanel::DevPanelOptions TestPanel::options(const TestCa& ca, int servers) {
  devpanel::DevPanelOptions o;
  o.testDefaults = true;
  o.servers = servers;
  o.certificate = ca.serverCert();
  o.key = ca.serverKey();
  // The tests' account signs in many times a run; its hash needs no strength.
  o.passwordIterations = 1;
  return o;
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
