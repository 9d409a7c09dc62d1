#pragma once
// The live-support stand-in of the tests is the development panel's support service, on an
// HTTPS server of its own under a test certificate authority.

#include <QString>

#include "base/json.h"
#include "devpanel/support/support_service.h"
#include "net/net_test_support.h"

namespace veldra::test {

using SupportFault = devpanel::SupportFault;

class TestSupportService : public devpanel::SupportService {
 public:
  explicit TestSupportService(const TestCa& ca) : SupportService(ca.serverCert(), ca.serverKey(), Options{.recordAuthorization = true}) {}
  QString origin() const { return QString::fromStdString(SupportService::origin()); }
};

}  // namespace veldra::test
