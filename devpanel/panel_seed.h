#pragma once
// What a new development panel holds: the demo account and the shop, or the tests' defaults.

#include <string>

#include "panel_store.h"

namespace veldra::devpanel {

inline constexpr const char* kTestEmail = "user@example.com";

// On first start: the demo account, three plans, a coupon, two notices, the payment method,
// an invitation code and the configuration answers. Later starts set the demo account's
// password to `demoPassword` again, so the one printed at start is always the one that works.
void seedDemo(PanelStore& store, const std::string& demoPassword, int iterations);
// The tests' account (user@example.com / "secret") with its fixed session and token.
void seedTest(PanelStore& store, int iterations);
// The notice picture: a small PNG drawn here.
std::string noticePicture();
// A demo list of nodes in the core's proxy format.
Json demoNodes();

}  // namespace veldra::devpanel
