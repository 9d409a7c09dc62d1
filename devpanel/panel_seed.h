#pragma once
// What a new development panel holds: the demo account and the shop, or the tests' account and
// answers.

#include <string>

#include "panel_store.h"

namespace veldra::devpanel {

inline constexpr const char* kTestEmail = "user@example.com";
inline constexpr const char* kTestToken = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kTestSession = "Bearer test-session";

// On first start: the demo account, three plans, a coupon, two notices, the payment method,
// an invitation code and the configuration answers. Later starts keep the account as it is (a
// password changed in the program stays) unless `resetPassword` sets it to `demoPassword` again.
void seedDemo(PanelStore& store, const std::string& demoPassword, int iterations, bool resetPassword);
// The tests' account (user@example.com / "secret") with its fixed session and token, and fixed
// answers for its subscription, invitations and the support service.
void seedTest(PanelStore& store, int iterations);
// The notice picture: a small PNG drawn here.
std::string noticePicture();
// A demo list of nodes in the core's proxy format.
Json demoNodes();

}  // namespace veldra::devpanel
