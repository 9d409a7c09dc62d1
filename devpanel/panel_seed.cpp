/*
 * Fills a PanelStore with its first content: seedDemo writes a sample shop, one account and an
 * invitation code, and seedTest writes a fixed account with a session and mostly empty answers.
 * Each does its writes inside one store transaction, so a failure leaves nothing half seeded. The
 * small builders return JSON in the shape the shop's routes read back by document name and key, so
 * a key renamed here has to be renamed there too. The notice picture is separate from the store:
 * it is drawn pixel by pixel and packed into a PNG with zlib.
 */
#include "panel_seed.h"

#include <zlib.h>

#include <cmath>
#include <ctime>

#include "panel_crypto.h"

namespace veldra::devpanel {

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

Json feature(const char* text, bool support) { return Json{{"feature", text}, {"support", support}}; }

// `prices` names just the periods on sale; the loop below writes the others as null, which the
// order route refuses as "Invalid period". `gb` stays in gigabytes here and is turned into bytes
// when an order completes. `content` is the feature list dumped to text, so a client finds a JSON
// string inside the JSON and has to parse it a second time.
Json plan(int id, const char* name, int gb, Json prices, Json features) {
  Json p{{"id", id}, {"group_id", 1}, {"transfer_enable", gb}, {"device_limit", nullptr}, {"speed_limit", nullptr},
         {"name", name}, {"show", 1}, {"sort", id}, {"renew", 1}, {"content", features.dump()}};
  for (const char* period : {"month_price", "quarter_price", "half_year_price", "year_price", "two_year_price",
                             "three_year_price", "onetime_price", "reset_price"}) {
    p[period] = prices.contains(period) ? prices[period] : Json();
  }
  p["reset_traffic_method"] = nullptr;
  p["capacity_limit"] = nullptr;
  p["created_at"] = 1767225600;
  p["updated_at"] = 1767225600;
  return p;
}

Json demoPlans() {
  return Json::array(
      {plan(1, "Starter", 100,
            Json{{"month_price", 990}, {"quarter_price", 2700}, {"half_year_price", 5100}, {"year_price", 9600}, {"reset_price", 500}},
            Json::array({feature("100 GB a month", true), feature("2 devices", true), feature("Streaming regions", false)})),
       plan(2, "Standard", 300,
            Json{{"month_price", 1990}, {"quarter_price", 5400}, {"half_year_price", 10200}, {"year_price", 19200}, {"reset_price", 1000}},
            Json::array({feature("300 GB a month", true), feature("5 devices", true), feature("Streaming regions", true)})),
       plan(3, "Premium", 1000,
            Json{{"month_price", 3990}, {"quarter_price", 10800}, {"half_year_price", 20400}, {"year_price", 38400},
                 {"two_year_price", 72000}},
            Json::array({feature("1000 GB a month", true), feature("10 devices", true), feature("Dedicated lines", true)}))});
}

// The array order is the order shown: the notice route returns or pages the document as it stands,
// without sorting. Hence the newer notice comes first and the older one is dated 86400 seconds,
// one day, before it. `{{panel}}` is stored literally.
Json demoNotices(int64_t now) {
  const std::string markdown =
      "## Welcome to the development panel\n\n"
      "This panel runs **on your machine**. Everything here is sample data:\n\n"
      "- buy a plan with the coupon `WELCOME10` and pay at the *Development gateway*;\n"
      "- e-mail codes are written to the panel's console and to `email-codes.txt`.\n\n"
      "![The development network]({{panel}}/assets/notice.png)\n";
  return Json::array(
      {Json{{"id", 2}, {"title", "Welcome to VELDRA"}, {"content", markdown}, {"img_url", nullptr}, {"tags", nullptr},
            {"show", 1}, {"created_at", now}, {"updated_at", now}},
       Json{{"id", 1}, {"title", "Scheduled maintenance"},
            {"content", "The nodes restart every Sunday at 04:00 UTC. Connections drop for about a minute."},
            {"img_url", nullptr}, {"tags", nullptr}, {"show", 1}, {"created_at", now - 86400}, {"updated_at", now - 86400}}});
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone while the
// checksum covers type and data, which is why the two are joined before the CRC is taken. Empty
// data is valid: IEND gets length 0 and still a CRC over its four letters.
void chunk(std::string& png, const char* type, const std::string& data) {
  auto be32 = [&](uint32_t v) {
    // PNG numbers are big-endian whatever the machine's own order, so 480 goes out as 00 00 01 E0.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char((v >> shift) & 0xff));
  };
  be32(uint32_t(data.size()));
  const std::string typed = std::string(type) + data;
  png += typed;
  be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

// Builds the raw scanlines first, then compresses them and wraps them in chunks. Each row is one
// filter byte plus 480 * 3 colour bytes, 1441 in all, so the buffer reaches 288200 bytes over 200
// rows; the reserve avoids regrowing it.
std::string noticePicture() {
  constexpr int w = 480, h = 200;
  std::string raw;
  raw.reserve(size_t(h) * (w * 3 + 1));
  // A dusk gradient with a ring of nodes around a hub.
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      // The colours run from r 30 to just under 90 and b from 230 to just above 140 across the
      // width, and g from 60 to just under 140 down the height. Each must stay within 0 to 255,
      // because the casts below keep a single byte.
      double r = 30 + 60.0 * x / w, g = 60 + 80.0 * y / h, b = 140 + 90.0 * (w - x) / w;
      const double dx = x - w / 2.0, dy = y - h / 2.0, dist = std::sqrt(dx * dx + dy * dy);
      // A band 2.5 pixels to either side of radius 70 forms the ring. The order of the tests is
      // the stacking order: nodes overwrite the ring and the hub overwrites whatever lies under
      // it.
      if (std::abs(dist - 70) < 2.5) r = g = b = 235;
      for (int k = 0; k < 6; ++k) {
        const double nx = w / 2.0 + 70 * std::cos(k * M_PI / 3), ny = h / 2.0 + 70 * std::sin(k * M_PI / 3);
        // Compares squared distances, so 100 means a disc of radius 10 without a root. The six
        // centres sit on the ring 60 degrees apart; the one for k = 0 is at (310, 100).
        if ((x - nx) * (x - nx) + (y - ny) * (y - ny) < 100) r = 250, g = 190, b = 60;
      }
      if (dist < 18) r = g = b = 250;
      raw.push_back(char(int(r)));
      raw.push_back(char(int(g)));
      raw.push_back(char(int(b)));
    }
  }
  // `packedSize` goes in as the room available, here zlib's worst case, and comes back as the
  // bytes written. Without the resize after the call, the unused zero tail would end up in the
  // IDAT chunk.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  for (uint32_t v : {uint32_t(w), uint32_t(h)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(char((v >> shift) & 0xff));
  }
  // The explicit length keeps the zero bytes, at which a plain C string would end. With the two
  // sizes before it the header makes the 13 bytes IHDR requires.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

Json demoNodes() {
  // Addresses on loopback: the development core sends every connection out directly.
  return Json::array({
      Json{{"name", "Tokyo 01"}, {"type", "ss"}, {"server", "127.0.0.1"}, {"port", 18001}, {"cipher", "aes-128-gcm"}},
      Json{{"name", "Singapore 01"}, {"type", "vmess"}, {"server", "127.0.0.1"}, {"port", 18002}, {"alterId", 0}, {"cipher", "auto"}},
      Json{{"name", "Frankfurt 01"}, {"type", "trojan"}, {"server", "127.0.0.1"}, {"port", 18003}, {"sni", "localhost"}},
      Json{{"name", "Local SOCKS"}, {"type", "socks5"}, {"server", "127.0.0.1"}, {"port", 18004}},
  });
}

// The password is hashed before the transaction opens, so the transaction spans database work
// alone. There are three outcomes: an existing demo account is kept, with its password reset on
// request; a store with other accounts is left alone; an empty one is filled.
void seedDemo(PanelStore& store, const std::string& demoPassword, int iterations, bool resetPassword) {
  const std::string hash = hashPassword(demoPassword, iterations);
  store.transaction([&] {
    if (std::optional<Account> demo = store.accountByEmail("demo@veldra.dev")) {
      if (resetPassword) {
        demo->passwordHash = hash;
        store.updateAccount(*demo);
      }
      // Leaves the lambda normally, so the transaction still commits and a reset password is
      // saved. The documents below are not written again, which keeps later changes to them.
      return;
    }
    if (store.accountCount() > 0) return;  // a folder whose demo account was removed stays as it is
    const int64_t now = int64_t(std::time(nullptr));
    store.setDocument("guest_config", Json{{"tos_url", "{{panel}}/tos"}, {"is_email_verify", 1}, {"is_invite_force", 0},
                                           {"email_whitelist_suffix", 0}, {"is_captcha", 0}, {"captcha_type", nullptr},
                                           {"is_recaptcha", 0}, {"recaptcha_site_key", nullptr},
                                           {"app_description", "VELDRA development panel"}, {"app_url", "{{panel}}"},
                                           {"logo", nullptr}});
    store.setDocument("user_config", Json{{"is_telegram", 0}, {"telegram_discuss_link", nullptr}, {"stripe_pk", nullptr},
                                          {"withdraw_methods", Json::array()}, {"withdraw_close", 1}, {"currency", "USD"},
                                          {"currency_symbol", "$"}, {"commission_distribution_enable", 0},
                                          {"commission_distribution_l1", nullptr}, {"commission_distribution_l2", nullptr},
                                          {"commission_distribution_l3", nullptr}});
    store.setDocument("plans", demoPlans());
    // Keyed by the code, because the routes look a coupon up with find(code); the key and the
    // "code" field have to agree. Type 2 is a percentage: 10 takes 199 off a price of 1990.
    store.setDocument("coupons", Json{{"WELCOME10", Json{{"id", 1}, {"name", "Welcome 10% off"}, {"code", "WELCOME10"}, {"type", 2},
                                                         {"value", 10}, {"show", 1}, {"limit_use", nullptr},
                                                         {"limit_use_with_user", nullptr}, {"limit_plan_ids", nullptr},
                                                         {"limit_period", nullptr}, {"started_at", now - 86400},
                                                         {"ended_at", now + 5 * 365 * 86400}}}});
    store.setDocument("payment_methods", Json::array({Json{{"id", 1}, {"name", "Development gateway"}, {"payment", "DevGateway"},
                                                           {"icon", nullptr}, {"handling_fee_fixed", nullptr},
                                                           {"handling_fee_percent", nullptr}}}));
    store.setDocument("notices", demoNotices(now));
    store.setDocument("app_version", Json{{"windows_version", "0.0.1"}, {"windows_download_url", "{{panel}}/download"}});
    store.setDocument("release_notes", Json{{"platform", "windows"}, {"version", "0.0.1"}, {"notes", "The first development release."}});
    store.setDocument("nodes", demoNodes());
    store.setDocument("invite_rate", Json(10));
    Account demo;
    demo.email = "demo@veldra.dev";
    demo.passwordHash = hash;
    demo.token = randomHex(16);
    // The plan number and the allowance below are set separately and have to match: plan 2 is sold
    // with 300 GB, stored on the account as bytes. The sample usage of 12 and 34 GiB leaves 254
    // GiB.
    demo.planId = 2;
    demo.expiredAt = now + 30 * 86400;
    demo.transferEnable = 300 * kGiB;
    demo.u = 12 * kGiB;
    demo.d = 34 * kGiB;
    demo.createdAt = now;
    // The account goes in first: the invitation code refers to its id, which exists only after the
    // insert, and the foreign key rejects a code without an account.
    const int64_t id = store.insertAccount(demo);
    store.insertInviteCode(InviteCode{"VELDRADEMO", id, 0, now});
  });
}

// Expects a store without this account. The email and token columns are unique, so a second run
// fails at the insert and the transaction undoes the documents as well.
void seedTest(PanelStore& store, int iterations) {
  store.transaction([&] {
    store.setDocument("guest_config", Json{{"is_email_verify", 0}, {"tos_url", "https://t.example/tos"}});
    store.setDocument("user_config", Json{{"currency", "CNY"}});
    store.setDocument("plans", Json::array());
    store.setDocument("coupons", Json::object());
    store.setDocument("payment_methods", Json::array());
    store.setDocument("notices", Json::array());
    store.setDocument("app_version", Json::object());
    store.setDocument("release_notes", Json::object());
    store.setDocument("nodes", demoNodes());
    store.setDocument("invite_rate", Json(10));
    // A stored null is not the same as no document: it makes the notice route leave "total" out of
    // its answer, where a missing document would make it send the count.
    store.setDocument("notice_total", Json());
    // Fixed answers in place of the account's and the support service's.
    store.setDocument("invite_stat", Json::array({0, 0, 0, 10}));
    store.setDocument("support_config", Json());
    store.setDocument("support_identity", Json::object());
    store.setDocument("subscription", Json{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 1000},
                                           {"expired_at", nullptr}, {"token", kTestToken},
                                           {"subscribe_url", std::string("{{panel}}/sub?token=") + kTestToken}});
    store.setDocument("subscription_body",
                      Json("proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
                           "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a]}\n"));
    Account a;
    a.email = kTestEmail;
    a.passwordHash = hashPassword("secret", iterations);
    a.token = kTestToken;
    a.planId = 1;
    // Plain bytes, not gigabytes, and the same 1000 as in the fixed subscription above. The two
    // are stored apart, so a change to one needs the other.
    a.transferEnable = 1000;
    a.createdAt = 1766000000;
    const int64_t id = store.insertAccount(a);
    // The session is matched by its whole text, so the stored key includes the "Bearer " prefix.
    store.insertSession(kTestSession, id, 1766000000);
  });
}

}  // namespace veldra::devpanel
