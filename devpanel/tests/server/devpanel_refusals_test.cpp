// The development panel's refusals of invitation codes, repeated e-mail codes and orders with
// no usable payment method: the program's store and handlers, with a clock and a code source
// the test holds.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "dev_panel.h"
#include "net/net_test_support.h"

namespace veldra::devpanel {
namespace {

using veldra::test::TestCa;

constexpr const char* kCode = "246810";

// The demo store in memory; the e-mail code is always kCode, and time moves when the test says.
struct RefusalRig {
  RefusalRig() {
    DevPanelOptions o;
    o.certificate = ca.serverCert();
    o.key = ca.serverKey();
    o.passwordIterations = 1;
    o.clock = [this] { return now.load(); };
    o.emailCodes = [] { return std::string(kCode); };
    panel = std::make_unique<DevPanel>(o);
    panel->start();
  }
  std::pair<int, Json> send(const char* method, const std::string& path, const Json& body, const std::string& auth = {}) const {
    httplib::SSLClient c("127.0.0.1", panel->port(0));
    c.enable_server_certificate_verification(false);
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto r = std::string(method) == "GET" ? c.Get(("/api/v1/" + path).c_str(), h)
                                          : c.Post(("/api/v1/" + path).c_str(), h, body.dump(), "application/json");
    return r ? std::pair{r->status, Json::parse(r->body, nullptr, false)} : std::pair{0, Json()};
  }
  std::pair<int, Json> post(const std::string& path, const Json& body, const std::string& auth = {}) const {
    return send("POST", path, body, auth);
  }
  std::pair<int, Json> registerWith(const std::string& email, const std::string& invite) const {
    EXPECT_EQ(post("passport/comm/sendEmailVerify", {{"email", email}}).first, 200);
    return post("passport/auth/register", {{"email", email}, {"password", "password8"}, {"email_code", kCode}, {"invite_code", invite}});
  }
  std::string signIn() const {
    return post("passport/auth/login", {{"email", DevPanel::kDemoEmail}, {"password", "veldra-demo"}}).second["data"].value("auth_data", "");
  }

  TestCa ca{"VELDRA Devpanel Refusals CA"};
  std::atomic<int64_t> now{1767000000};
  std::unique_ptr<DevPanel> panel;
};

std::string messageOf(const std::pair<int, Json>& answer) { return answer.second.value("message", ""); }

TEST(DevPanelRefusals, AnInvitationCodeIsTakenOnceAndOnlyWhenIssued) {
  RefusalRig rig;
  const auto unknown = rig.registerWith("a@example.com", "NOSUCHCODE");
  EXPECT_EQ(unknown.first, 422);
  EXPECT_EQ(messageOf(unknown), "Invalid invitation code");
  // The demo account's code, then spent.
  EXPECT_EQ(rig.registerWith("b@example.com", "VELDRADEMO").first, 200);
  const auto spent = rig.registerWith("c@example.com", "VELDRADEMO");
  EXPECT_EQ(spent.first, 422);
  EXPECT_EQ(messageOf(spent), "Invalid invitation code");
  // A refused registration made no account: the address registers once given a good code.
  const std::string auth = rig.signIn();
  ASSERT_EQ(rig.send("GET", "user/invite/save", Json(), auth).first, 200);
  const auto invite = rig.send("GET", "user/invite/fetch", Json(), auth);
  std::string fresh;
  for (const Json& c : invite.second["data"]["codes"]) {
    if (c.value("status", 1) == 0) fresh = c.value("code", "");
  }
  ASSERT_FALSE(fresh.empty()) << invite.second.dump();
  rig.now += 60;  // past the wait for another code to the address
  EXPECT_EQ(rig.registerWith("a@example.com", fresh).first, 200);
}

TEST(DevPanelRefusals, AnotherEmailCodeWaitsAMinute) {
  RefusalRig rig;
  ASSERT_EQ(rig.post("passport/comm/sendEmailVerify", {{"email", "a@example.com"}}).first, 200);
  rig.now += 59;
  const auto early = rig.post("passport/comm/sendEmailVerify", {{"email", "a@example.com"}});
  EXPECT_EQ(early.first, 400);
  EXPECT_EQ(messageOf(early), "Email verification code has been sent, please request again later");
  // Per address: another one is sent at once.
  EXPECT_EQ(rig.post("passport/comm/sendEmailVerify", {{"email", "b@example.com"}}).first, 200);
  rig.now += 1;
  EXPECT_EQ(rig.post("passport/comm/sendEmailVerify", {{"email", "a@example.com"}}).first, 200);
}

TEST(DevPanelRefusals, AnOrderThatCostsSomethingNeedsAPaymentMethodTheListHolds) {
  RefusalRig rig;
  const std::string auth = rig.signIn();
  ASSERT_FALSE(auth.empty());
  const auto saved = rig.post("user/order/save", {{"plan_id", 1}, {"period", "month_price"}}, auth);
  ASSERT_EQ(saved.first, 200) << saved.second.dump();
  const std::string tradeNo = saved.second.value("data", "");
  struct Case {
    const char* name;
    Json body;
  };
  for (const Case& c : {Case{"a method the list lacks", {{"trade_no", tradeNo}, {"method", 9}}},
                        Case{"no method", {{"trade_no", tradeNo}}},
                        Case{"a null method", {{"trade_no", tradeNo}, {"method", nullptr}}}}) {
    SCOPED_TRACE(c.name);
    const auto refused = rig.post("user/order/checkout", c.body, auth);
    EXPECT_EQ(refused.first, 400);
    EXPECT_EQ(messageOf(refused), "Payment method is not available");
  }
  // The order stayed open: the listed gateway still takes it.
  const auto paid = rig.post("user/order/checkout", {{"trade_no", tradeNo}, {"method", "1"}}, auth);
  EXPECT_EQ(paid.first, 200);
  EXPECT_EQ(paid.second.value("type", 0), 1);
}

}  // namespace
}  // namespace veldra::devpanel
