#pragma once
// The panel tests' local panel: the development panel in memory with the tests' policies (a
// fixed clock, the e-mail code "123456", counted order numbers and invitation codes, the tests'
// account and answers), several HTTPS servers under one test certificate authority, each one
// entry of the server list, with switchable faults per server. Besides the panel's own paths it
// serves the tests' subscription at "/sub" and their plain documents at "/docs/NAME".

#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "base/json.h"
#include "devpanel/dev_panel.h"
#include "net/net_test_support.h"

namespace veldra::test {

using PanelFault = devpanel::PanelFault;

// Made before the panel, whose servers use its certificate.
struct TestPanelAuthority {
  TestCa ca_{"VELDRA Panel Test CA"};
};

class TestPanel : private TestPanelAuthority, public devpanel::DevPanel {
 public:
  using Socket = devpanel::PanelSocket;

  static constexpr int64_t kClock = 1766000000;

  explicit TestPanel(int servers);
  ~TestPanel() override;

  QString caPem() const { return QString::fromLatin1(ca_.caPem()); }
  // The authority that signed its certificate (other local stand-ins share it).
  const TestCa& ca() const { return ca_; }
  QString base(int i) const { return QString::fromStdString(origin(i)); }
  QStringList bases() const;
  // A configuration document naming every server.
  Json configDocument() const;
  void setObfuscationPrefix(std::string prefix) {
    prefix_ = prefix;
    DevPanel::setObfuscationPrefix(std::move(prefix));
  }
  Socket& socket() { return DevPanel::socket(); }
  // A plain document served at "/docs/NAME".
  void setDocument(const std::string& name, std::string body);

 private:
  static devpanel::DevPanelOptions options(const TestCa& ca, int servers);
  std::string prefix_;
  std::mutex documentsMutex_;
  std::map<std::string, std::string> documents_;
};

}  // namespace veldra::test
