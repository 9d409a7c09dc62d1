// The development panel's sign-in, registration, e-mail codes and account answers.
#include <fstream>

#include "dev_panel.h"
#include "panel_crypto.h"
#include "panel_seed.h"

namespace veldra::devpanel {

namespace {

std::string trimmed(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool flag(const Json& config, const char* key) {
  const auto it = config.find(key);
  return it != config.end() && (*it == 1 || *it == true);
}

constexpr int64_t kEmailCodeLifetime = 300;
constexpr int64_t kEmailCodeInterval = 60;
// Wrong guesses a code takes before it is spent: six digits are not guessed in five tries.
constexpr int kEmailCodeTries = 5;

}  // namespace

std::string DevPanel::issueSession(const Account& a) {
  const std::string authorization = options_.ids.session(a);
  store_->insertSession(authorization, a.id, now());
  return authorization;
}

std::string DevPanel::sendEmailCode(const std::string& email) {
  const std::string code = options_.emailCodes();
  store_->putEmailCode(email, code, now());
  codeMisses_.erase(email);
  say("email code for " + email + ": " + code);
  if (!options_.dataDir.empty()) {
    char stamp[32];
    const std::time_t t = std::time_t(now());
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    std::ofstream(options_.dataDir + "/email-codes.txt", std::ios::app) << stamp << ' ' << email << ' ' << code << '\n';
  }
  return code;
}

bool DevPanel::emailCodeMatches(const std::string& email, const std::string& code) {
  const auto stored = store_->emailCode(email);
  if (!stored) return false;
  if (stored->first == code && now() - stored->second <= kEmailCodeLifetime) {
    codeMisses_.erase(email);
    return true;
  }
  if (++codeMisses_[email] >= kEmailCodeTries) {
    store_->removeEmailCode(email);
    codeMisses_.erase(email);
  }
  return false;
}

void DevPanel::installAccount(Server& s) {
  on(s, "GET", "/api/v1/guest/comm/config", [this](const auto&, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    replyData(res, document("guest_config", Json::object()), s);
  });

  on(s, "POST", "/api/v1/passport/auth/login", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string email = trimmed(text(b, "email")), password = text(b, "password");
    std::optional<Account> a;
    {
      std::lock_guard lock(mutex_);
      a = store_->accountByEmail(email);
    }
    // Hashing runs outside the lock so that sign-ins do not queue behind one another.
    if (!a || !verifyPassword(password, a->passwordHash)) throw Refusal{422, "Incorrect email or password"};
    std::lock_guard lock(mutex_);
    const std::string authorization = issueSession(*a);
    replyData(res, Json{{"token", a->token}, {"is_admin", 0}, {"auth_data", authorization}}, s);
  });

  on(s, "POST", "/api/v1/passport/auth/register", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string email = trimmed(text(b, "email")), password = text(b, "password");
    const std::string code = trimmed(text(b, "email_code", false)), invite = trimmed(text(b, "invite_code", false));
    if (email.find('@') == std::string::npos) throw Refusal{422, "The email must be a valid email address."};
    if (password.size() < 8) throw Refusal{422, "The password must be at least 8 characters."};
    const std::string hash = hashPassword(password, options_.passwordIterations);
    std::lock_guard lock(mutex_);
    const Json config = document("guest_config", Json::object());
    if (flag(config, "is_invite_force") && invite.empty()) throw Refusal{422, "You must use the invitation code to register"};
    if (store_->accountByEmail(email)) throw Refusal{422, "Email already exists"};
    if (flag(config, "is_email_verify")) {
      if (code.empty()) throw Refusal{422, "Email verification code cannot be empty"};
      if (!emailCodeMatches(email, code)) throw Refusal{422, "Incorrect email verification code"};
    }
    Account a;
    a.email = email;
    a.passwordHash = hash;
    a.token = randomHex(16);
    a.createdAt = now();
    std::optional<InviteCode> used;
    if (!invite.empty()) {
      used = store_->inviteCode(invite);
      if (!used || used->status != 0) throw Refusal{422, "Invalid invitation code"};
      a.inviteUserId = used->accountId;
    }
    std::string authorization;
    // The account, its session and the spent codes are written together or not at all.
    store_->transaction([&] {
      a.id = store_->insertAccount(a);
      if (used) store_->setInviteStatus(used->code, 1);
      store_->removeEmailCode(email);
      authorization = issueSession(a);
    });
    replyData(res, Json{{"token", a.token}, {"is_admin", 0}, {"auth_data", authorization}}, s);
  });

  on(s, "POST", "/api/v1/passport/comm/sendEmailVerify", [this](const httplib::Request& req, auto& res, const Server& s) {
    const std::string email = trimmed(text(body(req), "email"));
    if (email.find('@') == std::string::npos) throw Refusal{422, "The email must be a valid email address."};
    std::lock_guard lock(mutex_);
    if (const auto sent = store_->emailCode(email); sent && now() - sent->second < kEmailCodeInterval) {
      throw Refusal{400, "Email verification code has been sent, please request again later"};
    }
    sendEmailCode(email);
    replyData(res, true, s);
  });

  on(s, "POST", "/api/v1/passport/auth/forget", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string email = trimmed(text(b, "email")), password = text(b, "password");
    const std::string code = trimmed(text(b, "email_code"));
    if (password.size() < 8) throw Refusal{422, "The password must be at least 8 characters."};
    const std::string hash = hashPassword(password, options_.passwordIterations);
    std::lock_guard lock(mutex_);
    if (!emailCodeMatches(email, code)) throw Refusal{422, "Incorrect email verification code"};
    std::optional<Account> a = store_->accountByEmail(email);
    if (!a) throw Refusal{422, "This email is not registered in the system"};
    a->passwordHash = hash;
    store_->transaction([&] {
      store_->updateAccount(*a);
      store_->removeEmailCode(email);
      // A reset ends every session.
      store_->dropSessions(a->id, "");
    });
    replyData(res, true, s);
  });

  on(s, "GET", "/api/v1/user/info", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    replyData(res,
              Json{{"email", a.email}, {"transfer_enable", a.transferEnable}, {"last_login_at", nullptr},
                   {"created_at", a.createdAt}, {"banned", 0}, {"remind_expire", 1}, {"remind_traffic", 1},
                   {"expired_at", a.expiredAt ? Json(*a.expiredAt) : Json()}, {"balance", a.balance},
                   {"commission_balance", a.commissionBalance}, {"plan_id", a.planId ? Json(*a.planId) : Json()},
                   {"discount", nullptr}, {"commission_rate", nullptr}, {"telegram_id", nullptr}, {"uuid", a.token},
                   {"avatar_url", nullptr}},
              s);
  });

  on(s, "GET", "/api/v1/user/getSubscribe", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    replyData(res, subscriptionOf(a, s), s);
  });

  on(s, "POST", "/api/v1/user/changePassword", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string oldPassword = text(b, "old_password"), newPassword = text(b, "new_password");
    Account a;
    {
      std::lock_guard lock(mutex_);
      a = account(req);
    }
    if (!verifyPassword(oldPassword, a.passwordHash)) throw Refusal{422, "The old password is wrong"};
    if (newPassword.size() < 8) throw Refusal{422, "The password must be at least 8 characters."};
    a.passwordHash = hashPassword(newPassword, options_.passwordIterations);
    std::lock_guard lock(mutex_);
    store_->transaction([&] {
      store_->updateAccount(a);
      // Other devices sign in again; this one keeps its session.
      store_->dropSessions(a.id, req.get_header_value("Authorization"));
    });
    replyData(res, true, s);
  });

  on(s, "GET", "/api/v1/client/app/getVersion", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    if (!req.has_param("token") || !store_->accountByToken(req.get_param_value("token"))) throw Refusal{403, "Invalid token"};
    replyData(res, document("app_version", Json::object()), s);
  });

  on(s, "GET", "/api/v1/veldra-release-notes", [this](const auto&, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    replyData(res, document("release_notes", Json::object()), s);
  });

  on(s, "GET", "/api/v1/support-sync-lite/config", [this](const auto&, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    // A stored answer stands in for the service the panel names.
    Json config = document("support_config", supportOrigin_.empty()
                                                 ? Json()
                                                 : Json{{"identityEnabled", true}, {"baseURL", supportOrigin_},
                                                        {"inboxID", supportInbox_}});
    if (config.is_null()) throw Refusal{404, "Not Found"};
    replyData(res, config, s);
  });

  on(s, "GET", "/api/v1/support-sync-lite/identity", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    if (std::optional<Json> stored = store_->document("support_identity")) return replyData(res, *stored, s);
    const std::string name = a.email.substr(0, a.email.find('@'));
    const Json claims{{"sub", std::to_string(a.id)}, {"email", a.email}, {"name", name}, {"iat", now()},
                      {"exp", now() + 3600}};
    const std::string secret = identitySecret();
    const std::string jwt = signJwt(claims.dump(), secret);
    // One support session per account, whatever panel session asks: its conversations stay
    // together, and the panel's session never reaches the chat.
    if (onIdentity_) onIdentity_(jwt, derivedToken(secret, "support-session:" + std::to_string(a.id)), name);
    replyData(res, Json{{"jwt", jwt}}, s);
  });
}

std::string DevPanel::identitySecret() {
  // One secret per data folder, kept with the panel's documents.
  if (std::optional<Json> secret = store_->document("identity_secret")) return secret->get<std::string>();
  const std::string secret = randomHex(32);
  store_->setDocument("identity_secret", Json(secret));
  return secret;
}

Json DevPanel::subscriptionOf(const Account& a, const Server& s) const {
  // A stored answer stands in for the account's.
  if (std::optional<Json> stored = store_->document("subscription")) return std::move(*stored);
  Json plan;
  for (const Json& p : document("plans", Json::array())) {
    if (a.planId && p.value("id", Json()) == *a.planId) plan = p;
  }
  return Json{{"plan_id", a.planId ? Json(*a.planId) : Json()},
              {"token", a.token},
              {"expired_at", a.expiredAt ? Json(*a.expiredAt) : Json()},
              {"u", a.u},
              {"d", a.d},
              {"transfer_enable", a.transferEnable},
              {"email", a.email},
              {"uuid", a.token},
              {"plan", plan},
              {"next_reset_at", nullptr},
              {"subscribe_url", origin(s.index) + "/api/v1/client/subscribe?token=" + a.token},
              {"reset_day", nullptr}};
}

}  // namespace veldra::devpanel
